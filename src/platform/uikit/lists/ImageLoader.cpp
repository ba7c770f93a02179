/*
 * Turns a URL or a file path into a decoded image, looking in memory first, then on disk, then on
 * the network for web pictures. Each call registers a Request under a token, which is either
 * answered from memory on a later turn or attached to the Fetch for its key. Reading files and
 * decoding run on the global queue and come back through mainAsync, so the request and fetch
 * tables are touched on the main thread alone. A load's result arrives at finishFetch, which does
 * nothing if the Fetch has been removed meanwhile, as cancel does.
 */
#include "ImageLoader.h"

#include "Dispatch.h"
#include "Log.h"
#include "Md5Hex.h"
#include "MemoryRelease.h"
#include "Paths.h"
#include "ServerPictureUrl.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <utility>
#include <vector>

namespace {

// About three phone screens of pictures at a scale of 2: what the feeds and cards show and
// scroll back to, not every picture of a session.
constexpr int kMemoryCostLimitKb = 16 * 1024;

// One key serves the memory cache, the fetch table and the disk file name. Local paths are keyed
// as file URLs, so they do not collide with web pictures.
QString keyFor(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

// Counted in kilobytes, the unit of kMemoryCostLimitKb. A 10 by 10 picture of 32-bit pixels is 400
// bytes, which divides to 0 and is raised to 1 so that it still counts.
int costOf(const QImage& image) {
    return std::max<int>(1, int(image.sizeInBytes() / 1024));
}

// Owned by the application object, so it goes before the event loop machinery does.
QPointer<ImageLoader>& sharedSlot() {
    // The pointer clears itself when the application object deletes the loader, so a later reset
    // deletes null, which does nothing.
    static QPointer<ImageLoader> instance;
    return instance;
}

} // namespace

struct ImageLoader::Request {
    Token token = 0;
    QString key;
    Progress progress;
    Completion completion;
    QPointer<const QObject> context;
    // Tells a caller that gave no context from one whose context has been destroyed; the pointer
    // is null in both cases, but only the first still wants its answer.
    bool hasContext = false;

    [[nodiscard]] bool wanted() const { return !hasContext || context; }
};

// One load shared by the callers waiting for the same key. The reply stays null while the picture
// comes from disk.
struct ImageLoader::Fetch {
    QUrl url;
    std::vector<Token> tokens;
    QPointer<QNetworkReply> reply;
};

ImageLoader& ImageLoader::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        slot = new ImageLoader(QString(), QCoreApplication::instance());
        // Its network goes while the application is whole, before Qt's own teardown.
        qAddPostRoutine(&ImageLoader::resetShared);
    }
    return *slot;
}

void ImageLoader::resetShared() {
    delete sharedSlot().data();
}

ImageLoader::ImageLoader(const QString& diskCacheDir, QObject* parent)
    : QObject(parent), m_diskCacheDir(diskCacheDir), m_network(new QNetworkAccessManager(this)) {
    m_memory.setMaxCost(kMemoryCostLimitKb);
}

ImageLoader::~ImageLoader() {
    // Taken out first: an aborted reply that still found its fetch would answer it.
    const auto fetches = std::exchange(m_fetches, {});
    for (const auto& fetch : fetches) {
        if (fetch->reply) {
            fetch->reply->abort();
        }
    }
}

QString ImageLoader::diskCacheDirectory() const {
    // The default directory is asked for on each call rather than stored.
    return m_diskCacheDir.isEmpty() ? Paths::caches() + QStringLiteral("/ImageCache") : m_diskCacheDir;
}

