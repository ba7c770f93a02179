#include "ThumbnailCache.h"

#include "BoundedFileRead.h"
#include "ImageDataType.h"
#include "Log.h"
#include "MediaProbe.h"
#include "MemoryRelease.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// A few screens of the picker's grid at the size its cells show, without holding on to originals.
constexpr int kCacheKilobytes = 16 * 1024;
constexpr double kPosterSeconds = 0.1;
// A poster frame comes from a stream whose pictures are at most this big.
constexpr qint64 kMaxPosterPixels = 8192LL * 8192;
// How long a video may take to give its poster before its file counts as not answering.
constexpr double kPosterDeadlineSeconds = 15.0;

// A picture file too large to read, unreadable, or not answering gives no picture: its cell
// keeps its placeholder.
QImage decodePicture(const QString& path, QSize target) {
    const BoundedFileRead::Result file = BoundedFileRead::whole(path, ImageDataType::kMaxPictureFileBytes);
    return file.ok() ? ImageDataType::decode(file.data, target) : QImage();
}

QImage posterOf(const QString& path, QSize target) {
    const auto frame = BoundedFileRead::within<QImage>(path, kPosterDeadlineSeconds, [path] {
        return MediaProbe::posterFrame(path, kPosterSeconds, kMaxPosterPixels);
    });
    return frame ? ImageDataType::covering(*frame, target) : QImage();
}

} // namespace

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache cache;
    return cache;
}

ThumbnailCache::ThumbnailCache() : m_cache(kCacheKilobytes) {
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    // A decode needs Qt's image plugins, which go with the application's teardown: at exit the
    // decoding ends while the application is whole, not when this static goes.
    qAddPostRoutine([] { shared().stopDecoding(); });
}

// Decodes still running at exit write into the cache, which as the last member goes first.
ThumbnailCache::~ThumbnailCache() {
    stopDecoding();
}

void ThumbnailCache::stopDecoding() {
    m_stopped = true;
    m_pool.clear();
    m_pool.waitForDone();
}

QString ThumbnailCache::key(const QString& localIdentifier, QSize target) {
    return QStringLiteral("%1@%2x%3").arg(localIdentifier).arg(target.width()).arg(target.height());
}

QImage ThumbnailCache::decode(const PhotoAsset& asset, QSize target) {
    // Nothing a file does may end the worker (and the program with it): a failed allocation is a
    // picture that does not decode.
    try {
        return asset.isVideo() ? posterOf(asset.filePath, target) : decodePicture(asset.filePath, target);
    } catch (const std::exception& error) {
        logWarning(QStringLiteral("thumbnail: %1").arg(QString::fromLocal8Bit(error.what())));
        return {};
    }
}

QString ThumbnailCache::versionOf(const PhotoAsset& asset) {
    const BoundedFileRead::StatusResult file = BoundedFileRead::status(asset.filePath, true);
    if (!file.ok()) {
        return {};
    }
    return QStringLiteral("%1:%2").arg(file.status.size).arg(file.status.modified.toMSecsSinceEpoch());
}

QImage ThumbnailCache::cached(const PhotoAsset& asset, QSize target) const {
    std::lock_guard lock(m_mutex);
    const Entry* entry = m_cache.object(key(asset.localIdentifier, target));
    return entry ? entry->image : QImage();
}

QImage ThumbnailCache::cachedAt(const PhotoAsset& asset, QSize target, const QString& version) const {
    std::lock_guard lock(m_mutex);
    const Entry* entry = m_cache.object(key(asset.localIdentifier, target));
    return entry && entry->version == version ? entry->image : QImage();
}

void ThumbnailCache::request(const PhotoAsset& asset, QSize target, std::function<void(const QImage&)> done) {
    if (m_stopped) {
        return; // the application is ending: no one is left to show the picture
    }
    m_pool.start([this, asset, target, done = std::move(done)] {
        const bool cacheable = target.isValid();
        // Taken before the decode: a file that changes meanwhile is decoded again next time.
        const QString version = cacheable ? versionOf(asset) : QString();
        if (cacheable && version.isEmpty()) {
            done({}); // gone, or not answering: its cell keeps its placeholder
            return;
        }
        if (cacheable) {
            const QImage hit = cachedAt(asset, target, version);
            if (!hit.isNull()) {
                done(hit);
                return;
            }
        }
        const QImage image = decode(asset, target);
        if (cacheable && !image.isNull()) {
            std::lock_guard lock(m_mutex);
            m_cache.insert(key(asset.localIdentifier, target), new Entry{image, version},
                           std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
        done(image);
    });
}

void ThumbnailCache::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_cache.clear();
    }
    memory_release::returnFreedMemorySoon();
}
