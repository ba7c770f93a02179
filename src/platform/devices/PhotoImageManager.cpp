/*
 * Answers requests for photo-asset data, each kept under an id in one of two tables until its
 * final answer. m_pending holds file requests: start() enters one, step() carries it through the
 * simulated download and the file check or read, and finish() takes it out and sends the answer
 * behind the progress already queued on m_reports. m_pendingImages holds picture requests, which
 * go through decodeInto() to answerImage(). The tables are touched on the main thread alone, so
 * requests and cancels belong there; work on other threads gets copies and comes back by id, and
 * an id no longer in its table ends that work without an answer.
 */
#include "PhotoImageManager.h"

#include "BoundedFileRead.h"
#include "Dispatch.h"
#include "ImageDataType.h"
#include "PhotoLibrary.h"
#include "ThumbnailCache.h"
#include "VideoExportSession.h"

#include <QFileInfo>
#include <QPointer>

#include <optional>

namespace {

// Progress is reported in ten steps of the simulated download.
constexpr int kDownloadSteps = 10;
// The degraded picture of an opportunistic request is this much smaller than the target.
constexpr int kDegradedDivisor = 4;

// The file's bytes, when it is small enough to hold whole; else the reason in error.
QByteArray readFile(const QString& path, QString* error) {
    const BoundedFileRead::Result file = BoundedFileRead::whole(path, ImageDataType::kMaxPictureFileBytes);
    switch (file.failure) {
    case BoundedFileRead::Failure::None:
        return file.data;
    // The limit is shown in whole units of 1024 * 1024 bytes; the integer division drops any
    // remainder.
    case BoundedFileRead::Failure::TooLarge:
        *error = QStringLiteral("%1 is too large (%2 MB at most)")
                     .arg(QFileInfo(path).fileName())
                     .arg(ImageDataType::kMaxPictureFileBytes / (1024 * 1024));
        break;
    case BoundedFileRead::Failure::NoAnswer:
        *error = QStringLiteral("%1 does not answer").arg(QFileInfo(path).fileName());
        break;
    case BoundedFileRead::Failure::Unreadable:
    case BoundedFileRead::Failure::NotAFile:
        *error = QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName());
        break;
    }
    // Failure is told by the error text, not by the empty array, so callers must look at error.
    return {};
}

// Both sides count: 512 by 512 is small, 513 by 100 is not. An invalid size such as kMaximumSize
// asks for the whole picture and so is not small either.
bool isSmall(QSize target) {
    return target.isValid() && target.width() <= PhotoImageManager::kLocalThumbnailSide &&
           target.height() <= PhotoImageManager::kLocalThumbnailSide;
}

} // namespace

PhotoImageManager& PhotoImageManager::shared() {
    // Created on first use and not deleted, so it is still there for callbacks that come in late
    // while the program exits.
    static PhotoImageManager* manager = new PhotoImageManager();
    return *manager;
}

PhotoImageManager::PhotoImageManager()
    : m_reports(std::make_unique<dispatch::SerialQueue>(QStringLiteral("photos.reports"))) {}

PhotoImageManager::~PhotoImageManager() = default;

