/*
 * Turns a picked video, picture or document into a local file that a message can send, and reports
 * once through the completion. prepare() sends a document straight to its copy; for the rest it
 * looks the asset up and then exports the video or compresses the picture. The slow steps answer
 * asynchronously, and each answer carries the generation it was started with: it is dropped when
 * cancel() or a newer prepare() has moved m_generation on. Successful and failed paths meet in
 * finish(), which clears the state before it calls the completion. One object handles one message
 * at a time.
 */
#include "WQSendFilePreparer.h"

#include "WQDocumentCopy.h"
#include "WQMessageUtility.h"

#include "Dispatch.h"
#include "ImageDataType.h"
#include "Log.h"
#include "MediaProbe.h"
#include "Paths.h"
#include "PhotoImageManager.h"
#include "PhotoLibrary.h"
#include "RVFileManagerHelper.h"
#include "RVImageHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "VideoExportSession.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

constexpr qsizetype kThumbnailThreshold = 153'600; // 150 KiB
// The same limit as kThumbnailThreshold in the unit rv_compressImage is given; change the two
// together.
constexpr int kPictureLimitKiB = 150;
constexpr double kHeicJpegQuality = 0.83;

} // namespace

bool WQSendFilePreparer::assetExists(const QString& localIdentifier) {
    return !localIdentifier.isEmpty() && PhotoLibrary::shared().mayHaveAsset(localIdentifier);
}

// Pictures up to and including 153,600 bytes get no thumbnail and, unless original, the gentler
// small-picture compression. Larger ones get a thumbnail and, unless original, a body made with
// the same limit.
WQSendFilePreparer::PictureFiles WQSendFilePreparer::pictureFiles(const QByteArray& data, bool isOriginal) {
    PictureFiles files;
    const QImage image = ImageDataType::decode(data);
    if (data.size() > kThumbnailThreshold) {
        files.thumbnail = RVImageHelper::rv_compressImage(image, kPictureLimitKiB);
    }
    if (isOriginal) {
        // An original is sent byte for byte, even when it could not be decoded here.
        files.body = data;
    } else if (image.isNull()) {
        // Without a decoded image there is nothing to compress; the empty body makes
        // preparePicture fail the message.
        files.body = QByteArray();
    } else if (data.size() <= kThumbnailThreshold) {
        files.body =
            RVImageHelper::rv_compressSmallImage(image, data, RVImageHelper::smallPictureLimit(data.size()));
    } else {
        files.body = RVImageHelper::rv_compressImage(image, kPictureLimitKiB);
    }
    // Checked on the finished body, so it also covers an original: a HEIC picture leaves as JPEG
    // even when the original was asked for.
    if (!files.body.isEmpty() && ImageDataType::contentType(files.body) == QLatin1String("HEIC")) {
        files.body = ImageDataType::jpegData(image, kHeicJpegQuality);
    }
    return files;
}

// A document has both paths from the start: localIdentifier is the source and filepath() the
// target of the copy. A library item has no filepath until it is prepared.
bool WQSendFilePreparer::isPickedDocument(const RVMessageItem& message) {
    return message.msgType == RVMessageKind::File && !message.localIdentifier.isEmpty() &&
           !message.filepath().isEmpty();
}

bool WQSendFilePreparer::needsPreparing(const RVMessageItem& message) {
    // The empty filepath alone would miss documents, whose target path is already set before
    // anything has been copied.
    return isPickedDocument(message) || (message.filepath().isEmpty() && !message.localIdentifier.isEmpty());
}

void WQSendFilePreparer::prepare(const std::shared_ptr<RVMessageItem>& message, Completion completion,
                                 Progress progress) {
    // Ends an earlier preparation without calling its completion. It must come before the new
    // callbacks are stored, because cancel() clears them.
    cancel();
    const quint64 generation = ++m_generation;
    m_completion = std::move(completion);
    m_progress = std::move(progress);
    if (message && isPickedDocument(*message)) {
        prepareDocument(message, generation);
        return;
    }
    const QString localIdentifier = message ? message->localIdentifier : QString();
    // Looked up once, off the window's thread: the picture may leave the library between two
    // lookups, and its file may lie on a mount that does not answer.
    QPointer<QObject> self(this);
    // m_requestId holds the request of the current stage, first this lookup and then the export
    // session or the image data, so that cancel() reaches whichever is running. 0 means none.
    m_requestId = PhotoImageManager::shared().requestAsset(
        localIdentifier, [this, self, message, generation](const std::optional<PhotoAsset>& asset,
                                                           const PhotoRequestInfo& info) {
            // self is tested first: the object may be gone when the answer comes, and m_generation
            // could not be read then.
            if (!self || generation != m_generation || info.cancelled) {
                return;
            }
            m_requestId = 0;
            if (!asset) {
                logWarning(QStringLiteral("picked asset of %1: %2")
                               .arg(message ? message->guid : QString(), info.error));
                finish(generation, false);
            } else if (message->msgType == RVMessageKind::ShortVideo) {
                prepareVideo(message, *asset, generation);
            } else {
                preparePicture(message, *asset, generation);
            }
        });
}

