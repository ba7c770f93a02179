#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

enum class ImageCacheType { None, Disk, Memory };

// Loads network images and keeps them in a memory cache and a disk cache keyed by URL (under
// Library/Caches). Requests for one URL share one download; every answer arrives on the main
// thread, after the call that asked has returned.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Token = quint64;
    using Progress = std::function<void(qint64 received, qint64 expected)>;
    // image is null and error set on failure; data is the encoded file (GIF frames live there).
    using Completion = std::function<void(const QImage& image, const QByteArray& data, const QString& error,
                                          ImageCacheType cacheType)>;

    static ImageLoader& shared();
    explicit ImageLoader(const QString& diskCacheDir = {}, QObject* parent = nullptr);
    ~ImageLoader() override;

    // With a context, the answer is dropped once the context is gone.
    Token loadImage(const QUrl& url, Progress progress, Completion completion,
                    const QObject* context = nullptr);
    void cancel(Token token);

    [[nodiscard]] QImage imageFromMemoryCache(const QUrl& url) const;
    // Synchronous probe: true when the URL's file is in the disk cache.
    [[nodiscard]] bool diskImageExistsForURL(const QUrl& url) const;
    [[nodiscard]] QString cachePathForURL(const QUrl& url) const;
    [[nodiscard]] QByteArray diskDataForURL(const QUrl& url) const;
    void storeImageData(const QByteArray& data, const QUrl& url);
    void removeImageForURL(const QUrl& url);
    void clearMemory();
    void clearDisk();
    [[nodiscard]] QString diskCacheDirectory() const;

    // Drops the shared instance's caches and starts over (tests give each case its own home).
    static void resetShared();

private:
    struct Request;
    struct Fetch;

    // Answers one request on a later turn of the main loop, unless it is cancelled first.
    void answerSoon(Token token, const QImage& image, const QString& error, ImageCacheType type);
    void startFetch(const QUrl& url);
    void readFromDisk(const QUrl& url);
    void download(const QUrl& url);
    void finishFetch(const QString& key, const QImage& image, const QByteArray& data, const QString& error,
                     ImageCacheType type);
    void storeInMemory(const QString& key, const QImage& image);

    QString m_diskCacheDir;
    QNetworkAccessManager* m_network = nullptr;
    QCache<QString, QImage> m_memory;
    QHash<Token, std::shared_ptr<Request>> m_requests;
    QHash<QString, std::shared_ptr<Fetch>> m_fetches;
    Token m_nextToken = 1;
};
