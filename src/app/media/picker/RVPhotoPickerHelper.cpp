/*
 * Wraps the photo library's requests and adds small helpers for names, sizes and saving. Plain
 * image requests go straight to PhotoImageManager and hand on whatever pictures arrive. The
 * iCloud-aware ones build a Plan from an issuer, which turns one library call into a common
 * Outcome, and pass it to run, which makes a second attempt at most when the first answer is
 * marked as in iCloud. Requests for an item go through runForItem, which also keeps the item's
 * download fields up to date. A returned id belongs to the first attempt; the id of a second one
 * comes through the start block.
 */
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
using RequestId = RVPhotoPickerHelper::RequestId;
using Info = RVPhotoPickerHelper::Info;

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
    // Rounds up so that the picture is not smaller than asked: 99.2 x 50 becomes 100 x 50. An
    // invalid size stays invalid rather than turning into numbers.
    return size.isValid() ? QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))) : QSize();
}

QSizeF screen() {
    const DeviceProfile& profile = DeviceProfile::current();
    return QSizeF(profile.screenWidth, profile.screenHeight);
}

// Blocks handed to the helper may be empty.
template <typename Block, typename... Args> void callIfSet(const Block& block, Args&&... args) {
    if (block) {
        block(std::forward<Args>(args)...);
    }
}

// Any one of the library's answers.
struct Outcome {
    // An issuer fills the one field that fits its request and leaves the others empty; hasResult
    // tells whether that field holds anything, so the flow need not know which kind it is.
    QImage image;
    QByteArray data;
    RVPhotoPickerHelper::VideoPtr video;
    RVPhotoPickerHelper::SessionPtr session;
    Info info;
    bool hasResult = false;
};

using Issue = std::function<RequestId(const Options& options, std::function<void(const Outcome&)> handler)>;

// How an iCloud-aware request asks: the library call, the options of the first and of the
// second (network) attempt, and when the second is made.
struct Plan {
    Issue issue;
    Options first;
    Options second;
    Retry retry = Retry::NotCancelled;
};

struct Flow {
    // Lives in a shared pointer held by the library's callbacks, since the answers arrive after
    // run has returned. The blocks below may be empty; run tests each before calling it.
    Plan plan;
    std::function<void(RequestId id)> started;
    std::function<void(double fraction)> progress;
    std::function<void(const Outcome& outcome)> accepted;
    std::function<void(const Info& info)> failed;
};

bool isAccepted(const Outcome& outcome) {
    const Info& info = outcome.info;
    // An interim, degraded picture is not accepted: only a complete answer without error ends the
    // flow as a success.
    return !info.cancelled && info.error.isEmpty() && outcome.hasResult && !info.degraded;
}

bool mayRetry(Retry retry, const Info& info) {
    // Only the cancelled and error fields are judged here; the caller tests the in-iCloud mark
    // first. An answer with an error is thus asked again under NotCancelled but not under
    // NotCancelledNoError.
    switch (retry) {
    case Retry::Always:
        return true;
    case Retry::NotCancelled:
        return !info.cancelled;
    case Retry::NotCancelledNoError:
        return !info.cancelled && info.error.isEmpty();
    }
    return false;
}

RequestId run(Flow flowValue) {
    const auto flow = std::make_shared<Flow>(std::move(flowValue));
    // Progress comes from a worker thread; answers come on the main thread, later than the call.
    const PhotoImageManager::ProgressHandler progress = [flow](double fraction) {
        dispatch::mainAsync([flow, fraction] { callIfSet(flow->progress, fraction); });
    };
    // A copy, so the plan stays as it was given and only this attempt carries the progress
    // handler.
    Options first = flow->plan.first;
    first.progressHandler = progress;
    return flow->plan.issue(first, [flow, progress](const Outcome& outcome) {
        if (isAccepted(outcome)) {
            callIfSet(flow->accepted, outcome);
            return;
        }
        // Something that is not in iCloud would fail the same way again, so it is reported at once
        // whatever the retry rule says.
        if (!outcome.info.inCloud || !mayRetry(flow->plan.retry, outcome.info)) {
            callIfSet(flow->failed, outcome.info);
            return;
        }
        Options second = flow->plan.second;
        second.progressHandler = progress;
        // There is no third attempt.
        const RequestId id = flow->plan.issue(second, [flow](const Outcome& last) {
            if (isAccepted(last)) {
                callIfSet(flow->accepted, last);
            } else {
                callIfSet(flow->failed, last.info);
            }
        });
        // Hands out the id of the second attempt, as the one returned by run is out of date from
        // here on. Posting it lets the current answer finish first.
        dispatch::mainAsync([flow, id] { callIfSet(flow->started, id); });
    });
}

