#pragma once

#include "PhotoAsset.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class VideoExportSession;

// What a request's answer says beyond its data.
struct PhotoRequestInfo {
    bool cancelled = false;
    bool inCloud = false; // the asset's data is in the cloud and the request could not fetch it
    bool degraded = false;
    QString error;
};

// Requests for the data of photo-library assets, each with an id. Answers (and progress) reach
// the caller on the main thread, never inside the call that asked. A cloud-only asset is
// fetched only when the request allows network access, at the asset's simulated rate.
class PhotoImageManager : public QObject {
public:
    using RequestId = int;
    using ProgressHandler = std::function<void(double fraction)>;
    using DataHandler = std::function<void(const QByteArray& data, const PhotoRequestInfo& info)>;
    using ExportHandler =
        std::function<void(const std::shared_ptr<VideoExportSession>& session, const PhotoRequestInfo& info)>;

    struct Options {
        bool networkAccessAllowed = false;
        ProgressHandler progressHandler;
    };

    static PhotoImageManager& shared();

    // The file's bytes as stored (a HEIC stays HEIC).
    RequestId requestImageData(const PhotoAsset& asset, const Options& options, DataHandler handler);
    // An export session (not started) for a video asset; none for a picture, or for a cloud-only
    // video when the request may not fetch it.
    RequestId requestExportSession(const PhotoAsset& asset, const QString& presetName, const Options& options,
                                   ExportHandler handler);
    // The handler is then called once with info.cancelled set.
    void cancelImageRequest(RequestId id);

private:
    struct Pending {
        PhotoAsset asset;
        Options options;
        DataHandler handler;
        qint64 delivered = 0;
        qint64 total = 0;
        bool readData = true; // an export needs the file in place, not its bytes
    };

    RequestId start(const PhotoAsset& asset, const Options& options, DataHandler handler, bool readData);

    void step(RequestId id);
    void finish(RequestId id, const QByteArray& data, const PhotoRequestInfo& info);

    RequestId m_nextId = 1;
    std::map<RequestId, Pending> m_pending; // main thread only
};
