/*
 * Keeps the undo history as an index into numbered PNG files. Adding a snapshot moves the index
 * forward and sets the total just past it, while undo and redo only move the index and read a
 * file. Index -1 stands for the blank canvas, which has no file. Index and total change at once on
 * the caller's thread; the file work follows on the serial queue.
 */
#include "WQPaintImageManager.h"

#include "Dispatch.h"
#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

WQPaintImageManager& WQPaintImageManager::sharedImageManger() {
    static WQPaintImageManager manager;
    return manager;
}

WQPaintImageManager::WQPaintImageManager()
    : m_imageIOQueue(std::make_unique<dispatch::SerialQueue>(QStringLiteral("com.lanxu.doodle.io"))) {
    // The folder must exist before the first write, but addImage makes it again because the caches
    // path may have changed since.
    QDir().mkpath(folderPath());
}

// Defined here because the header only forward-declares SerialQueue, and unique_ptr needs the
// complete type to delete it.
WQPaintImageManager::~WQPaintImageManager() = default;

QString WQPaintImageManager::folderPath() {
    // Read each time: the home folder (and so the caches folder) can change between users.
    return QDir(Paths::caches()).filePath(QStringLiteral("WQImageCaches"));
}

QString WQPaintImageManager::filePath(qint64 number) {
    return QDir(folderPath()).filePath(QStringLiteral("%1.png").arg(number));
}

void WQPaintImageManager::addImage(const QImage& image) {
    ++m_imageIndex;
    // Cutting the total here drops the redo branch. With three snapshots and two undos the index
    // is 0; a new stroke becomes number 1 and the total 2, so 2.png can no longer be reached.
    m_totalOfImages = quint64(m_imageIndex + 1);
    // The path is fixed now, so a later change of caches folder cannot redirect a write already
    // queued.
    const QString path = filePath(m_imageIndex);
    m_imageIOQueue->async([image, path] {
        QDir().mkpath(QFileInfo(path).path());
        // QSaveFile replaces the target only on commit, so a failed encode leaves no half-written
        // snapshot under this name.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG")) {
            file.commit();
        }
    });
}

QImage WQPaintImageManager::readImage(qint64 number) {
    QImage image;
    const QString path = filePath(number);
    // Capturing the local image by reference works only because sync blocks until the load is
    // done. A failed load leaves it null.
    m_imageIOQueue->sync([&image, path] { image.load(path, "PNG"); });
    return image;
}

QImage WQPaintImageManager::imageForUndo() {
    if (!canUndo()) {
        return {};
    }
    const qint64 old = m_imageIndex;
    m_imageIndex = old - 1;
    // Undoing snapshot 0 leads to the blank state, so no file is read. From index 1, the index
    // becomes 0 and 0.png is loaded.
    return old == 0 ? QImage() : readImage(m_imageIndex);
}

QImage WQPaintImageManager::imageForRedo() {
    if (!canRedo()) {
        return {};
    }
    ++m_imageIndex;
    return readImage(m_imageIndex);
}

void WQPaintImageManager::removeAllImages() {
    m_imageIndex = -1;
    const QString folder = folderPath();
    // Running on the same queue puts the deletion after the writes already waiting, so none of
    // them can bring an old file back.
    m_imageIOQueue->sync([folder] {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    });
}

void WQPaintImageManager::flush() {
    // An empty task is enough: on a serial queue it runs only after the work queued before it.
    m_imageIOQueue->sync([] {});
}
