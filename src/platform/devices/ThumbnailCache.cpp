#include "ThumbnailCache.h"

#include "ImageDataType.h"
#include "MediaProbe.h"
#include "MemoryRelease.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// A few screens of the picker's grid at the size its cells show, without holding on to originals.
constexpr int kCacheKilobytes = 16 * 1024;
constexpr double kPosterSeconds = 0.1;

QImage covering(const QImage& image, QSize target) {
    if (image.isNull() || !target.isValid() ||
        (image.width() <= target.width() && image.height() <= target.height())) {
        return image;
    }
    const QSize fitted = image.size().scaled(target, Qt::KeepAspectRatioByExpanding);
    if (fitted.width() >= image.width() || fitted.height() >= image.height()) {
        return image;
    }
    return image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage decodePicture(const QString& path, QSize target) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize raw = reader.size();
    if (raw.isValid() && target.isValid()) {
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        QSize wanted = turned ? target.transposed() : target;
        const QSize scaled = raw.scaled(wanted, Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < raw.width() && scaled.height() < raw.height()) {
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            image = ImageDataType::decode(file.readAll()); // HEIC
        }
    }
    return covering(image, target);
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
    if (asset.isVideo()) {
        return covering(MediaProbe::posterFrame(asset.filePath, kPosterSeconds), target);
    }
    return decodePicture(asset.filePath, target);
}

QString ThumbnailCache::versionOf(const PhotoAsset& asset) {
    const QFileInfo file(asset.filePath);
    return QStringLiteral("%1:%2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
}

QImage ThumbnailCache::cached(const PhotoAsset& asset, QSize target) const {
    const QString version = versionOf(asset);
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
        if (cacheable) {
            const QImage hit = cached(asset, target);
            if (!hit.isNull()) {
                done(hit);
                return;
            }
        }
        // Taken before the decode: a file that changes meanwhile is decoded again next time.
        const QString version = cacheable ? versionOf(asset) : QString();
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