// The library's requests as issuers of one outcome type.
using ImageRequest = RequestId (PhotoImageManager::*)(const PhotoAsset&, QSize, const Options&,
                                                      PhotoImageManager::ImageHandler);

Issue imageIssuer(ImageRequest request, const PhotoAsset& asset, QSize target) {
    // The asset is captured by value: the second attempt may be made long after the caller's
    // reference has gone.
    return [request, asset, target](const Options& chosen, std::function<void(const Outcome&)> handler) {
        // The request comes in as a member pointer, so ordinary pictures and live photos share
        // this one issuer.
        return (PhotoImageManager::shared().*
                request)(asset, target, chosen, [handler](const QImage& image, const Info& info) {
            handler({image, {}, nullptr, nullptr, info, !image.isNull()});
        });
    };
}

Issue dataIssuer(const PhotoAsset& asset) {
    return [asset](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestImageData(
            asset, chosen, [handler](const QByteArray& data, const Info& info) {
                // Empty data counts as no result, so it cannot end the flow as a success even when
                // no error is reported.
                handler({QImage(), data, nullptr, nullptr, info, !data.isEmpty()});
            });
    };
}

Issue videoIssuer(const PhotoAsset& asset) {
    return [asset](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestAVAsset(
            asset, chosen, [handler](const RVPhotoPickerHelper::VideoPtr& video, const Info& info) {
                handler({QImage(), {}, video, nullptr, info, video != nullptr});
            });
    };
}

Issue exportIssuer(const PhotoAsset& asset, const QString& presetName) {
    return [asset, presetName](const Options& chosen, std::function<void(const Outcome&)> handler) {
        return PhotoImageManager::shared().requestExportSession(
            asset, presetName, chosen,
            [handler](const RVPhotoPickerHelper::SessionPtr& session, const Info& info) {
                handler({QImage(), {}, nullptr, session, info, session != nullptr});
            });
    };
}

Plan sameTwice(Issue issue, const Options& both, Retry retry) {
    // For requests whose second attempt differs from the first only in being made again.
    return {std::move(issue), both, both, retry};
}

RequestId runForAsset(Plan plan, RVPhotoPickerHelper::Start start, RVPhotoPickerHelper::Progress progress,
                      std::function<void(const Outcome&)> accepted, RVPhotoPickerHelper::Failed failed) {
    return run(
        {std::move(plan), std::move(start), std::move(progress), std::move(accepted), std::move(failed)});
}

// An item request keeps the item's iCloud fields current around the flow.
RequestId runForItem(const RVPhotoItemPtr& item, Plan plan, RVPhotoPickerHelper::ItemStart start,
                     RVPhotoPickerHelper::ItemProgress progress, std::function<void(const Outcome&)> accepted,
                     RVPhotoPickerHelper::ItemFailed failed) {
    Flow flow{std::move(plan), {}, {}, {}, {}};
    flow.started = [item, start](RequestId id) {
        // Replaces the id of the first attempt, so the item names the request that is really
        // running.
        item->iCloudRequestID = id;
        callIfSet(start, item, id);
    };
    flow.progress = [item, progress](double fraction) {
        item->iCloudProgress = fraction;
        callIfSet(progress, item, fraction);
    };
    flow.accepted = [item, accepted](const Outcome& outcome) {
        item->iCloudDownloading = false;
        item->isICloud = false;
        // Called without a null test, unlike the other blocks: the caller has to pass a set
        // function and guard the client's completion inside it.
        accepted(outcome);
    };
    flow.failed = [item, failed](const Info& info) {
        // A cancelled request leaves the downloading flag as it is; any other failure clears it.
        if (!info.cancelled) {
            item->iCloudDownloading = false;
        }
        callIfSet(failed, item, info);
    };
    // Set before the request goes out, so that the answer's handler is the one to clear it.
    item->iCloudDownloading = true;
    const RequestId id = run(std::move(flow));
    // Answers come later than the call, so this cannot overwrite the newer id that the started
    // block stores for a second attempt.
    item->iCloudRequestID = id;
    return id;
}

