/*
 * Builds the picker's album list and each album's sorted item lists, and keeps the running
 * selection with its limits. Albums are fetched first, then one album is turned into items, and
 * those items pass through the limit check before they are added to or removed from the selection.
 * Every load creates new item objects, so a load also swaps the new ones into the selection lists
 * in place of the old. The mutex covers just the album list and the list of items fetched from
 * iCloud; the selection lists are read and changed without it, so calls that touch them must not
 * overlap. Callbacks run synchronously, before the call that took them returns.
 */
#include "RVPhotoPickerManager.h"

#include "PhotoLibrary.h"
#include "RVPhotoPickerHelper.h"
#include "UserDefaults.h"

namespace {

// A library video shorter than this is marked too short on its item.
constexpr double kShortVideoSeconds = 2.0;

// Compares by library identifier, not by pointer, because two loads of one album give different
// item objects for the same asset. An item that is null or has no asset matches nothing.
bool sameAsset(const RVPhotoItemPtr& a, const PhotoAsset& asset) {
    return a && a->asset && a->asset->localIdentifier == asset.localIdentifier;
}

} // namespace

// The flag starts from the stored default, so a value saved under kOriginalKey carries over into a
// new manager.
RVPhotoPickerManager::RVPhotoPickerManager()
    : m_isOriginal(UserDefaults::standard().boolForKey(kOriginalKey)) {}

// Created on first use, so callers can dereference the result without a null check. The reference
// is to the member itself: after setConfiguration it shows the new object, so copy the pointer to
// hold on to one set of settings.
const std::shared_ptr<RVPhotoPickerConfig>& RVPhotoPickerManager::configuration() {
    if (!m_configuration) {
        m_configuration = std::make_shared<RVPhotoPickerConfig>();
    }
    return m_configuration;
}

// Passing null is allowed: the next call to configuration() then makes a default one.
void RVPhotoPickerManager::setConfiguration(std::shared_ptr<RVPhotoPickerConfig> configuration) {
    m_configuration = std::move(configuration);
}

// For any type other than photos or videos, mediaType keeps its default from PhotoFetchOptions.
PhotoFetchOptions RVPhotoPickerManager::fetchOptions() {
    PhotoFetchOptions options;
    options.sortByCreationDateAscending = configuration()->creationDateSort();
    if (configuration()->type() == RVPhotoPickerConfig::kTypePhotos) {
        options.mediaType = PhotoAsset::MediaType::Image;
    } else if (configuration()->type() == RVPhotoPickerConfig::kTypeVideos) {
        options.mediaType = PhotoAsset::MediaType::Video;
    }
    return options;
}

// With isFirst, the call reports only the user library album through album, or null when the
// library has none, and m_albums stays empty. Without it, the full list is built, stored and
// passed to albums, and album is not called.
void RVPhotoPickerManager::getAllPhotoAlbums(const std::function<void(const RVAlbumItemPtr&)>& album,
                                             const std::function<void(const QList<RVAlbumItemPtr>&)>& albums,
                                             bool isFirst) {
    {
        // Dropping the fetched items means that the next getPhotoListWithAlbum counts their
        // placeholder assets as being in iCloud again, until addICloudModel records them anew. The
        // lock ends before the slow library fetches start.
        std::lock_guard lock(m_mutex);
        m_albums.clear();
        m_iCloudUploadArray.clear();
    }
    const PhotoLibrary& library = PhotoLibrary::shared();
    const PhotoFetchOptions options = fetchOptions();
    const auto smartAlbums = library.fetchAssetCollections(PhotoAssetCollection::Type::SmartAlbum,
                                                           PhotoAssetCollection::kSubtypeAlbumRegular);
    if (isFirst) {
        for (const PhotoAssetCollection& collection : smartAlbums) {
            if (collection.subtype != PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary) {
                continue;
            }
            auto item = std::make_shared<RVAlbumItem>();
            item->result = library.fetchAssets(collection, options);
            item->count = item->result.count();
            item->albumName = RVPhotoPickerHelper::transFormAlbumTitle(collection.localizedTitle);
            // The full list also puts the user library first, so index 0 fits both routes.
            item->index = 0;
            if (album) {
                album(item);
            }
            return;
        }
        if (album) {
            album(nullptr);
        }
        return;
    }
    // Built apart and handed over whole, so a reader never sees half a list.
    QList<RVAlbumItemPtr> built;
    auto make = [&](const PhotoAssetCollection& collection) -> RVAlbumItemPtr {
        auto item = std::make_shared<RVAlbumItem>();
        item->result = library.fetchAssets(collection, options);
        item->count = item->result.count();
        item->albumName = RVPhotoPickerHelper::transFormAlbumTitle(collection.localizedTitle);
        return item;
    };
    for (const PhotoAssetCollection& collection : smartAlbums) {
        RVAlbumItemPtr item = make(collection);
        // The comparison is with the name after transFormAlbumTitle, so kRecentlyDeletedTitle has
        // to match that function's output, not the library's own title.
        if (item->count == 0 || item->albumName == kRecentlyDeletedTitle) {
            continue;
        }
        if (collection.subtype == PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary) {
            built.prepend(item);
        } else {
            built.append(item);
        }
    }
    for (const PhotoAssetCollection& collection : library.fetchAssetCollections(
             PhotoAssetCollection::Type::Album, PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary)) {
        RVAlbumItemPtr item = make(collection);
        if (item->count > 0) {
            built.append(item);
        }
    }
    // Numbered only once the list is complete, since prepending the user library shifts everything
    // added before it.
    for (int i = 0; i < built.size(); ++i) {
        built[i]->index = i;
    }
    {
        std::lock_guard lock(m_mutex);
        m_albums = built;
    }
    // Called after the lock is released, so the callback can itself call albums().
    if (albums) {
        albums(built);
    }
}