PhotoImageManager::RequestId PhotoImageManager::requestImage(const PhotoAsset& asset, QSize targetSize,
                                                             const Options& options, ImageHandler handler) {
    const RequestId id = m_nextId++;
    // Entered before any work starts, because decodeInto() and answerImage() do nothing for an id
    // that is not in the table. The flag is shared and atomic so a decode callback can read it
    // without touching the table.
    m_pendingImages.emplace(id, PendingImage{std::move(handler), std::make_shared<std::atomic<bool>>(false)});
    const QSize target = targetSize.isValid() ? targetSize : QSize();
    if (asset.cloudOnly && !isSmall(target)) {
        // The full picture has to come over the network first.
        start(
            asset, options,
            [this, id, asset, target](const QByteArray&, const PhotoRequestInfo& info) {
                // In each of these cases there is no file to decode, so the fetch's info becomes
                // the final answer as it stands. Otherwise the fetch has only put the file in
                // place: its bytes were not read, and the cache is asked for the picture.
                if (info.cancelled || info.inCloud || !info.error.isEmpty()) {
                    answerImage(id, {}, info, true);
                    return;
                }
                decodeInto(id, asset, target, false);
            },
            false);
        // This is the picture request's id. The fetch that start() began has another one, known
        // only inside this class; the two are tied together by the id captured in the handler
        // above.
        return id;
    }
    // With the final picture already in the cache, a degraded one first would only flicker, so it
    // is skipped.
    const bool cachedFinal = target.isValid() && !ThumbnailCache::shared().cached(asset, target).isNull();
    if (options.deliveryMode == DeliveryMode::Opportunistic && target.isValid() && !cachedFinal) {
        // A 1000 by 600 target gives a 250 by 150 degraded picture. The lower bound of 1 matters
        // for tiny targets: 3 / 4 is 0 in integers, which would ask for an empty picture.
        const QSize small(std::max(1, target.width() / kDegradedDivisor),
                          std::max(1, target.height() / kDegradedDivisor));
        decodeInto(id, asset, small, true);
    }
    decodeInto(id, asset, target, false);
    return id;
}

PhotoImageManager::RequestId PhotoImageManager::requestLivePhoto(const PhotoAsset& asset, QSize targetSize,
                                                                 const Options& options,
                                                                 ImageHandler handler) {
    if ((asset.mediaSubtypes & PhotoAsset::kSubtypePhotoLive) == 0) {
        const RequestId id = m_nextId++;
        // Even a refusal gets an id and an entry, so that its error takes the same queued way
        // through answerImage() and reaches the handler after this call has returned.
        m_pendingImages.emplace(id,
                                PendingImage{std::move(handler), std::make_shared<std::atomic<bool>>(false)});
        PhotoRequestInfo info;
        info.error = QStringLiteral("not a Live Photo");
        answerImage(id, {}, info, true);
        return id;
    }
    Options highQuality = options;
    // This mode fails the Opportunistic test in requestImage(), so the still is answered once,
    // with no degraded picture before it.
    highQuality.deliveryMode = DeliveryMode::HighQualityFormat;
    // A Live Photo's motion is never on the device for a cloud-only asset: no thumbnail shortcut.
    if (asset.cloudOnly && isSmall(targetSize)) {
        // At 513 by 513 isSmall() says no, which sends the request down the fetch path. The
        // picture is then decoded at that size, not at the smaller one asked for.
        return requestImage(asset, QSize(kLocalThumbnailSide + 1, kLocalThumbnailSide + 1), highQuality,
                            std::move(handler));
    }
    return requestImage(asset, targetSize, highQuality, std::move(handler));
}

void PhotoImageManager::decodeInto(RequestId id, const PhotoAsset& asset, QSize target, bool degraded) {
    const auto found = m_pendingImages.find(id);
    if (found == m_pendingImages.end()) {
        return;
    }
    auto cancelled = found->second.cancelled;
    QPointer<PhotoImageManager> self(this);
    ThumbnailCache::shared().request(asset, target, [self, id, degraded, cancelled](const QImage& image) {
        // Nothing is lost by stopping here: cancelImageRequest() queues the cancelled answer
        // itself when it sets the flag.
        if (cancelled->load()) {
            return;
        }
        // The table and the QPointer are looked at only after this hop to the main thread.
        dispatch::mainAsync([self, id, degraded, image] {
            if (!self) {
                return;
            }
            PhotoRequestInfo info;
            info.degraded = degraded;
            if (image.isNull()) {
                info.error = QStringLiteral("the picture does not decode");
            }
            // A degraded answer leaves the entry in place for the full picture that follows; the
            // full one closes the request, also when it failed to decode.
            self->answerImage(id, image, info, !degraded);
        });
    });
}

