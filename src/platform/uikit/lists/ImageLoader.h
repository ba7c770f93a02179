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

// How big a picture may be, by what it is: a file or a reply past its kind's bytes, or a picture
// whose pixels would pass its kind's decoding budget, is refused rather than read.
enum class ImageKind {
    Icon,     // avatars, notice icons
    Picture,  // cards, banners, goods, share cards, bubbles
    Original, // a whole picture opened on its own, animated pictures
};

// Loads network images and keeps them in a memory cache and a disk cache keyed by URL (under
// Library/Caches, within kDiskCacheBytes: the files read or stored longest ago go first). Requests for one
// URL share one download; every answer arrives on the main thread, after the call that asked has returned. A
// URL is loaded only when it is http(s): the app's own files come through loadFileImage.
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
                    const QObject* context = nullptr, ImageKind kind = ImageKind::Picture);
    // A picture file of the app's own (a saved copy, a sticker): regular files only, bounded.
    Token loadFileImage(const QString& path, Completion completion, const QObject* context = nullptr,
                        ImageKind kind = ImageKind::Picture);
    void cancel(Token token);

    [[nodiscard]] QImage imageFromMemoryCache(const QUrl& url) const;
    // The same for a picture file of the app's own, as loadFileImage keeps it.
    [[nodiscard]] QImage fileImageFromMemoryCache(const QString& path) const;
    // Synchronous probe: true when the URL's file is in the disk cache.
    [[nodiscard]] bool diskImageExistsForURL(const QUrl& url) const;
    [[nodiscard]] QString cachePathForURL(const QUrl& url) const;
    [[nodiscard]] QByteArray diskDataForURL(const QUrl& url) const;
    void storeImageData(const QByteArray& data, const QUrl& url);
    // The disk cache is trimmed to this after each store: some thousands of pictures as the
    // chat and the feeds show them, a small share of a phone's disk.
    static constexpr qint64 kDiskCacheBytes = 256LL * 1024 * 1024;
    void setDiskByteLimit(qint64 bytes) { m_diskByteLimit = bytes; }
    // Trims the disk cache to its bound away from the main thread: once for the calls of one
    // turn of the main loop. For a file put into the cache by another hand (a bounded download).
    void trimDiskSoon();
    void removeImageForURL(const QUrl& url);
    void clearMemory();
    void clearDisk();
    [[nodiscard]] QString diskCacheDirectory() const;

    [[nodiscard]] static qint64 byteLimit(ImageKind kind);
    [[nodiscard]] static int decodeLimitMegabytes(ImageKind kind);
    // Decodes within the kind's allocation budget; a null image when the picture would pass it.
    [[nodiscard]] static QImage decode(const QByteArray& data, ImageKind kind);
    // Whether the picture's header states more pixels than the kind's budget lets decode.
    [[nodiscard]] static bool exceedsDecodeBudget(const QByteArray& data, ImageKind kind);
    // Why a picture is not shown: past its kind's bytes or pixels, or not a picture it can read.
    inline static const QString kTooLargeText = QStringLiteral("图片过大");
    inline static const QString kUnreadableText = QStringLiteral("图片无法读取");
    // A body that sends nothing for this long is given up.
    void setStallTimeout(double seconds) { m_stallSeconds = seconds; }

    // Drops the shared instance's caches and starts over (tests give each case its own home).
    static void resetShared();

private:
    struct Request;
    struct Fetch;

    // Answers one request on a later turn of the main loop, unless it is cancelled first.
    void answerSoon(Token token, const QImage& image, const QString& error, ImageCacheType type);
    Token addRequest(const QString& key, Progress progress, Completion completion, const QObject* context);
    // Joins the fetch of the URL under way, or makes one and starts it.
    void fetchOnce(Token token, const QUrl& url, const std::function<void()>& start);
    void startFetch(const QUrl& url, ImageKind kind);
    void readFromDisk(const QUrl& url, const QString& path, ImageCacheType type, ImageKind kind);
    void download(const QUrl& url, ImageKind kind);
    void giveUp(const QString& key, const QString& error);
    void finishFetch(const QString& key, const QImage& image, const QByteArray& data, const QString& error,
                     ImageCacheType type);
    void storeInMemory(const QString& key, const QImage& image);
    [[nodiscard]] QImage memoryImage(const QString& key) const;

    QString m_diskCacheDir;
    QNetworkAccessManager* m_network = nullptr;
    QCache<QString, QImage> m_memory;
    QHash<Token, std::shared_ptr<Request>> m_requests;
    QHash<QString, std::shared_ptr<Fetch>> m_fetches;
    Token m_nextToken = 1;
    double m_stallSeconds = 20;
    qint64 m_diskByteLimit = kDiskCacheBytes;
    bool m_trimScheduled = false;
};