// Returns a copy taken under the lock. The list is the caller's own, but the items in it are
// shared with the manager.
QList<RVAlbumItemPtr> RVPhotoPickerManager::albums() const {
    std::lock_guard lock(m_mutex);
    return m_albums;
}

QList<RVPhotoItemPtr> RVPhotoPickerManager::iCloudUploadArray() const {
    std::lock_guard lock(m_mutex);
    return m_iCloudUploadArray;
}

// Sets kind and video state from the asset, which must not be null. The GIF test comes before the
// live photo test, so a GIF name wins, and with the matching look setting off either kind becomes
// a plain photo. Other media types leave the item's fields untouched.
void RVPhotoPickerManager::classify(const RVPhotoItemPtr& item) {
    const PhotoAsset& asset = *item->asset;
    const auto& config = *configuration();
    if (asset.mediaType == PhotoAsset::MediaType::Image) {
        item->subType = RVPhotoItem::kSubTypePhoto;
        // Any spelling of the extension: the library's names come from cameras and apps alike.
        if (asset.fileName.endsWith(QLatin1String("GIF"), Qt::CaseInsensitive)) {
            item->type = config.lookGifPhoto() ? RVPhotoItem::kGif : RVPhotoItem::kPhoto;
        } else if (asset.mediaSubtypes == PhotoAsset::kSubtypePhotoLive) {
            item->type = config.lookLivePhoto() ? RVPhotoItem::kLivePhoto : RVPhotoItem::kPhoto;
        } else {
            item->type = RVPhotoItem::kPhoto;
        }
    } else if (asset.mediaType == PhotoAsset::MediaType::Video) {
        item->subType = RVPhotoItem::kSubTypeVideo;
        item->type = RVPhotoItem::kVideo;
        // Checked before the duration, so that a video of unknown length is not marked too short.
        if (asset.unreadable) {
            item->unreadable = true;
        } else if (asset.duration < kShortVideoSeconds) {
            // videoState 1 means too short and 2 too long. The upper bound allows the whole last
            // second: with a maximum of 60, a video of 60.9 seconds stays unmarked and one of 61
            // gets 2.
            item->videoState = 1;
        } else if (asset.duration >= config.videoMaxDuration() + 1) {
            item->videoState = 2;
        }
    }
}

// Returns a pointer into the manager, so a write through it changes the selection itself. An
// unknown type gives null, which callers must check.
QList<RVPhotoItemPtr>* RVPhotoPickerManager::selectedKindList(unsigned type) {
    switch (type) {
    case RVPhotoItem::kPhoto:
    case RVPhotoItem::kLivePhoto:
    case RVPhotoItem::kGif:
        return &m_selectedPhotos;
    case RVPhotoItem::kVideo:
        return &m_selectedVideos;
    case RVPhotoItem::kCameraPhoto:
        return &m_selectedCameraPhotos;
    case RVPhotoItem::kCameraVideo:
        return &m_selectedCameraVideos;
    default:
        return nullptr;
    }
}