void PhotoImageManager::answerImage(RequestId id, const QImage& image, const PhotoRequestInfo& info,
                                    bool final) {
    // The entry is looked up when the answer is delivered, not when it is queued. Of two final
    // answers under way, such as a picture and a cancel, the first one delivered erases the entry
    // and the second finds nothing.
    auto deliver = [this, id, image, info, final] {
        const auto found = m_pendingImages.find(id);
        if (found == m_pendingImages.end()) {
            return;
        }
        // A degraded picture that lost the race with the final one is not shown after it.
        ImageHandler handler = found->second.handler;
        // Erased before the handler runs, so a handler that cancels or makes a new request meets a
        // table already up to date. The handler was copied out above because this destroys the
        // stored one.
        if (final) {
            m_pendingImages.erase(found);
        }
        if (handler) {
            handler(image, info);
        }
    };
    // A degraded answer already on the main thread goes out at once, ahead of a final one queued
    // later. Final answers are queued even here, since requestLivePhoto() and cancelImageRequest()
    // give theirs inside the caller's own call.
    if (dispatch::isMainThread() && !final) {
        deliver();
        return;
    }
    dispatch::mainAsync(std::move(deliver), this);
}

PhotoImageManager::RequestId
PhotoImageManager::requestImageData(const PhotoAsset& asset, const Options& options, DataHandler handler) {
    return start(asset, options, std::move(handler), true);
}

namespace {

// Why a fetched file cannot be handed on as a video, if it cannot.
std::optional<PhotoRequestInfo> videoFailure(const PhotoAsset& asset, const PhotoRequestInfo& info) {
    if (asset.isVideo() && !info.cancelled && !info.inCloud && info.error.isEmpty()) {
        return std::nullopt;
    }
    // The copy keeps the cancelled and inCloud flags. For a picture the text is replaced, so "not
    // a video" wins over an error of the fetch.
    PhotoRequestInfo failure = info;
    if (!asset.isVideo()) {
        failure.error = QStringLiteral("not a video");
    }
    return failure;
}

} // namespace

PhotoImageManager::RequestId PhotoImageManager::requestAVAsset(const PhotoAsset& asset,
                                                               const Options& options, VideoHandler handler) {
    return start(
        asset, options,
        [asset, handler = std::move(handler)](const QByteArray&, const PhotoRequestInfo& info) {
            if (!handler) {
                return;
            }
            if (const auto failure = videoFailure(asset, info)) {
                handler(nullptr, *failure);
                return;
            }
            // Size and duration are those the asset carries; the file itself is not probed here.
            handler(std::make_shared<PhotoVideoAsset>(PhotoVideoAsset{
                        asset.filePath, QSize(asset.pixelWidth, asset.pixelHeight), asset.duration}),
                    info);
        },
        false);
}

PhotoImageManager::RequestId PhotoImageManager::start(const PhotoAsset& asset, const Options& options,
                                                      DataHandler handler, bool readData) {
    const RequestId id = m_nextId++;
    m_pending.emplace(id, Pending{asset, options, std::move(handler), 0, 0, readData});
    if (!asset.cloudOnly) {
        // Put off to a later turn, so the caller holds the id before an answer can come.
        dispatch::mainAsync([this, id] { step(id); }, this);
        return id;
    }
    // The simulated download goes by the file's length, measured off the window's thread.
    QPointer<PhotoImageManager> self(this);
    dispatch::globalAsync([self, id, path = asset.filePath] {
        const BoundedFileRead::StatusResult file = BoundedFileRead::status(path, true);
        // A file that gives no status counts as 0 bytes. step() then has nothing to download and
        // goes on to its later checks, which report the error.
        const qint64 total = file.ok() ? file.status.size : 0;
        dispatch::mainAsync([self, id, total] {
            if (!self) {
                return;
            }
            // The request may have been cancelled while the file was being measured.
            if (const auto found = self->m_pending.find(id); found != self->m_pending.end()) {
                found->second.total = total;
                self->step(id);
            }
        });
    });
    return id;
}

