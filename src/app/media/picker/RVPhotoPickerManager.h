#pragma once

#include "RVAlbumItem.h"
#include "RVPhotoItem.h"
#include "RVPhotoPickerConfig.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// The model behind one presentation of the picker: the albums, the items of an album, the
// ordered selection with its per-kind lists, the refusal of a pick, and the full-size flag that
// the user defaults carry from one presentation to the next. The selection is changed on the
// main thread; the album list may be built on a worker thread and is handed over whole.
class RVPhotoPickerManager {
public:
    // The full-size flag of the picker, kept between presentations.
    inline static const QString kOriginalKey = QStringLiteral("WQUserDefaultsKeyOfPhotoPickerOrigianl");
    inline static const QString kRecentlyDeletedTitle = QStringLiteral("最近删除");
    // The refusal of a video whose file could not be read: its length is unknown, not short.
    inline static const QString kUnreadableVideoText = QStringLiteral("视频无法读取，无法发送");

    enum SelectedStatus : unsigned { kAnyMore = 0, kFull = 1, kOnlyPhotos = 2, kOnlyVideos = 3 };

    struct PhotoList {
        QList<RVPhotoItemPtr> all;
        QList<RVPhotoItemPtr> previewable;
        QList<RVPhotoItemPtr> photos;
        QList<RVPhotoItemPtr> videos;
        RVPhotoItemPtr firstSelected;
    };

    RVPhotoPickerManager();

    // Made with the defaults when read before one was given.
    [[nodiscard]] const std::shared_ptr<RVPhotoPickerConfig>& configuration();
    void setConfiguration(std::shared_ptr<RVPhotoPickerConfig> configuration);

    // First load: only album is called, once, with the user library (null when there is
    // none). Later loads: only albums is called, once, with the finished list. Runs on the
    // caller's thread; safe on a worker thread while the main thread reads albums().
    void getAllPhotoAlbums(const std::function<void(const RVAlbumItemPtr& album)>& album,
                           const std::function<void(const QList<RVAlbumItemPtr>& albums)>& albums,
                           bool isFirst);
    // The items of the album, their picked state carried over by asset; on the caller's thread.
    void getPhotoListWithAlbum(const RVAlbumItemPtr& album,
                               const std::function<void(const PhotoList& list)>& complete);

    void addLocalImagePhotoWithList(const QList<RVPhotoItemPtr>& items);
    void addICloudModel(const RVPhotoItemPtr& item);
    // The refusal message for picking the item; empty when it may be picked.
    [[nodiscard]] QString maximumOfJudgment(const RVPhotoItemPtr& item);
    [[nodiscard]] bool selectCountIsMaximum();
    [[nodiscard]] bool selectPhotoCountIsMaximum();
    [[nodiscard]] bool selectVideoCountIsMaximum();
    void configPhotoSelectedStatus();
    void selectedListAddPhotoModel(const RVPhotoItemPtr& item);
    void selectedListdeletePhotoModel(const RVPhotoItemPtr& item);
    // Empties the selection lists; the items keep their own flags.
    void clearSelectedData();

    [[nodiscard]] int selectedCount() const { return int(m_selectedList.size()); }
    [[nodiscard]] int selectedPhotoCount() const { return int(m_selectedPhotos.size()); }
    [[nodiscard]] int selectedVideoCount() const { return int(m_selectedVideos.size()); }
    [[nodiscard]] const QList<RVPhotoItemPtr>& selectedArray() const { return m_selectedList; }
    [[nodiscard]] const QList<RVPhotoItemPtr>& selectedPhotoArray() const { return m_selectedPhotos; }
    [[nodiscard]] const QList<RVPhotoItemPtr>& selectedVideoArray() const { return m_selectedVideos; }
    [[nodiscard]] const QList<RVPhotoItemPtr>& cameraList() const { return m_cameraList; }
    [[nodiscard]] const QList<RVPhotoItemPtr>& selectedCameraList() const { return m_selectedCameraList; }
    [[nodiscard]] QList<RVPhotoItemPtr> iCloudUploadArray() const;
    // A copy of the album list as last built.
    [[nodiscard]] QList<RVAlbumItemPtr> albums() const;

    [[nodiscard]] unsigned selectedStatus() const { return m_selectedStatus; }
    [[nodiscard]] bool isOriginal() const { return m_isOriginal; }
    void setIsOriginal(bool original) { m_isOriginal = original; }

private:
    [[nodiscard]] PhotoFetchOptions fetchOptions();
    void classify(const RVPhotoItemPtr& item);
    [[nodiscard]] QList<RVPhotoItemPtr>* selectedKindList(unsigned type);
    void renumber();

    std::shared_ptr<RVPhotoPickerConfig> m_configuration;
    QList<RVPhotoItemPtr> m_selectedList;
    QList<RVPhotoItemPtr> m_selectedPhotos;
    QList<RVPhotoItemPtr> m_selectedVideos;
    QList<RVPhotoItemPtr> m_cameraList;
    QList<RVPhotoItemPtr> m_cameraPhotos;
    QList<RVPhotoItemPtr> m_cameraVideos;
    QList<RVPhotoItemPtr> m_selectedCameraList;
    QList<RVPhotoItemPtr> m_selectedCameraPhotos;
    QList<RVPhotoItemPtr> m_selectedCameraVideos;
    mutable std::mutex m_mutex; // guards m_albums and m_iCloudUploadArray
    QList<RVAlbumItemPtr> m_albums;
    QList<RVPhotoItemPtr> m_iCloudUploadArray;
    unsigned m_selectedStatus = kAnyMore;
    bool m_isOriginal = false;
};