QString ImageLoader::cachePathForURL(const QUrl& url) const {
    // Hashing keeps the file name safe whatever the URL holds.
    const QString hash = md5Hex(keyFor(url).toUtf8());
    // The suffix comes from the path alone, while the hash covers the whole URL: "a.PNG?w=200"
    // ends in ".png" but has a different name from "a.PNG?w=100".
    QString suffix = QFileInfo(url.path()).suffix().toLower();
    const bool plainSuffix = !suffix.isEmpty() && suffix.size() <= 5 &&
                             std::all_of(suffix.begin(), suffix.end(),
                                         [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
    return diskCacheDirectory() + QLatin1Char('/') + hash +
           (plainSuffix ? QLatin1Char('.') + suffix : QString());
}

QImage ImageLoader::imageFromMemoryCache(const QUrl& url) const {
    // The app's own files are cached too, but never handed out for a URL from outside.
    return server_picture_url::isAllowed(url) ? memoryImage(keyFor(url)) : QImage();
}

QImage ImageLoader::fileImageFromMemoryCache(const QString& path) const {
    return path.isEmpty() ? QImage() : memoryImage(keyFor(QUrl::fromLocalFile(path)));
}

QImage ImageLoader::memoryImage(const QString& key) const {
    const QImage* image = m_memory.object(key);
    // The copy shares its pixels with the cached image and stays valid after the cache evicts that
    // entry.
    return image ? *image : QImage();
}

bool ImageLoader::diskImageExistsForURL(const QUrl& url) const {
    return !url.isEmpty() && QFileInfo::exists(cachePathForURL(url));
}

QByteArray ImageLoader::diskDataForURL(const QUrl& url) const {
    QFile file(cachePathForURL(url));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A file longer than the Original bound is cut off there. A file that cannot be opened gives
    // the same empty array as an empty file.
    return file.read(byteLimit(ImageKind::Original));
}

void ImageLoader::storeImageData(const QByteArray& data, const QUrl& url) {
    const QString dir = diskCacheDirectory();
    // Made on every store, because clearDisk removes the directory itself.
    QDir().mkpath(dir);
    // QSaveFile writes to a temporary file and renames it on commit, so a background read does not
    // meet a half-written picture and a failed write leaves the earlier file in place.
    QSaveFile file(cachePathForURL(url));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        logWarning(QStringLiteral("image cache: could not store %1").arg(url.toDisplayString()));
        return;
    }
    trimDiskSoon();
}

void ImageLoader::trimDiskSoon() {
    if (m_trimScheduled) {
        return;
    }
    m_trimScheduled = true;
    dispatch::mainAsync(
        [this] {
            // Cleared before the trim is queued, so a store made while the trim runs can schedule
            // another. The directory and limit are copied here because the background task must
            // not touch the loader.
            m_trimScheduled = false;
            const QString dir = diskCacheDirectory();
            const qint64 limit = m_diskByteLimit;
            dispatch::globalAsync([dir, limit] {
                // Newest first: what is kept is counted from the top, the rest goes.
                const QFileInfoList files =
                    QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
                qint64 kept = 0;
                for (const QFileInfo& file : files) {
                    // The sum does not go back down after a removal. With a limit of 256 MB and
                    // files of 100, 100, 100 and 10 MB, the third brings it to 300 and goes, and
                    // so does the fourth.
                    kept += file.size();
                    if (kept > limit) {
                        QFile::remove(file.filePath());
                    }
                }
            });
        },
        this);
}

// Removes both cached copies but leaves a fetch under way alone; that fetch can store the picture
// again when it ends.
void ImageLoader::removeImageForURL(const QUrl& url) {
    m_memory.remove(keyFor(url));
    QFile::remove(cachePathForURL(url));
}

void ImageLoader::clearMemory() {
    m_memory.clear();
    memory_release::returnFreedMemorySoon();
}

void ImageLoader::clearDisk() {
    QDir(diskCacheDirectory()).removeRecursively();
}

void ImageLoader::storeInMemory(const QString& key, const QImage& image) {
    if (!image.isNull()) {
        // The cache owns the new QImage, which shares its pixels with the caller's. One costing
        // more than the whole limit is dropped at once: 2400 by 2400 at 4 bytes a pixel is 22500
        // KB against 16384. Callers still receive it through their completion.
        m_memory.insert(key, new QImage(image), costOf(image));
    }
}

ImageLoader::Token ImageLoader::addRequest(const QString& key, Progress progress, Completion completion,
                                           const QObject* context) {
    auto request = std::make_shared<Request>();
    // Numbering starts at 1, which leaves 0 to mean no request, as cancel expects.
    request->token = m_nextToken++;
    request->key = key;
    request->progress = std::move(progress);
    request->completion = std::move(completion);
    request->context = context;
    request->hasContext = context != nullptr;
    m_requests.insert(request->token, request);
    return request->token;
}

ImageLoader::Token ImageLoader::loadImage(const QUrl& url, Progress progress, Completion completion,
                                          const QObject* context, ImageKind kind) {
    // Registered before the checks, so a refused or cached URL is also answered through its token
    // and can still be cancelled.
    const Token token = addRequest(keyFor(url), std::move(progress), std::move(completion), context);
    if (!server_picture_url::isAllowed(url)) {
        answerSoon(token, {}, QStringLiteral("图片地址无效"), ImageCacheType::None);
        return token;
    }
    const QImage cached = imageFromMemoryCache(url);
    if (!cached.isNull()) {
        answerSoon(token, cached, {}, ImageCacheType::Memory);
        return token;
    }
    fetchOnce(token, url, [this, url, kind] { startFetch(url, kind); });
    return token;
}

ImageLoader::Token ImageLoader::loadFileImage(const QString& path, Completion completion,
                                              const QObject* context, ImageKind kind) {
    const QUrl url = QUrl::fromLocalFile(path);
    const Token token = addRequest(keyFor(url), {}, std::move(completion), context);
    if (path.isEmpty()) {
        answerSoon(token, {}, QStringLiteral("图片地址无效"), ImageCacheType::None);
        return token;
    }
    const QImage cached = memoryImage(keyFor(url));
    if (!cached.isNull()) {
        answerSoon(token, cached, {}, ImageCacheType::Memory);
        return token;
    }
    // The type None marks the file as no cache hit, which also keeps readFromDisk from changing
    // its modification time.
    fetchOnce(token, url, [this, url, path, kind] { readFromDisk(url, path, ImageCacheType::None, kind); });
    return token;
}

void ImageLoader::fetchOnce(Token token, const QUrl& url, const std::function<void()>& start) {
    const QString key = keyFor(url);
    // A caller that joins does not run its own start, so the kind given by the first caller sets
    // the limits for the shared load.
    if (auto fetch = m_fetches.value(key)) {
        fetch->tokens.push_back(token);
        return;
    }
    auto fetch = std::make_shared<Fetch>();
    fetch->url = url;
    fetch->tokens.push_back(token);
    // Must be in the table before start runs, because download looks the fetch up there to attach
    // its reply.
    m_fetches.insert(key, fetch);
    start();
}

void ImageLoader::answerSoon(Token token, const QImage& image, const QString& error, ImageCacheType type) {
    dispatch::mainAsync(
        [this, token, image, error, type] {
            auto request = m_requests.take(token);
            if (request && request->completion && request->wanted()) {
                // An answer given here carries no encoded bytes, even for a memory hit; a caller
                // that needs them has to get them elsewhere, such as diskDataForURL.
                request->completion(image, {}, error, type);
            }
        },
        this);
}

void ImageLoader::cancel(Token token) {
    if (token == 0) {
        return;
    }
    // Taking the request out is what silences its completion. The rest only decides whether the
    // shared load still has someone waiting.
    auto request = m_requests.take(token);
    if (!request) {
        return;
    }
    auto fetch = m_fetches.value(request->key);
    if (!fetch) {
        return;
    }
    std::erase(fetch->tokens, token);
    // With tokens 5 and 6 waiting, cancelling 5 leaves the load running for 6, and cancelling 6
    // then ends it. The entry goes before the abort, because abort emits finished straight away
    // and the handler would report a time-out for a fetch it still found.
    if (fetch->tokens.empty()) {
        m_fetches.remove(request->key);
        if (fetch->reply) {
            fetch->reply->abort();
        }
    }
}

void ImageLoader::startFetch(const QUrl& url, ImageKind kind) {
    if (diskImageExistsForURL(url)) {
        readFromDisk(url, cachePathForURL(url), ImageCacheType::Disk, kind);
    } else {
        download(url, kind);
    }
}

// Bounds the encoded bytes of a file or reply; decodeLimitMegabytes bounds the pixels they unpack
// to. Small files can hold very large pictures, so both are checked.
qint64 ImageLoader::byteLimit(ImageKind kind) {
    switch (kind) {
    case ImageKind::Icon:
        return 2 * 1024 * 1024;
    case ImageKind::Picture:
        return 10 * 1024 * 1024;
    case ImageKind::Original:
        break;
    }
    return 40 * 1024 * 1024;
}

int ImageLoader::decodeLimitMegabytes(ImageKind kind) {
    switch (kind) {
    case ImageKind::Icon:
        return 16;
    case ImageKind::Picture:
        return 64;
    case ImageKind::Original:
        break;
    }
    return 256;
}

namespace {

// Qt's allocation limit is one setting for the whole process (the photo library and the
// in-process server decode too), so the kind's bound is checked against the picture's own
// header; the decoder allocates what the header says.
bool statesMoreThan(QImageReader& reader, int megabytes) {
    const QSize size = reader.size();
    // Counts 4 bytes a pixel, widened to 64 bits before multiplying so that large sizes do not
    // overflow. For a Picture, 4096 by 4096 is exactly 64 MB and passes; one more column does not.
    // An unknown size counts as not too large.
    return size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(megabytes) * 1024 * 1024;
}

} // namespace

QImage ImageLoader::decode(const QByteArray& data, ImageKind kind) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A picture whose size cannot be read is refused too, since its budget could not be checked
    // before decoding.
    if (!reader.size().isValid() || statesMoreThan(reader, decodeLimitMegabytes(kind))) {
        return {};
    }
    return reader.read();
}