// Enumerates the album once, filling all the lists in the same pass, then adds the camera items. A
// null album still reports, with empty lists, so a waiting caller gets its answer.
void RVPhotoPickerManager::getPhotoListWithAlbum(const RVAlbumItemPtr& album,
                                                 const std::function<void(const PhotoList&)>& complete) {
    PhotoList list;
    if (!album) {
        if (complete) {
            complete(list);
        }
        return;
    }
    // Holding the pointer by value keeps these settings alive if the configuration is replaced
    // during the pass.
    const auto config = configuration();
    // A working copy that shrinks as assets are matched, so later searches are shorter and
    // m_selectedList can be edited meanwhile. Camera items without an asset simply never match.
    QList<RVPhotoItemPtr> snapshot = m_selectedList;
    const QList<RVPhotoItemPtr> fetchedFromCloud = iCloudUploadArray();
    album->result.enumerate(
        [&](const PhotoAsset& asset, int) {
            RVPhotoItemPtr item = RVPhotoItem::photoModelWithPHAsset(asset);
            item->clarityScale = config->clarityScale();
            // A placeholder counts as being in iCloud unless its asset is among those already
            // fetched, compared by identifier.
            if (asset.isCloudPlaceholder()) {
                item->isICloud =
                    std::none_of(fetchedFromCloud.begin(), fetchedFromCloud.end(),
                                 [&](const RVPhotoItemPtr& fetched) { return sameAsset(fetched, asset); });
            }
            if (!snapshot.isEmpty()) {
                const auto old =
                    std::find_if(snapshot.begin(), snapshot.end(),
                                 [&](const RVPhotoItemPtr& picked) { return sameAsset(picked, asset); });
                if (old != snapshot.end()) {
                    // Copied out first, because erase invalidates the iterator and the old item is
                    // needed below.
                    const RVPhotoItemPtr previous = *old;
                    snapshot.erase(old);
                    item->selected = true;
                    // The old item's type picks the list, as classify has not yet run on the new
                    // one.
                    if (QList<RVPhotoItemPtr>* kind = selectedKindList(previous->type)) {
                        const qsizetype at = kind->indexOf(previous);
                        if (at >= 0) {
                            (*kind)[at] = item;
                        }
                    }
                    // Replacing in the same slot keeps the order of selection, so the number
                    // copied below stays right.
                    const qsizetype at = m_selectedList.indexOf(previous);
                    if (at >= 0) {
                        m_selectedList[at] = item;
                    }
                    item->thumbPhoto = previous->thumbPhoto;
                    item->previewPhoto = previous->previewPhoto;
                    item->selectIndexStr = previous->selectIndexStr;
                    item->selectedIndex = previous->selectedIndex;
                    // First in the album's enumeration order, which need not be the item picked
                    // first.
                    if (!list.firstSelected) {
                        list.firstSelected = item;
                    }
                }
            }
            classify(item);
            if (asset.mediaType == PhotoAsset::MediaType::Image) {
                list.photos.append(item);
            } else if (asset.mediaType == PhotoAsset::MediaType::Video) {
                list.videos.append(item);
            }
            item->currentAlbumIndex = album->index;
            // With the filter on, iCloud items are kept out of both all and previewable. With it
            // off, all takes every item, while previewable leaves out iCloud items unless
            // downloading is allowed. The photos and videos lists were filled above, before this
            // filter.
            if (!config->filtrationICloudAsset()) {
                list.all.append(item);
                if (!(item->isICloud && !config->downloadICloudAsset())) {
                    list.previewable.append(item);
                }
            } else if (!item->isICloud) {
                list.all.append(item);
                list.previewable.append(item);
            }
            item->dateItem = list.all.size() - 1;
            item->dateSection = 0;
        },
        config->reverseDate());

    // Next insertion point for camera items when the order is reversed. In list.all, cameras A and
    // B ahead of library item X go in at 0 and 1, giving A, B, X; inserting each at 0 would give
    // B, A, X.
    qsizetype front = 0;
    for (const RVPhotoItemPtr& camera : m_cameraList) {
        const qsizetype position = m_selectedList.indexOf(camera);
        camera->selected = m_selectedCameraList.contains(camera);
        camera->selectIndexStr = camera->selected ? QString::number(position + 1) : QString();
        camera->currentAlbumIndex = album->index;
        camera->dateSection = 0;
        QList<RVPhotoItemPtr>& kind =
            camera->subType == RVPhotoItem::kSubTypePhoto ? list.photos : list.videos;
        if (config->reverseDate()) {
            list.all.insert(front, camera);
            list.previewable.insert(front, camera);
            kind.insert(front, camera);
            ++front;
        } else {
            list.all.append(camera);
            list.previewable.append(camera);
            kind.append(camera);
        }
    }
    if (complete) {
        // The list is a local passed by reference, so the receiver must copy what it wants to
        // keep.
        complete(list);
    }
}