PhotoImageManager::RequestId PhotoImageManager::requestExportSession(const PhotoAsset& asset,
                                                                     const QString& presetName,
                                                                     const Options& options,
                                                                     ExportHandler handler) {
    // The session needs the whole file: fetch it first, then hand over a session on it.
    return start(
        asset, options,
        [asset, presetName, handler = std::move(handler)](const QByteArray&, const PhotoRequestInfo& info) {
            if (!handler) {
                return;
            }
            if (const auto failure = videoFailure(asset, info)) {
                handler(nullptr, *failure);
                return;
            }
            handler(std::make_shared<VideoExportSession>(asset.filePath, presetName), info);
        },
        false);
}

PhotoImageManager::RequestId PhotoImageManager::requestAsset(const QString& localIdentifier,
                                                             AssetHandler handler) {
    const RequestId id = m_nextId++;
    // finish() carries only bytes and info, so the asset travels beside it in this shared slot,
    // filled just before finish() is called.
    auto found = std::make_shared<std::optional<PhotoAsset>>(); // main thread only
    Pending pending;
    pending.readData = false;
    pending.handler = [found, handler = std::move(handler)](const QByteArray&, const PhotoRequestInfo& info) {
        if (handler) {
            // A cancelled answer passes through two queues, and the lookup may fill the slot
            // meanwhile; the check keeps that asset out of the answer.
            handler(info.cancelled ? std::nullopt : *found, info);
        }
    };
    // Entered in m_pending so that cancelImageRequest() and finish() work for it, though step() is
    // not run for this request.
    m_pending.emplace(id, std::move(pending));
    // The lookup asks the asset's file, which may lie on a mount that does not answer.
    QPointer<PhotoImageManager> self(this);
    dispatch::globalAsync([self, id, found, localIdentifier] {
        const std::optional<PhotoAsset> asset = PhotoLibrary::shared().fetchAsset(localIdentifier);
        PhotoRequestInfo info;
        if (!asset) {
            info.error = QStringLiteral("no asset %1, or its file does not answer").arg(localIdentifier);
        }
        dispatch::mainAsync([self, id, found, asset, info] {
            if (!self) {
                return;
            }
            *found = asset;
            self->finish(id, {}, info);
        });
    });
    return id;
}

void PhotoImageManager::cancelImageRequest(RequestId id) {
    const auto image = m_pendingImages.find(id);
    if (image != m_pendingImages.end()) {
        // Stops a decode callback that has yet to run; one already past its check is stopped by
        // the missing entry once the cancelled answer is delivered.
        image->second.cancelled->store(true);
        PhotoRequestInfo info;
        info.cancelled = true;
        answerImage(id, {}, info, true);
    }
    // Both tables draw ids from one counter, so an id is in one of them at most. An unknown or
    // already answered id falls out here with no effect.
    if (m_pending.count(id) == 0) {
        return;
    }
    PhotoRequestInfo info;
    info.cancelled = true;
    finish(id, {}, info);
}

void PhotoImageManager::reportProgress(const ProgressHandler& handler, double fraction) {
    if (handler) {
        m_reports->async([handler, fraction] { handler(fraction); });
    }
}