// Used after decode has returned null, to choose between the too-large and the unreadable message.
bool ImageLoader::exceedsDecodeBudget(const QByteArray& data, ImageKind kind) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return statesMoreThan(reader, decodeLimitMegabytes(kind));
}

void ImageLoader::readFromDisk(const QUrl& url, const QString& path, ImageCacheType type, ImageKind kind) {
    const QString key = keyFor(url);
    // The background part uses only copies and static methods; the guarded pointer is tested back
    // on the main thread, where the loader may be gone by then.
    QPointer<ImageLoader> self(this);
    dispatch::globalAsync([self, path, key, type, kind] {
        QFile file(path);
        QByteArray data;
        QString error;
        // A device, a pipe or a file past the kind's size is never read whole.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            error = kUnreadableText;
        } else if (file.size() > byteLimit(kind)) {
            error = kTooLargeText;
        } else {
            // Bounded again, as the file may have grown since its size was checked.
            data = file.read(byteLimit(kind));
            if (type == ImageCacheType::Disk) {
                // Read now: the cache's trim counts it as used.
                file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
            }
        }
        const QImage image = error.isEmpty() ? decode(data, kind) : QImage();
        if (error.isEmpty() && image.isNull()) {
            error = exceedsDecodeBudget(data, kind) ? kTooLargeText : kUnreadableText;
        }
        dispatch::mainAsync([self, key, image, data, type, error] {
            if (self) {
                self->finishFetch(key, image, data, error, type);
            }
        });
    });
}