// Items join the camera lists and the selection together. Their selected flag and number text are
// set when getPhotoListWithAlbum next goes through m_cameraList.
void RVPhotoPickerManager::addLocalImagePhotoWithList(const QList<RVPhotoItemPtr>& items) {
    for (const RVPhotoItemPtr& item : items) {
        m_cameraPhotos.append(item);
        m_selectedCameraPhotos.append(item);
        m_cameraList.append(item);
        m_selectedCameraList.append(item);
        m_selectedPhotos.append(item);
        m_selectedList.append(item);
    }
}

void RVPhotoPickerManager::addICloudModel(const RVPhotoItemPtr& item) {
    std::lock_guard lock(m_mutex);
    // Duplicates are found by pointer here, so two item objects for one asset can both be stored;
    // the lookup by identifier in getPhotoListWithAlbum is not affected by that.
    if (!m_iCloudUploadArray.contains(item)) {
        m_iCloudUploadArray.append(item);
    }
}

// Returns the message to show when the item can't be added, or an empty string when it can. It
// changes nothing, so call it before selectedListAddPhotoModel, which checks no limits. The total
// limit is tested first, then those for the configured type, and last the video's own length.
QString RVPhotoPickerManager::maximumOfJudgment(const RVPhotoItemPtr& item) {
    const auto& config = *configuration();
    const bool photoKind = item->type == RVPhotoItem::kPhoto || item->type == RVPhotoItem::kLivePhoto ||
                           item->type == RVPhotoItem::kGif || item->type == RVPhotoItem::kCameraPhoto;
    const bool videoKind = item->type == RVPhotoItem::kVideo || item->type == RVPhotoItem::kCameraVideo;
    if (m_selectedList.size() >= config.maxNum()) {
        return QStringLiteral("最多只能选择%1张照片").arg(config.maxNum());
    }
    if (config.type() == RVPhotoPickerConfig::kTypePhotos) {
        if (m_selectedPhotos.size() >= config.photoMaxNum()) {
            return QStringLiteral("最多只能选择%1张图片").arg(config.photoMaxNum());
        }
    } else if (config.type() == RVPhotoPickerConfig::kTypeVideos) {
        if (m_selectedVideos.size() >= config.videoMaxNum()) {
            return QStringLiteral("最多只能选择%1个视频").arg(config.videoMaxNum());
        }
    } else if (config.type() == RVPhotoPickerConfig::kTypeBoth) {
        // Mixing is refused only when selectTogether is off and the other kind has a limit of at
        // least 1.
        if (photoKind && config.videoMaxNum() >= 1 && !config.selectTogether() &&
            !m_selectedVideos.isEmpty()) {
            return QStringLiteral("图片不能和视频同时选择");
        }
        if (videoKind) {
            if (config.photoMaxNum() >= 1 && !config.selectTogether() && !m_selectedPhotos.isEmpty()) {
                return QStringLiteral("视频不能和图片同时选择");
            }
            if (m_selectedVideos.size() >= config.videoMaxNum()) {
                return QStringLiteral("最多只能选择%1个视频").arg(config.videoMaxNum());
            }
        }
    }
    if (!videoKind) {
        return {};
    }
    // Its length told nothing (unknown is not short), or its picture did not decode.
    if (item->unreadable || (item->asset && item->asset->unreadable)) {
        return kUnreadableVideoText;
    }
    const double duration = item->videoDuration();
    // The accepted range is from the minimum up to, but not including, the maximum plus one. With
    // 3 and 60, 2.9 is refused, 60.9 passes and 61 is refused. The messages show the limits cut to
    // whole seconds.
    if (duration < config.videoMinDuration()) {
        return QStringLiteral("不能分享低于%1秒的视频").arg(int(config.videoMinDuration()));
    }
    if (duration >= config.videoMaxDuration() + 1) {
        return QStringLiteral("不能分享超过%1秒的视频").arg(int(config.videoMaxDuration()));
    }
    return {};
}

