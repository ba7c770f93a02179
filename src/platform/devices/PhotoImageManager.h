#pragma once

#include "PhotoAsset.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class VideoExportSession;
namespace dispatch {
class SerialQueue;
}

// What a request's answer says beyond its data.
struct PhotoRequestInfo {
    bool cancelled = false;
    bool inCloud = false; // the asset's data is in the cloud and the request could not fetch it
    bool degraded = false;
    QString error;
};

// A video asset handed to a player or an exporter: its file and what it holds.
struct PhotoVideoAsset {
    QString filePath;
    QSize size;
    double duration = 0;
};

// Requests for the data of photo-library assets, each with an id. Answers reach the caller on
// the main thread, never inside the call that asked; progress of a network fetch is reported
// on a worker thread, as the platform does, and always before the answer it leads to. A
// cloud-only asset is fetched only when the request allows network access, at the asset's
// simulated rate (on the foundation clock); its small thumbnails are on the device all along.
class PhotoImageManager : public QObject {
public:
    using RequestId = int;
    using ProgressHandler = std::function<void(double fraction)>;
    using DataHandler = std::function<void(const QByteArray& data, const PhotoRequestInfo& info)>;
    using ImageHandler = std::function<void(const QImage& image, const PhotoRequestInfo& info)>;
    using VideoHandler =
        std::function<void(const std::shared_ptr<PhotoVideoAsset>& video, const PhotoRequestInfo& info)>;
    using ExportHandler =
        std::function<void(const std::shared_ptr<VideoExportSession>& session, const PhotoRequestInfo& info)>;
    using AssetHandler =
        std::function<void(const std::optional<PhotoAsset>& asset, const PhotoRequestInfo& info)>;

    enum class DeliveryMode { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
    enum class ResizeMode { None = 0, Fast = 1, Exact = 2 };

    struct Options {
        bool networkAccessAllowed = false;
        ProgressHandler progressHandler; // called on a worker thread
        DeliveryMode deliveryMode = DeliveryMode::Opportunistic;
        ResizeMode resizeMode = ResizeMode::Fast;
    };

    // The target size that asks for the whole picture.
    static constexpr QSize kMaximumSize{-1, -1};
    // Pictures at most this big are on the device even for cloud-only assets.
    static constexpr int kLocalThumbnailSide = 512;

    static PhotoImageManager& shared();

    // The picture covering the target size (in pixels). Opportunistic delivery may answer
    // twice: a degraded picture first, then the final one; high quality answers once.
    RequestId requestImage(const PhotoAsset& asset, QSize targetSize, const Options& options,
                           ImageHandler handler);
    // The still of a Live Photo (the picture with the live subtype) at the target size; an
    // error for any other asset.
    RequestId requestLivePhoto(const PhotoAsset& asset, QSize targetSize, const Options& options,
                               ImageHandler handler);
    // The file's bytes as stored (a HEIC stays HEIC); no data and an error saying so for a file
    // larger than ImageDataType::kMaxPictureFileBytes, which is never read whole.
    RequestId requestImageData(const PhotoAsset& asset, const Options& options, DataHandler handler);
    // A video to play; none for a picture.
    RequestId requestAVAsset(const PhotoAsset& asset, const Options& options, VideoHandler handler);
    // An export session (not started) for a video asset; none for a picture, or for a cloud-only
    // video when the request may not fetch it.
    RequestId requestExportSession(const PhotoAsset& asset, const QString& presetName, const Options& options,
                                   ExportHandler handler);
    // The library's asset of that identifier, looked up (and its file asked) off the window's
    // thread: none when the library does not have it, its file is gone or does not answer.
    RequestId requestAsset(const QString& localIdentifier, AssetHandler handler);
    // The handler is then called once with info.cancelled set (image requests: not at all
    // after their final answer).
    void cancelImageRequest(RequestId id);

private:
    PhotoImageManager();
    ~PhotoImageManager() override;

    struct Pending {
        PhotoAsset asset;
        Options options;
        DataHandler handler;
        qint64 delivered = 0;
        qint64 total = 0;
        bool readData = true; // an export needs the file in place, not its bytes
    };
    struct PendingImage {
        ImageHandler handler;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    RequestId start(const PhotoAsset& asset, const Options& options, DataHandler handler, bool readData);
    void decodeInto(RequestId id, const PhotoAsset& asset, QSize target, bool degraded);
    void answerImage(RequestId id, const QImage& image, const PhotoRequestInfo& info, bool final);

    void step(RequestId id);
    void finish(RequestId id, const QByteArray& data, const PhotoRequestInfo& info);
    void reportProgress(const ProgressHandler& handler, double fraction);

    RequestId m_nextId = 1;
    std::map<RequestId, Pending> m_pending;            // main thread only
    std::map<RequestId, PendingImage> m_pendingImages; // main thread only
    // Progress reports and the answers that follow them leave through this one queue, in order.
    std::unique_ptr<dispatch::SerialQueue> m_reports;
};