// The plain requests: every picture delivered, interim ones too, unless cancelled or failed.
RequestId requestShownImage(const PhotoAsset& asset, QSize target, const Options& chosen,
                            std::function<void(const QImage& image, const Info& info)> shown) {
    return PhotoImageManager::shared().requestImage(
        asset, target, chosen, [shown](const QImage& image, const Info& info) {
            // Anything else is dropped without a word: callers of the plain requests that use this
            // are not told of a failure.
            if (!info.cancelled && info.error.isEmpty() && !image.isNull()) {
                shown(image, info);
            }
        });
}

} // namespace

// --- plain image requests ---

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getPhotoImage(const RVPhotoItemPtr& item,
                                   std::function<void(const QImage&, const RVPhotoItemPtr&)> completion,
                                   std::function<void(const RVPhotoItemPtr&)> unreadable) {
    // 0 stands for no request made, and neither block is called.
    if (!item || !item->asset) {
        return 0;
    }
    return PhotoImageManager::shared().requestImage(
        *item->asset, pixels(item->requestSize()), options(Delivery::Opportunistic, false),
        [item, completion, unreadable](const QImage& image, const Info& info) {
            if (info.cancelled) {
                return;
            }
            if (info.error.isEmpty() && !image.isNull()) {
                callIfSet(completion, image, item);
            } else if (!info.degraded && !info.inCloud && unreadable) {
                unreadable(item);
            }
        });
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getPhotoOriginalImage(
    const RVPhotoItemPtr& item, std::function<void(const QImage&, const RVPhotoItemPtr&)> completion) {
    if (!item || !item->asset) {
        return 0;
    }
    // Asks for the largest size without resizing and without the network, so an original that is
    // only in iCloud is not fetched here.
    return requestShownImage(
        *item->asset, PhotoImageManager::kMaximumSize,
        options(Delivery::HighQualityFormat, false, PhotoImageManager::ResizeMode::None),
        [item, completion](const QImage& image, const Info&) { callIfSet(completion, image, item); });
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getPhotoForPHAsset(const PhotoAsset& asset, QSizeF size,
                                        std::function<void(const QImage&, const Info&)> completion) {
    return requestShownImage(
        asset, pixels(size), options(Delivery::Opportunistic, false),
        [completion](const QImage& image, const Info& info) { callIfSet(completion, image, info); });
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getPhotoWithAlbum(const RVAlbumItemPtr& album, QSizeF size,
                                       std::function<void(const QImage&, const RVAlbumItemPtr&)> completion) {
    if (!album || !album->asset) {
        return 0;
    }
    return requestShownImage(
        *album->asset, pixels(size), options(Delivery::Opportunistic, false),
        [album, completion](const QImage& image, const Info&) { callIfSet(completion, image, album); });
}

// --- iCloud-aware requests for an asset ---

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getHighQualityFormatPhoto(const PhotoAsset& asset, QSizeF size, Start start,
                                               Progress progress,
                                               std::function<void(const QImage&)> completion, Failed failed) {
    // Both attempts may use the network; an answer marked as in iCloud is asked again even after
    // an error, but not after a cancel.
    return runForAsset(
        sameTwice(imageIssuer(&PhotoImageManager::requestImage, asset, pixels(size)),
                  options(Delivery::HighQualityFormat, true), Retry::NotCancelled),
        std::move(start), std::move(progress),
        [completion](const Outcome& o) { callIfSet(completion, o.image); }, std::move(failed));
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getImageData(const PhotoAsset& asset, Start start, Progress progress,
                                  std::function<void(const QByteArray&, int)> completion, Failed failed) {
    return runForAsset(
        sameTwice(dataIssuer(asset), options(Delivery::HighQualityFormat, true), Retry::NotCancelled),
        std::move(start), std::move(progress),
        [completion](const Outcome& o) { callIfSet(completion, o.data, kOrientationUp); }, std::move(failed));
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getLivePhotoForAsset(const PhotoAsset& asset, QSizeF size, Start start,
                                          Progress progress, std::function<void(const QImage&)> completion,
                                          std::function<void()> failed) {
    return runForAsset(
        sameTwice(imageIssuer(&PhotoImageManager::requestLivePhoto, asset, pixels(size)),
                  options(Delivery::HighQualityFormat, true), Retry::NotCancelledNoError),
        std::move(start), std::move(progress),
        [completion](const Outcome& o) { callIfSet(completion, o.image); },
        [failed](const Info&) { callIfSet(failed); });
}

RVPhotoPickerHelper::RequestId
RVPhotoPickerHelper::getAVAssetWithPHAsset(const PhotoAsset& asset, Start start, Progress progress,
                                           std::function<void(const VideoPtr&)> completion, Failed failed) {
    // The quick version is tried first and the high-quality one second. Always means that an
    // answer marked as in iCloud is asked again even if it was cancelled or carried an error.
    return runForAsset(
        {videoIssuer(asset), options(Delivery::FastFormat, true), options(Delivery::HighQualityFormat, true),
         Retry::Always},
        std::move(start), std::move(progress),
        [completion](const Outcome& o) { callIfSet(completion, o.video); }, std::move(failed));
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getExportSessionWithPHAsset(
    const PhotoAsset& asset, PhotoImageManager::DeliveryMode deliveryMode, const QString& presetName,
    Start start, Progress progress, std::function<void(const SessionPtr&, const Info&)> completion,
    Failed failed) {
    return runForAsset(
        sameTwice(exportIssuer(asset, presetName), options(deliveryMode, true), Retry::Always),
        std::move(start), std::move(progress),
        [completion](const Outcome& o) { callIfSet(completion, o.session, o.info); }, std::move(failed));
}

// --- iCloud-aware requests for an item ---

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getImageDataWithModel(
    const RVPhotoItemPtr& item, ItemStart start, ItemProgress progress,
    std::function<void(const RVPhotoItemPtr&, const QByteArray&, int)> completion, ItemFailed failed) {
    // No block runs in this case, so a caller that counts answers has to test for the asset
    // itself, as the export does.
    if (!item || !item->asset) {
        return 0;
    }
    // The first attempt asks for the data without resizing, the second falls back to the Fast
    // resize mode; both may use the network.
    return runForItem(
        item,
        {dataIssuer(*item->asset),
         options(Delivery::HighQualityFormat, true, PhotoImageManager::ResizeMode::None),
         options(Delivery::HighQualityFormat, true), Retry::NotCancelledNoError},
        std::move(start), std::move(progress),
        [item, completion](const Outcome& o) { callIfSet(completion, item, o.data, kOrientationUp); },
        std::move(failed));
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getLivePhotoWithModel(
    const RVPhotoItemPtr& item, QSizeF size, ItemStart start, ItemProgress progress,
    std::function<void(const RVPhotoItemPtr&, const QImage&)> completion, ItemFailed failed) {
    if (!item || !item->asset) {
        return 0;
    }
    // The first attempt stays on the device and only the second may download, unlike
    // getLivePhotoForAsset, which allows the network from the start.
    return runForItem(
        item,
        {imageIssuer(&PhotoImageManager::requestLivePhoto, *item->asset, pixels(size)),
         options(Delivery::HighQualityFormat, false), options(Delivery::HighQualityFormat, true),
         Retry::NotCancelledNoError},
        std::move(start), std::move(progress),
        [item, completion](const Outcome& o) { callIfSet(completion, item, o.image); }, std::move(failed));
}

RVPhotoPickerHelper::RequestId RVPhotoPickerHelper::getAVAssetWithModel(
    const RVPhotoItemPtr& item, ItemStart start, ItemProgress progress,
    std::function<void(const RVPhotoItemPtr&, const VideoPtr&)> completion, ItemFailed failed) {
    if (!item || !item->asset) {
        return 0;
    }
    // Asks the same two qualities as getAVAssetWithPHAsset, but a cancel or an error ends the flow
    // instead of leading to a second attempt.
    return runForItem(
        item,
        {videoIssuer(*item->asset), options(Delivery::FastFormat, true),
         options(Delivery::HighQualityFormat, true), Retry::NotCancelledNoError},
        std::move(start), std::move(progress),
        [item, completion](const Outcome& o) { callIfSet(completion, item, o.video); }, std::move(failed));
}

// --- utilities ---

QString RVPhotoPickerHelper::getVideoTimeFromDurationSecond(qint64 seconds) {
    if (seconds <= 9) {
        return QStringLiteral("00:0%1").arg(seconds);
    }
    if (seconds <= 59) {
        return QStringLiteral("00:%1").arg(seconds);
    }
    // Minutes are neither padded nor turned into hours: 65 seconds give 1:05 and 3725 give 62:05,
    // while lengths below a minute keep the leading 00.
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
    // The match is exact, including case; a title that is not in the table, such as a user's own
    // album name, comes back unchanged.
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
    // Compares the size on disk with the data, so a file cut short is reported as an empty path,
    // just like a write that failed outright.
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
    // Returned as it is, before the ratios below could divide by zero.
    if (w <= 0 || h <= 0) {
        return imageSize;
    }
    const QSizeF fullWidth(sw, sw * h / w);
    // Very tall pictures fill the width and run past the bottom of the screen, so that they stay
    // readable. On a 375 x 667 screen 300 x 900 has a ratio of 3 and becomes 375 x 1125. Those
    // narrower than a third of the screen are left to the rules below.
    if (h / w >= 2.5 && w >= sw / 3) {
        return fullWidth;
    }
    if (w > sw && h > sh) {
        if (h > w) {
            // A picture larger than the screen both ways is fitted to the height if the width then
            // fits: 1000 x 2400 on 375 x 667 gives about 278 x 667. For 3000 x 4000 the width
            // would be about 500, so it is fitted to the width instead, as 375 x 500.
            const double width = w * sh / h;
            return width > sw ? fullWidth : QSizeF(width, sh);
        }
        return fullWidth;
    }
    if (w > sw) {
        return fullWidth;
    }
    // Only the height can be too large by now, so the picture shrinks to it; one that fits on the
    // screen keeps its own size and is never enlarged here.
    return h > sh ? QSizeF(w * sh / h, sh) : imageSize;
}

void RVPhotoPickerHelper::calculatePhotosBytes(const QList<RVPhotoItemPtr>& items,
                                               std::function<void(const QString&)> completion) {
    // With nothing to measure the completion is not called at all, so a caller has to deal with an
    // empty list itself.
    if (items.isEmpty()) {
        return;
    }
    struct Tally {
        qint64 bytes = 0;
        int waiting = 0;
    };
    // Counted on the main thread only: the library answers there.
    auto tally = std::make_shared<Tally>();
    // Set to the full count before the first request, so an early answer cannot bring it to zero
    // while others are still to be asked for.
    tally->waiting = int(items.size());
    auto counted = [tally, completion](qint64 bytes) {
        tally->bytes += bytes;
        if (--tally->waiting == 0 && completion) {
            completion(getBytesFromDataLength(tally->bytes));
        }
    };
    for (const RVPhotoItemPtr& item : items) {
        // These have no library data to ask for or do not use it, so their size is estimated from
        // the thumbnail, as PNG or, failing that, as JPEG.
        if (item->type == RVPhotoItem::kCameraPhoto || !item->asset) {
            QByteArray data = pngData(item->thumbPhoto);
            if (data.isEmpty()) {
                data = ImageDataType::jpegData(item->thumbPhoto, 1.0);
            }
            // Posted, so the completion does not run inside this call even if every item is
            // measured here.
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
    // The bound is a tenth of a megabyte, 1048576 / 10 rounded up, from which one decimal of M no
    // longer shows as 0.0. So 2048 gives 2K, and 104858 gives 102 / 1024, shown as 0.1M.
    if (length < 104858) {
        return QString::asprintf("%0.0fK", double(length) / 1024.0);
    }
    // The first division is between whole numbers and drops the part below 1K: 1572864 gives 1536
    // / 1024, shown as 1.5M.
    return QString::asprintf("%0.1fM", double(length / 1024) / 1024.0);
}

QByteArray RVPhotoPickerHelper::pngData(const QImage& image) {
    // Callers test the returned bytes for emptiness, so a missing picture needs no check of its
    // own before this call.
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