void WQSendFilePreparer::cancel() {
    // Moving the generation on is what silences answers already queued and work that has no stop
    // of its own, such as a picture being compressed. The steps below only end the work early.
    ++m_generation;
    m_completion = nullptr;
    m_progress = nullptr;
    // The copy runs on another thread and shares this flag, so it can still read it after the
    // member is reset.
    if (m_copyStop) {
        *m_copyStop = true;
        m_copyStop.reset();
    }
    if (m_requestId != 0) {
        PhotoImageManager::shared().cancelImageRequest(m_requestId);
        m_requestId = 0;
    }
    if (m_session) {
        m_session->cancelExport();
        m_session.reset();
    }
}

void WQSendFilePreparer::finish(quint64 generation, bool ok, bool madeCopy) {
    // finish() does not move the generation on, so the empty completion is what turns a second
    // call for the same preparation away.
    if (generation != m_generation || !m_completion) {
        return;
    }
    m_requestId = 0;
    m_session.reset();
    m_copyStop.reset();
    m_progress = nullptr;
    // The completion is moved out and the members are cleared before it runs, because it may call
    // prepare() again on this object; clearing afterwards would wipe the new preparation.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    completion(ok, madeCopy);
}

void WQSendFilePreparer::prepareDocument(const std::shared_ptr<RVMessageItem>& message, quint64 generation) {
    // The flag is shared by this object, the copy and its final answer, so it outlives whichever
    // of them ends first.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_copyStop = stop;
    // The paths are copied out here, so the worker thread does not touch the message.
    const QString source = message->localIdentifier;
    const QString target = message->filepath();
    QPointer<QObject> self(this);
    dispatch::globalAsync([this, self, generation, stop, source, target] {
        // One report a percent: a slow mount moves the bar, a fast disk does not flood the window.
        auto shown = std::make_shared<int>(-1);
        const auto outcome =
            WQDocumentCopy::run(source, target, stop, [this, self, generation, shown](double fraction) {
                // Starting from -1, the first report passes even at 0 %. After that 0.121 and
                // 0.128 both give 12, and only the first of them is sent on. The counter is shared
                // so that copies of this callback see the same value.
                const int percent = int(fraction * 100);
                if (percent == *shown) {
                    return;
                }
                *shown = percent;
                dispatch::mainAsync([this, self, generation, fraction] {
                    if (self && generation == m_generation && m_progress) {
                        m_progress(fraction);
                    }
                });
            });
        dispatch::mainAsync([this, self, generation, stop, outcome, target] {
            const bool copied = outcome == WQDocumentCopy::Outcome::Copied;
            if (!self || generation != m_generation || *stop) {
                // Stopped while its last piece was written: the copy is nobody's.
                if (copied) {
                    // Only a file that this run copied is deleted; for AlreadyThere and Linked the
                    // target is left alone.
                    WQDocumentCopy::discard(target);
                }
                return;
            }
            // A target that was already there or has been linked serves as well as a fresh copy,
            // but only Copied is passed on as madeCopy, since that tells the send line which file
            // it may remove.
            const bool ok = copied || outcome == WQDocumentCopy::Outcome::AlreadyThere ||
                            outcome == WQDocumentCopy::Outcome::Linked;
            finish(generation, ok, copied);
        });
    });
}

