#include "RVPhotoPickerHelper.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageDataType.h"
#include "VideoExportSession.h"
#include "WQMessageUtility.h"

#include <QBuffer>
#include <QFileInfo>

#include <cmath>

namespace {

using Options = PhotoImageManager::Options;
using Delivery = PhotoImageManager::DeliveryMode;
using ProgressHandlerOnMain = PhotoImageManager::ProgressHandler;

// The conditions, besides the in-iCloud mark, under which a first answer is asked again.
enum class Retry { NotCancelled, NotCancelledNoError, Always };

Options options(Delivery delivery, bool network,
                PhotoImageManager::ResizeMode resize = PhotoImageManager::ResizeMode::Fast) {
    Options result;
    result.deliveryMode = delivery;
    result.networkAccessAllowed = network;
    result.resizeMode = resize;
    return result;
}

QSize pixels(QSizeF size) {
    return size.isValid() ? QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))) : QSize();
}

QSizeF screen() {
    const DeviceProfile& profile = DeviceProfile::current();
    return QSizeF(profile.screenWidth, profile.screenHeight);
}

} // namespace

struct RVPhotoPickerHelper::Outcome {
    QImage image;
    QByteArray data;
    VideoPtr video;
    SessionPtr session;
    Info info;
    bool hasResult = false;
};

struct RVPhotoPickerHelper::Flow {
    std::function<RequestId(const Options& options, std::function<void(const Outcome&)> handler)> issue;
    Options first;
    Options second;
    Retry retry = Retry::NotCancelled;
    std::function<void(RequestId id)> started;
    std::function<void(double fraction)> progress;
    std::function<void(const Outcome& outcome)> accepted;
    std::function<void(const Info& info)> failed;
};

namespace {

template <typename Outcome> bool isAccepted(const Outcome& outcome) {
    const PhotoRequestInfo& info = outcome.info;
    return !info.cancelled && info.error.isEmpty() && outcome.hasResult && !info.degraded;
}

} // namespace

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::run(const std::shared_ptr<Flow>& flow) {
    // Progress comes from a worker thread; answers come on the main thread, later than the call.
    const ProgressHandlerOnMain progress = [flow](double fraction) {
        dispatch::mainAsync([flow, fraction] {
            if (flow->progress) {
                flow->progress(fraction);
            }
        });
    };
    Options first = flow->first;
    first.progressHandler = progress;
    return flow->issue(first, [flow, progress](const Outcome& outcome) {
        if (isAccepted(outcome)) {
            if (flow->accepted) {
                flow->accepted(outcome);
            }
            return;
        }
        const Info& info = outcome.info;
        const bool retryAllowed =
            flow->retry == Retry::Always || (flow->retry == Retry::NotCancelled && !info.cancelled) ||
            (flow->retry == Retry::NotCancelledNoError && !info.cancelled && info.error.isEmpty());
        if (info.inCloud && retryAllowed) {
            Options second = flow->second;
            second.progressHandler = progress;
            // There is no third attempt.
            const RequestId id = flow->issue(second, [flow](const Outcome& last) {
                if (isAccepted(last)) {
                    if (flow->accepted) {
                        flow->accepted(last);
                    }
                } else if (flow->failed) {
                    flow->failed(last.info);
                }
            });
            dispatch::mainAsync([flow, id] {
                if (flow->started) {
                    flow->started(id);
                }
            });
            return;
        }
        if (flow->failed) {
            flow->failed(info);
        }
    });
}

namespace {

// The library's requests as issuers of one outcome type.
auto dataIssuer(const PhotoAsset& asset) {
    return [asset](const Options& chosen, auto handler) {
        return PhotoImageManager::shared().requestImageData(
            asset, chosen, [handler](const QByteArray& data, const PhotoRequestInfo& info) {
                handler({QImage(), data, nullptr, nullptr, info, !data.isEmpty()});
            });
    };
}

} // namespace