void PhotoImageManager::step(RequestId id) {
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;
    }
    Pending& pending = it->second;
    if (pending.asset.cloudOnly) {
        // Reported with inCloud alone and no error text: the request was refused a download, it
        // did not fail at one.
        if (!pending.options.networkAccessAllowed) {
            PhotoRequestInfo info;
            info.inCloud = true;
            finish(id, {}, info);
            return;
        }
        // A rate of zero or less means no simulated wait at all.
        if (pending.asset.downloadBytesPerSecond > 0 && pending.delivered < pending.total) {
            // For 2,000,000 bytes at 500,000 a second, a chunk is 200,000 bytes and takes 0.4
            // seconds, 4 seconds in all. A total of 1005 gives chunks of 100 and an eleventh step
            // for the last 5; a total of 5 gives chunks of 1, since 0 would never get on.
            const qint64 chunk = std::max<qint64>(1, pending.total / kDownloadSteps);
            const double seconds =
                static_cast<double>(chunk) / static_cast<double>(pending.asset.downloadBytesPerSecond);
            dispatch::mainAfter(
                seconds,
                [this, id, chunk] {
                    // Looked up afresh, because a cancel during the wait may have erased the
                    // entry.
                    auto found = m_pending.find(id);
                    if (found == m_pending.end()) {
                        return;
                    }
                    Pending& running = found->second;
                    running.delivered = std::min(running.total, running.delivered + chunk);
                    // A failing download breaks off at the half: of 1000 bytes in chunks of 100,
                    // the fifth chunk reaches 500 and fails, and the last progress reported is
                    // 0.4.
                    if (running.asset.downloadFails && running.delivered * 2 >= running.total) {
                        PhotoRequestInfo info;
                        info.inCloud = true;
                        info.error = QStringLiteral("network download failed");
                        // This erases the entry that `running` refers to, so nothing may use it
                        // afterwards.
                        finish(id, {}, info);
                        return;
                    }
                    reportProgress(running.options.progressHandler,
                                   static_cast<double>(running.delivered) /
                                       static_cast<double>(std::max<qint64>(1, running.total)));
                    step(id);
                },
                this);
            return;
        }
        // Reached only when there was no chunk to wait for, by a zero rate or an empty total;
        // otherwise the failure has already come at the half.
        if (pending.asset.downloadFails) {
            PhotoRequestInfo info;
            info.inCloud = true;
            info.error = QStringLiteral("network download failed");
            finish(id, {}, info);
            return;
        }
    }
    if (pending.readData) {
        // Read off the main thread: the file may be large or slow to answer.
        QPointer<PhotoImageManager> self(this);
        dispatch::globalAsync([self, id, path = pending.asset.filePath] {
            PhotoRequestInfo info;
            QByteArray data;
            try {
                // Running out of memory becomes an ordinary error answer, so the request still
                // ends through finish().
                data = readFile(path, &info.error);
            } catch (const std::bad_alloc&) {
                info.error = QStringLiteral("not enough memory to read %1").arg(QFileInfo(path).fileName());
            }
            dispatch::mainAsync([self, id, data, info] {
                if (self) {
                    self->finish(id, data, info);
                }
            });
        });
        return;
    }
    // Asked off the window's thread: the file may lie on a mount that does not answer.
    QPointer<PhotoImageManager> self(this);
    dispatch::globalAsync([self, id, path = pending.asset.filePath] {
        PhotoRequestInfo info;
        const BoundedFileRead::StatusResult file = BoundedFileRead::status(path, true);
        // A file that does not answer may come back, so it gets another text than one that cannot
        // be found or used.
        if (file.failure == BoundedFileRead::Failure::NoAnswer) {
            info.error = QStringLiteral("%1 does not answer").arg(QFileInfo(path).fileName());
        } else if (!file.ok()) {
            info.error = QStringLiteral("the asset's file is gone");
        }
        dispatch::mainAsync([self, id, info] {
            if (self) {
                self->finish(id, {}, info);
            }
        });
    });
}

void PhotoImageManager::finish(RequestId id, const QByteArray& data, const PhotoRequestInfo& info) {
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;
    }
    // The handler is moved out before the erase that destroys its entry. Whoever calls finish()
    // first for an id gets to answer; later calls return above.
    DataHandler handler = std::move(it->second.handler);
    m_pending.erase(it);
    if (!handler) {
        return;
    }
    // Behind every progress report already queued, then on the main thread.
    QPointer<PhotoImageManager> self(this);
    // Since the queue is serial, this job starts after the queued progress handlers have returned,
    // and only then posts the answer.
    m_reports->async([self, handler = std::move(handler), data, info] {
        dispatch::mainAsync([self, handler, data, info] {
            if (self) {
                handler(data, info);
            }
        });
    });
}