void WQSendFilePreparer::prepareVideo(const std::shared_ptr<RVMessageItem>& message, const PhotoAsset& asset,
                                      quint64 generation) {
    // The name becomes a path in the video folder: without a usable one, make one up rather than
    // point the export (and its clean-up) at the folder itself.
    QString name = Paths::safeFileName(message->filename);
    if (name.isEmpty()) {
        // The sample lends only its extension and some hash input: the name becomes up to twelve
        // hash characters followed by ".mp4". It is stored in the message too, so that message and
        // file agree.
        name = WQMessageUtility::createHashName(QStringLiteral("VIDEO_0001.mp4"));
        message->filename = name;
    }
    const QString output = RVFileManagerHelper::videoDirectoryPathOfCurrentUser() + QLatin1Char('/') + name;
    QPointer<QObject> self(this);
    m_requestId = PhotoImageManager::shared().requestExportSession(
        asset, VideoExportSession::kPreset960x540, {},
        [this, self, message, generation, output](const std::shared_ptr<VideoExportSession>& session,
                                                  const PhotoRequestInfo&) {
            if (!self || generation != m_generation) {
                return;
            }
            m_requestId = 0;
            if (!session) {
                finish(generation, false);
                return;
            }
            // Kept so that cancel() can stop the export while it runs.
            m_session = session;
            // Clears an earlier file of the same name, so that it cannot be mistaken for the
            // result of this export.
            QFile::remove(output);
            session->setOutputPath(output);
            session->setOutputFileType(VideoExportSession::kFileTypeMPEG4);
            session->setShouldOptimizeForNetworkUse(true);
            session->exportAsynchronously([this, self, message, generation, session, output] {
                if (!self || generation != m_generation) {
                    return;
                }
                const bool completed = session->status() == VideoExportSession::Status::Completed;
                // The message is changed only after a completed export. After a failure its
                // filepath stays empty, so needsPreparing still holds and the video can be
                // prepared again.
                if (completed) {
                    message->filesize = QFileInfo(output).size();
                    // When the probe cannot read the file, the message keeps the duration it had.
                    if (const auto info = MediaProbe::videoInfo(output)) {
                        message->duration = info->seconds;
                    }
                    message->setFilepath(output);
                    RVMessageDBHelper::updateMessageFilepath(*message);
                }
                finish(generation, completed);
            });
        });
}

void WQSendFilePreparer::preparePicture(const std::shared_ptr<RVMessageItem>& message,
                                        const PhotoAsset& asset, quint64 generation) {
    QPointer<QObject> self(this);
    m_requestId = PhotoImageManager::shared().requestImageData(
        asset, {}, [this, self, message, generation](const QByteArray& data, const PhotoRequestInfo& info) {
            if (!self || generation != m_generation) {
                return;
            }
            m_requestId = 0;
            // Data that still lies in the cloud counts as a failure here, like an error or an
            // empty answer; no download is waited for.
            if (data.isEmpty() || info.cancelled || info.inCloud || !info.error.isEmpty()) {
                finish(generation, false);
                return;
            }
            // Read before the work moves to the other thread. The message travels along only to
            // stay alive, and is written to back on the main thread.
            const bool isOriginal = message->isOriginal;
            const QString name = message->filename;
            dispatch::globalAsync([this, self, message, generation, data, isOriginal, name] {
                const PictureFiles files = pictureFiles(data, isOriginal);
                dispatch::mainAsync([this, self, message, generation, files, name] {
                    if (!self || generation != m_generation) {
                        return;
                    }
                    // An empty picture is a failed message, never one sent without its file.
                    if (files.body.isEmpty()) {
                        logWarning(QStringLiteral("picture of %1 gives no data").arg(message->guid));
                        finish(generation, false);
                        return;
                    }
                    // The message names and measures the file it sends, not the library's picture.
                    const QString extension = ImageDataType::fileExtension(files.body, name);
                    // A HEIC picture sent as JPEG must not keep its old ending: with the extension
                    // "jpg", "a.b.heic" becomes "a.b.jpg", as completeBaseName cuts only at the
                    // last dot. "IMG_1.JPG" stays as it is, since the suffix is compared in lower
                    // case.
                    if (!extension.isEmpty() && QFileInfo(name).suffix().toLower() != extension) {
                        message->filename = QFileInfo(name).completeBaseName() + QLatin1Char('.') + extension;
                    }
                    // Measured on the body, which may be smaller than the library's picture. If no
                    // size can be read, the message keeps its old one.
                    if (const QSize size = ImageDataType::uprightSize(files.body); size.isValid()) {
                        message->width = size.width();
                        message->height = size.height();
                    }
                    // The name has to be final by now, because the picture and its thumbnail are
                    // stored under the same name in two folders, and
                    // readLocalImageCacheWithFilename finds them by it.
                    const QString path = WQMessageUtility::saveImageData(files.body, message->filename);
                    // A path alone does not prove that the picture was written, so the file itself
                    // is looked for before the message points to it.
                    if (path.isEmpty() || !QFileInfo::exists(path)) {
                        finish(generation, false);
                        return;
                    }
                    // The thumbnail does not decide whether the message goes: without one,
                    // readLocalImageCacheWithFilename falls back to the full picture.
                    if (!files.thumbnail.isEmpty()) {
                        WQMessageUtility::saveSmallImageData(files.thumbnail, message->filename);
                    }
                    message->filesize = files.body.size();
                    message->setFilepath(path);
                    // Size, name and path are set before this call so that the stored row matches
                    // the file, and finish() comes last because the completion may use the message
                    // at once.
                    RVMessageDBHelper::updateMessageFilepath(*message);
                    finish(generation, true);
                });
            });
        });
}
