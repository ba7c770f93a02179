#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace dispatch {
class SerialQueue;
}

// The doodle canvas's undo history: a numbered series of full snapshots kept as PNG files in the
// caches folder "WQImageCaches", so only one decoded picture is in memory however long the
// history. Writes queue on one serial IO queue; reads wait for it, so a read sees every write
// asked before. Main thread only.
class WQPaintImageManager {
public:
    [[nodiscard]] static WQPaintImageManager& sharedImageManger();

    void addImage(const QImage& image);
    [[nodiscard]] bool canUndo() const { return m_imageIndex >= 0; }
    // The previous snapshot; null at the blank state, and null without change when none.
    [[nodiscard]] QImage imageForUndo();
    [[nodiscard]] bool canRedo() const { return m_imageIndex + 1 < qint64(m_totalOfImages); }
    [[nodiscard]] QImage imageForRedo();
    void removeAllImages();

    [[nodiscard]] qint64 imageIndex() const { return m_imageIndex; }
    [[nodiscard]] quint64 totalOfImages() const { return m_totalOfImages; }
    [[nodiscard]] static QString folderPath();
    [[nodiscard]] static QString filePath(qint64 number);
    // Waits for every queued write.
    void flush();

private:
    WQPaintImageManager();
    ~WQPaintImageManager();
    [[nodiscard]] QImage readImage(qint64 number);

    qint64 m_imageIndex = -1;
    quint64 m_totalOfImages = 0;
    std::unique_ptr<dispatch::SerialQueue> m_imageIOQueue;
};
