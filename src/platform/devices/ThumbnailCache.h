#pragma once

#include "PhotoAsset.h"

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <mutex>

// Pictures of library assets decoded at about the size they are shown (JPEG decodes at a
// reduced scale; HEIC, GIF, PNG and video posters are scaled after decoding) on a pool of
// worker threads, and kept in a memory cache keyed by asset and size. A cached picture holds
// for the file as it was decoded (its length and time): a file written since, such as one that
// was still being copied, is decoded again. A file too large to read whole, a picture too large
// to decode, and a file that does not answer (its measure included) give a null picture, never a
// stuck worker.
class ThumbnailCache {
public:
    static ThumbnailCache& shared();

    // Decodes (or takes from the cache) on a worker thread and calls done there. A target of
    // an empty size means the full picture, which is not cached.
    void request(const PhotoAsset& asset, QSize target, std::function<void(const QImage& image)> done);
    // The cached picture of the asset at that size, as its file was when last decoded; null when
    // none. It asks the file nothing (a mount may have stopped answering), so the window's
    // thread may call it; request() checks the file before it hands a cached picture out.
    [[nodiscard]] QImage cached(const PhotoAsset& asset, QSize target) const;
    // The decode itself, on the calling thread: the picture covering target (aspect fill), never
    // larger than the original.
    [[nodiscard]] static QImage decode(const PhotoAsset& asset, QSize target);
    void clear();

private:
    ThumbnailCache();
    ~ThumbnailCache();
    struct Entry {
        QImage image;
        QString version; // the file's length and time when it was decoded
    };
    [[nodiscard]] static QString key(const QString& localIdentifier, QSize target);
    // The file's length and time, asked within the stall bound; empty when it does not answer
    // or is gone.
    [[nodiscard]] static QString versionOf(const PhotoAsset& asset);
    [[nodiscard]] QImage cachedAt(const PhotoAsset& asset, QSize target, const QString& version) const;
    // Drops the decodes not begun, waits for the rest, and takes no more.
    void stopDecoding();

    std::atomic<bool> m_stopped{false};
    QThreadPool m_pool;
    mutable std::mutex m_mutex;     // guards m_cache
    QCache<QString, Entry> m_cache; // cost in kilobytes
};
