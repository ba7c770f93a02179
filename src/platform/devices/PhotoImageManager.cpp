#include "PhotoImageManager.h"

#include "Dispatch.h"
#include "VideoExportSession.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Progress is reported in ten steps of the simulated download.
constexpr int kDownloadSteps = 10;

QByteArray readFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName());
        return {};
    }
    return file.readAll();
}

} // namespace

PhotoImageManager& PhotoImageManager::shared() {
    static PhotoImageManager* manager = new PhotoImageManager();
    return *manager;
}

PhotoImageManager::RequestId
PhotoImageManager::requestImageData(const PhotoAsset& asset, const Options& options, DataHandler handler) {
    return start(asset, options, std::move(handler), true);
}

PhotoImageManager::RequestId PhotoImageManager::start(const PhotoAsset& asset, const Options& options,
                                                      DataHandler handler, bool readData) {
    const RequestId id = m_nextId++;
    Pending pending{asset, options, std::move(handler), 0, QFileInfo(asset.filePath).size(), readData};
    m_pending.emplace(id, std::move(pending));
    dispatch::mainAsync([this, id] { step(id); }, this);
    return id;
}

PhotoImageManager::RequestId PhotoImageManager::requestExportSession(const PhotoAsset& asset,
                                                                     const QString& presetName,
                                                                     const Options& options,
                                                                     ExportHandler handler) {
    // The session needs the whole file: fetch it as data first, then hand over a session on it.
    return start(
        asset, options,
        [asset, presetName, handler = std::move(handler)](const QByteArray&, const PhotoRequestInfo& info) {
            if (!handler) {
                return;
            }
            if (!asset.isVideo() || info.cancelled || info.inCloud || !info.error.isEmpty()) {
                PhotoRequestInfo failure = info;
                if (!asset.isVideo()) {
                    failure.error = QStringLiteral("not a video");
                }
                handler(nullptr, failure);
                return;
            }
            handler(std::make_shared<VideoExportSession>(asset.filePath, presetName), info);
        },
        false);
}

void PhotoImageManager::cancelImageRequest(RequestId id) {
    if (m_pending.count(id) == 0) {
        return;
    }
    PhotoRequestInfo info;
    info.cancelled = true;
    finish(id, {}, info);
}

void PhotoImageManager::step(RequestId id) {
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;
    }
    Pending& pending = it->second;
    if (pending.asset.cloudOnly) {
        if (!pending.options.networkAccessAllowed) {
            PhotoRequestInfo info;
            info.inCloud = true;
            finish(id, {}, info);
            return;
        }
        if (pending.asset.downloadBytesPerSecond > 0 && pending.delivered < pending.total) {
            const qint64 chunk = std::max<qint64>(1, pending.total / kDownloadSteps);
            const double seconds =
                static_cast<double>(chunk) / static_cast<double>(pending.asset.downloadBytesPerSecond);
            dispatch::mainAfter(
                seconds,
                [this, id, chunk] {
                    auto found = m_pending.find(id);
                    if (found == m_pending.end()) {
                        return;
                    }
                    Pending& running = found->second;
                    running.delivered = std::min(running.total, running.delivered + chunk);
                    if (running.asset.downloadFails && running.delivered * 2 >= running.total) {
                        PhotoRequestInfo info;
                        info.inCloud = true;
                        info.error = QStringLiteral("network download failed");
                        finish(id, {}, info);
                        return;
                    }
                    if (running.options.progressHandler) {
                        running.options.progressHandler(
                            static_cast<double>(running.delivered) /
                            static_cast<double>(std::max<qint64>(1, running.total)));
                    }
                    step(id);
                },
                this);
            return;
        }
        if (pending.asset.downloadFails) {
            PhotoRequestInfo info;
            info.inCloud = true;
            info.error = QStringLiteral("network download failed");
            finish(id, {}, info);
            return;
        }
    }
    PhotoRequestInfo info;
    QByteArray data;
    if (pending.readData) {
        data = readFile(pending.asset.filePath, &info.error);
    } else if (!QFileInfo::exists(pending.asset.filePath)) {
        info.error = QStringLiteral("the asset's file is gone");
    }
    finish(id, data, info);
}

void PhotoImageManager::finish(RequestId id, const QByteArray& data, const PhotoRequestInfo& info) {
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;
    }
    DataHandler handler = std::move(it->second.handler);
    m_pending.erase(it);
    if (handler) {
        handler(data, info);
    }
}