void ImageLoader::giveUp(const QString& key, const QString& error) {
    auto fetch = m_fetches.value(key);
    if (!fetch) {
        return;
    }
    // Kept aside because finishFetch drops the fetch that holds it. Callers are answered with the
    // given error first; the abort then finds no fetch left, so its finished signal gives no
    // second answer.
    const QPointer<QNetworkReply> reply = fetch->reply;
    finishFetch(key, {}, {}, error, ImageCacheType::None);
    if (reply) {
        reply->abort();
    }
}

void ImageLoader::download(const QUrl& url, ImageKind kind) {
    const QString key = keyFor(url);
    QNetworkRequest networkRequest(url);
    // Pictures named by the server stay on http(s), also across redirects.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    // Real time, as the network's own: a body that stops coming is given up.
    networkRequest.setTransferTimeout(int(m_stallSeconds * 1000));
    QNetworkReply* reply = m_network->get(networkRequest);
    if (auto fetch = m_fetches.value(key)) {
        fetch->reply = reply;
    }
    const qint64 limit = byteLimit(kind);
    // The network thread reads ahead of the progress reports; a full buffer stops it reading, so
    // an endless body costs at most the kind's bound before it is given up.
    reply->setReadBufferSize(limit + 1);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, key, limit](qint64 received, qint64 total) {
        auto fetch = m_fetches.value(key);
        if (!fetch) {
            return;
        }
        // The total is -1 when the server states no length, so the received count has to be tested
        // as well.
        if (received > limit || total > limit) {
            giveUp(key, kTooLargeText);
            return;
        }
        // Runs over a copy, because a progress callback may cancel or add requests and so change
        // the list. A token cancelled on the way is no longer found in the table.
        for (Token token : std::vector<Token>(fetch->tokens)) {
            auto request = m_requests.value(token);
            if (request && request->progress && request->wanted()) {
                request->progress(received, total);
            }
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, key, kind] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            // Cancelled and given-up loads are gone from the fetches already; one still there
            // ran into the transfer time-out.
            auto fetch = m_fetches.value(key);
            // Comparing the reply keeps a signal from an earlier download from ending a newer
            // fetch of the same URL.
            if (fetch && fetch->reply == reply) {
                finishFetch(key, {}, {}, QStringLiteral("图片下载超时"), ImageCacheType::None);
            }
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A status of 0 means the reply carried no HTTP status and is judged by its error alone.
        if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
            finishFetch(key, {}, {}, reply->errorString(), ImageCacheType::None);
            return;
        }
        // One byte past the bound is enough to tell a body that is too long from one that just
        // fits: a Picture of 10485760 bytes passes, and reading 10485761 refuses it.
        const QByteArray data = reply->read(byteLimit(kind) + 1);
        if (data.size() > byteLimit(kind)) {
            finishFetch(key, {}, {}, kTooLargeText, ImageCacheType::None);
            return;
        }
        QPointer<ImageLoader> self(this);
        // Decoding can take a while for large pictures: off the main thread.
        dispatch::globalAsync([self, data, url, key, kind] {
            const QImage image = decode(data, kind);
            const bool tooLarge = image.isNull() && exceedsDecodeBudget(data, kind);
            dispatch::mainAsync([self, image, data, url, key, tooLarge] {
                if (!self) {
                    return;
                }
                if (image.isNull()) {
                    // The bytes go to the callers along with the error, but are not written to
                    // disk.
                    self->finishFetch(key, {}, data,
                                      tooLarge ? kTooLargeText : QStringLiteral("图片格式无法识别"),
                                      ImageCacheType::None);
                    return;
                }
                // Stored only after decoding worked, so a page sent in place of a picture does not
                // enter the disk cache, and before the answers, so a completion can already look
                // for the file. This happens even if the callers cancelled during decoding.
                self->storeImageData(data, url);
                self->finishFetch(key, image, data, {}, ImageCacheType::None);
            });
        });
    });
}

void ImageLoader::finishFetch(const QString& key, const QImage& image, const QByteArray& data,
                              const QString& error, ImageCacheType type) {
    // Taken out before any completion runs, so a completion may ask for the same URL again without
    // joining a finished fetch, and a second finish for this one does nothing.
    auto fetch = m_fetches.take(key);
    if (!fetch) {
        return;
    }
    // Done before the completions, so they can already find the picture in memory. A null image
    // from a failed load is not kept, and the next request tries again.
    storeInMemory(key, image);
    for (Token token : fetch->tokens) {
        // Each request is looked up as its turn comes, so one cancelled by an earlier completion
        // in this loop is skipped.
        auto request = m_requests.take(token);
        if (request && request->completion && request->wanted()) {
            request->completion(image, data, error, type);
        }
    }
}