// Not const, like the two checks below, because configuration() may have to create the settings.
bool RVPhotoPickerManager::selectCountIsMaximum() {
    return m_selectedList.size() >= configuration()->maxNum();
}

bool RVPhotoPickerManager::selectPhotoCountIsMaximum() {
    return m_selectedPhotos.size() >= configuration()->photoMaxNum();
}

bool RVPhotoPickerManager::selectVideoCountIsMaximum() {
    return m_selectedVideos.size() >= configuration()->videoMaxNum();
}

// Derives the status from the current lists, so it has to run after they change. The total limit
// overrides the rest. When kinds can't be mixed, the first pick decides the kind: with a photo
// limit of 9, three photos give kOnlyPhotos and nine give kFull.
void RVPhotoPickerManager::configPhotoSelectedStatus() {
    const auto& config = *configuration();
    if (selectCountIsMaximum()) {
        m_selectedStatus = kFull;
    } else if (config.type() == RVPhotoPickerConfig::kTypePhotos) {
        m_selectedStatus = selectPhotoCountIsMaximum() ? kFull : kAnyMore;
    } else if (config.type() == RVPhotoPickerConfig::kTypeVideos) {
        m_selectedStatus = selectVideoCountIsMaximum() ? kFull : kAnyMore;
    } else if (config.selectTogether()) {
        m_selectedStatus = selectVideoCountIsMaximum() ? kOnlyPhotos : kAnyMore;
    } else if (!m_selectedPhotos.isEmpty()) {
        m_selectedStatus = m_selectedPhotos.size() < config.photoMaxNum() ? kOnlyPhotos : kFull;
    } else if (!m_selectedVideos.isEmpty()) {
        m_selectedStatus = m_selectedVideos.size() < config.videoMaxNum() ? kOnlyVideos : kFull;
    } else {
        m_selectedStatus = kAnyMore;
    }
}

// The item must not be selected already, as nothing here stops it from being added twice.
void RVPhotoPickerManager::selectedListAddPhotoModel(const RVPhotoItemPtr& item) {
    if (item->subType == RVPhotoItem::kSubTypePhoto) {
        m_selectedPhotos.append(item);
    } else if (item->subType == RVPhotoItem::kSubTypeVideo) {
        m_selectedVideos.append(item);
    }
    m_selectedList.append(item);
    item->selected = true;
    // Taken after the append, so numbering starts at 1; 0 stands for not selected.
    item->selectedIndex = m_selectedList.size();
    item->selectIndexStr = QString::number(m_selectedList.size());
    configPhotoSelectedStatus();
}

void RVPhotoPickerManager::selectedListdeletePhotoModel(const RVPhotoItemPtr& item) {
    item->selected = false;
    item->selectIndexStr.clear();
    item->selectedIndex = 0;
    if (item->subType == RVPhotoItem::kSubTypePhoto) {
        m_selectedPhotos.removeAll(item);
    } else if (item->subType == RVPhotoItem::kSubTypeVideo) {
        m_selectedVideos.removeAll(item);
    }
    m_selectedList.removeAll(item);
    // Closes the gap left by the removal: taking out number 2 of 3 turns the old 3 into 2.
    renumber();
    configPhotoSelectedStatus();
}

void RVPhotoPickerManager::renumber() {
    for (int i = 0; i < m_selectedList.size(); ++i) {
        m_selectedList[i]->selectedIndex = i + 1;
        m_selectedList[i]->selectIndexStr = QString::number(i + 1);
    }
}

// m_cameraList and m_cameraPhotos are kept, so the next getPhotoListWithAlbum still lists the
// camera items, now unselected.
void RVPhotoPickerManager::clearSelectedData() {
    m_selectedList.clear();
    m_selectedPhotos.clear();
    m_selectedVideos.clear();
    m_selectedCameraList.clear();
    m_selectedCameraPhotos.clear();
    m_selectedCameraVideos.clear();
}