// --- plain image requests ---

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getPhotoImage(const RVPhotoItemPtr& item,
                                   std::function<void(const QImage&, const RVPhotoItemPtr&)> completion) {
    if (!item || !item->asset) {
        return 0;
    }
    return PhotoImageManager::shared().requestImage(
        *item->asset, pixels(item->requestSize()), options(Delivery::Opportunistic, false),
        [item, completion](const QImage& image, const Info& info) {
            if (!info.cancelled && info.error.isEmpty() && !image.isNull() && completion) {
                completion(image, item);
            }
        });
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getPhotoOriginalImage(
    const RVPhotoItemPtr& item, std::function<void(const QImage&, const RVPhotoItemPtr&)> completion) {
    if (!item || !item->asset) {
        return 0;
    }
    return PhotoImageManager::shared().requestImage(
        *item->asset, PhotoImageManager::kMaximumSize,
        options(Delivery::HighQualityFormat, false, PhotoImageManager::ResizeMode::None),
        [item, completion](const QImage& image, const Info& info) {
            if (!info.cancelled && info.error.isEmpty() && !image.isNull() && completion) {
                completion(image, item);
            }
        });
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getPhotoForPHAsset(const PhotoAsset& asset, QSizeF size,
                                        std::function<void(const QImage&, const Info&)> completion) {
    return PhotoImageManager::shared().requestImage(
        asset, pixels(size), options(Delivery::Opportunistic, false),
        [completion](const QImage& image, const Info& info) {
            if (!info.cancelled && info.error.isEmpty() && !image.isNull() && completion) {
                completion(image, info);
            }
        });
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getPhotoWithAlbum(const RVAlbumItemPtr& album, QSizeF size,
                                       std::function<void(const QImage&, const RVAlbumItemPtr&)> completion) {
    if (!album || !album->asset) {
        return 0;
    }
    return PhotoImageManager::shared().requestImage(
        *album->asset, pixels(size), options(Delivery::Opportunistic, false),
        [album, completion](const QImage& image, const Info& info) {
            if (!info.cancelled && info.error.isEmpty() && !image.isNull() && completion) {
                completion(image, album);
            }
        });
}

// --- iCloud-aware requests for an asset ---

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getHighQualityFormatPhoto(const PhotoAsset& asset, QSizeF size, Start start,
                                               Progress progress,
                                               std::function<void(const QImage&)> completion, Failed failed) {
    auto flow = std::make_shared<Flow>();
    const QSize target = pixels(size);
    flow->issue = [asset, target](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestImage(
            asset, target, chosen, [handler](const QImage& image, const Info& info) {
                handler({image, {}, nullptr, nullptr, info, !image.isNull()});
            });
    };
    flow->first = flow->second = options(Delivery::HighQualityFormat, true);
    flow->retry = Retry::NotCancelled;
    flow->started = std::move(start);
    flow->progress = std::move(progress);
    flow->accepted = [completion](const Outcome& o) {
        if (completion) {
            completion(o.image);
        }
    };
    flow->failed = std::move(failed);
    return run(flow);
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getImageData(const PhotoAsset& asset, Start start, Progress progress,
                                  std::function<void(const QByteArray&, int)> completion, Failed failed) {
    auto flow = std::make_shared<Flow>();
    flow->issue = dataIssuer(asset);
    flow->first = flow->second = options(Delivery::HighQualityFormat, true);
    flow->retry = Retry::NotCancelled;
    flow->started = std::move(start);
    flow->progress = std::move(progress);
    flow->accepted = [completion](const Outcome& o) {
        if (completion) {
            completion(o.data, kOrientationUp);
        }
    };
    flow->failed = std::move(failed);
    return run(flow);
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getLivePhotoForAsset(const PhotoAsset& asset, QSizeF size, Start start,
                                          Progress progress, std::function<void(const QImage&)> completion,
                                          std::function<void()> failed) {
    auto flow = std::make_shared<Flow>();
    const QSize target = pixels(size);
    flow->issue = [asset, target](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestLivePhoto(
            asset, target, chosen, [handler](const QImage& image, const Info& info) {
                handler({image, {}, nullptr, nullptr, info, !image.isNull()});
            });
    };
    flow->first = flow->second = options(Delivery::HighQualityFormat, true);
    flow->retry = Retry::NotCancelledNoError;
    flow->started = std::move(start);
    flow->progress = std::move(progress);
    flow->accepted = [completion](const Outcome& o) {
        if (completion) {
            completion(o.image);
        }
    };
    flow->failed = [failed](const Info&) {
        if (failed) {
            failed();
        }
    };
    return run(flow);
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getAVAssetWithPHAsset(const PhotoAsset& asset, Start start, Progress progress,
                                           std::function<void(const VideoPtr&)> completion, Failed failed) {
    auto flow = std::make_shared<Flow>();
    flow->issue = [asset](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestAVAsset(
            asset, chosen, [handler](const VideoPtr& video, const Info& info) {
                handler({QImage(), {}, video, nullptr, info, video != nullptr});
            });
    };
    flow->first = options(Delivery::FastFormat, true);
    flow->second = options(Delivery::HighQualityFormat, true);
    flow->retry = Retry::Always;
    flow->started = std::move(start);
    flow->progress = std::move(progress);
    flow->accepted = [completion](const Outcome& o) {
        if (completion) {
            completion(o.video);
        }
    };
    flow->failed = std::move(failed);
    return run(flow);
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getExportSessionWithPHAsset(
    const PhotoAsset& asset, PhotoImageManager::DeliveryMode deliveryMode, const QString& presetName,
    Start start, Progress progress, std::function<void(const SessionPtr&, const Info&)> completion,
    Failed failed) {
    auto flow = std::make_shared<Flow>();
    flow->issue = [asset, presetName](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestExportSession(
            asset, presetName, chosen, [handler](const SessionPtr& session, const Info& info) {
                handler({QImage(), {}, nullptr, session, info, session != nullptr});
            });
    };
    flow->first = flow->second = options(deliveryMode, true);
    flow->retry = Retry::Always;
    flow->started = std::move(start);
    flow->progress = std::move(progress);
    flow->accepted = [completion](const Outcome& o) {
        if (completion) {
            completion(o.session, o.info);
        }
    };
    flow->failed = std::move(failed);
    return run(flow);
}

// --- iCloud-aware requests for an item ---

namespace {

// The item's iCloud fields around a flow, as every item request keeps them.
template <typename Flow>
void trackItem(Flow& flow, const RVPhotoItemPtr& item, RVPhotoPickerHelper::ItemStart start,
               RVPhotoPickerHelper::ItemProgress progress, RVPhotoPickerHelper::ItemFailed failed) {
    flow.started = [item, start](RVPhotoPickerHelper::RequestId id) {
        item->iCloudRequestID = id;
        if (start) {
            start(item, id);
        }
    };
    flow.progress = [item, progress](double fraction) {
        item->iCloudProgress = fraction;
        if (progress) {
            progress(item, fraction);
        }
    };
    flow.failed = [item, failed](const PhotoRequestInfo& info) {
        if (!info.cancelled) {
            item->iCloudDownloading = false;
        }
        if (failed) {
            failed(item, info);
        }
    };
}

void fetched(const RVPhotoItemPtr& item) {
    item->iCloudDownloading = false;
    item->isICloud = false;
}

} // namespace

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getImageDataWithModel(
    const RVPhotoItemPtr& item, ItemStart start, ItemProgress progress,
    std::function<void(const RVPhotoItemPtr&, const QByteArray&, int)> completion, ItemFailed failed) {
    if (!item || !item->asset) {
        return 0;
    }
    auto flow = std::make_shared<Flow>();
    flow->issue = dataIssuer(*item->asset);
    flow->first = options(Delivery::HighQualityFormat, true, PhotoImageManager::ResizeMode::None);
    flow->second = options(Delivery::HighQualityFormat, true);
    flow->retry = Retry::NotCancelledNoError;
    trackItem(*flow, item, std::move(start), std::move(progress), std::move(failed));
    flow->accepted = [item, completion](const Outcome& o) {
        fetched(item);
        if (completion) {
            completion(item, o.data, kOrientationUp);
        }
    };
    item->iCloudDownloading = true;
    const RequestId id = run(flow);
    item->iCloudRequestID = id;
    return id;
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getLivePhotoWithModel(
    const RVPhotoItemPtr& item, QSizeF size, ItemStart start, ItemProgress progress,
    std::function<void(const RVPhotoItemPtr&, const QImage&)> completion, ItemFailed failed) {
    if (!item || !item->asset) {
        return 0;
    }
    auto flow = std::make_shared<Flow>();
    const PhotoAsset asset = *item->asset;
    const QSize target = pixels(size);
    flow->issue = [asset, target](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestLivePhoto(
            asset, target, chosen, [handler](const QImage& image, const Info& info) {
                handler({image, {}, nullptr, nullptr, info, !image.isNull()});
            });
    };
    flow->first = options(Delivery::HighQualityFormat, false);
    flow->second = options(Delivery::HighQualityFormat, true);
    flow->retry = Retry::NotCancelledNoError;
    trackItem(*flow, item, std::move(start), std::move(progress), std::move(failed));
    flow->accepted = [item, completion](const Outcome& o) {
        fetched(item);
        if (completion) {
            completion(item, o.image);
        }
    };
    item->iCloudDownloading = true;
    const RequestId id = run(flow);
    item->iCloudRequestID = id;
    return id;
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getAVAssetWithModel(
    const RVPhotoItemPtr& item, ItemStart start, ItemProgress progress,
    std::function<void(const RVPhotoItemPtr&, const VideoPtr&)> completion, ItemFailed failed) {
    if (!item || !item->asset) {
        return 0;
    }
    auto flow = std::make_shared<Flow>();
    const PhotoAsset asset = *item->asset;
    flow->issue = [asset](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestAVAsset(
            asset, chosen, [handler](const VideoPtr& video, const Info& info) {
                handler({QImage(), {}, video, nullptr, info, video != nullptr});
            });
    };
    flow->first = options(Delivery::FastFormat, true);
    flow->second = options(Delivery::HighQualityFormat, true);
    flow->retry = Retry::NotCancelledNoError;
    trackItem(*flow, item, std::move(start), std::move(progress), std::move(failed));
    flow->accepted = [item, completion](const Outcome& o) {
        fetched(item);
        if (completion) {
            completion(item, o.video);
        }
    };
    item->iCloudDownloading = true;
    const RequestId id = run(flow);
    item->iCloudRequestID = id;
    return id;
}

// --- utilities ---

QString RVPhotoPickerHelper::getVideoTimeFromDurationSecond(qint64 seconds) {
    if (seconds <= 9) {
        return QStringLiteral("00:0%1").arg(seconds);
    }
    if (seconds <= 59) {
        return QStringLiteral("00:%1").arg(seconds);
    }
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return rest > 9 ? QStringLiteral("%1:%2").arg(minutes).arg(rest)
                    : QStringLiteral("%1:0%2").arg(minutes).arg(rest);
}

QString RVPhotoPickerHelper::transFormAlbumTitle(const QString& title) {
    static const std::pair<const char*, const char*> kTitles[] = {
        {"Bursts", "连拍快照"},      {"Recently Added", "最近添加"},
        {"Screenshots", "屏幕快照"}, {"Camera Roll", "相机胶卷"},
        {"Selfies", "自拍"},         {"My Photo Stream", "我的照片流"},
        {"Videos", "视频"},          {"All Photos", "所有照片"},
        {"Slo-mo", "慢动作"},        {"Recently Deleted", "最近删除"},
        {"Favorites", "个人收藏"},   {"Panoramas", "全景照片"},
    };
    for (const auto& [system, shown] : kTitles) {
        if (title == QLatin1String(system)) {
            return QString::fromUtf8(shown);
        }
    }
    return title;
}

QString RVPhotoPickerHelper::contentTypeForImageData(const QByteArray& data) {
    return ImageDataType::contentType(data);
}

QString RVPhotoPickerHelper::createHashName(const QString& sample) {
    return WQMessageUtility::createHashName(sample);
}

namespace {

QString checkedWrite(const QString& path, const QByteArray& data) {
    if (path.isEmpty() || QFileInfo(path).size() != data.size()) {
        return {};
    }
    return path;
}

} // namespace

QString RVPhotoPickerHelper::saveImageData(const QByteArray& data, const QString& name) {
    return checkedWrite(WQMessageUtility::saveImageData(data, name), data);
}

QString RVPhotoPickerHelper::saveSmallImageData(const QByteArray& data, const QString& name) {
    return checkedWrite(WQMessageUtility::saveSmallImageData(data, name), data);
}

QSizeF RVPhotoPickerHelper::calculateDisplaySize(QSizeF imageSize) {
    const double w = imageSize.width();
    const double h = imageSize.height();
    const QSizeF bounds = screen();
    const double sw = bounds.width();
    const double sh = bounds.height();
    if (w <= 0 || h <= 0) {
        return imageSize;
    }
    const QSizeF fullWidth(sw, sw * h / w);
    if (h / w >= 2.5 && w >= sw / 3) {
        return fullWidth;
    }
    if (w > sw && h > sh) {
        if (h > w) {
            const double width = w * sh / h;
            return width > sw ? fullWidth : QSizeF(width, sh);
        }
        return fullWidth;
    }
    if (w > sw) {
        return fullWidth;
    }
    return h > sh ? QSizeF(w * sh / h, sh) : imageSize;
}

void RVPhotoPickerHelper::calculatePhotosBytes(const QList<RVPhotoItemPtr>& items,
                                               std::function<void(const QString&)> completion) {
    if (items.isEmpty()) {
        return;
    }
    struct Tally {
        qint64 bytes = 0;
        int waiting = 0;
    };
    // Counted on the main thread only: the library answers there.
    auto tally = std::make_shared<Tally>();
    tally->waiting = int(items.size());
    auto counted = [tally, completion](qint64 bytes) {
        tally->bytes += bytes;
        if (--tally->waiting == 0 && completion) {
            completion(getBytesFromDataLength(tally->bytes));
        }
    };
    for (const RVPhotoItemPtr& item : items) {
        if (item->type == RVPhotoItem::kCameraPhoto || !item->asset) {
            QByteArray data = pngData(item->thumbPhoto);
            if (data.isEmpty()) {
                data = ImageDataType::jpegData(item->thumbPhoto, 1.0);
            }
            dispatch::mainAsync([counted, size = data.size()] { counted(size); });
            continue;
        }
        PhotoImageManager::shared().requestImageData(
            *item->asset, {},
            [counted](const QByteArray& data, const PhotoRequestInfo&) { counted(data.size()); });
    }
}

QString RVPhotoPickerHelper::getBytesFromDataLength(qint64 length) {
    if (length < 1024) {
        return QStringLiteral("%1B").arg(length);
    }
    if (length < 104858) {
        return QString::asprintf("%0.0fK", double(length) / 1024.0);
    }
    return QString::asprintf("%0.1fM", double(length / 1024) / 1024.0);
}

QByteArray RVPhotoPickerHelper::pngData(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
