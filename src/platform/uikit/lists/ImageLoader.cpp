#include "ImageLoader.h"

#include "Dispatch.h"
#include "Log.h"
#include "Md5Hex.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <vector>

namespace {

constexpr int kMemoryCostLimitKb = 128 * 1024;

QString keyFor(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

int costOf(const QImage& image) {
    return std::max<int>(1, int(image.sizeInBytes() / 1024));
}

// Owned by the application object, so it goes before the event loop machinery does.
QPointer<ImageLoader>& sharedSlot() {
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
    bool hasContext = false;

    [[nodiscard]] bool wanted() const { return !hasContext || context; }
};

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
    for (auto& fetch : m_fetches) {
        if (fetch->reply) {
            fetch->reply->abort();
        }
    }
}

QString ImageLoader::diskCacheDirectory() const {
    return m_diskCacheDir.isEmpty() ? Paths::caches() + QStringLiteral("/ImageCache") : m_diskCacheDir;
}

QString ImageLoader::cachePathForURL(const QUrl& url) const {
    // Hashing keeps the file name safe whatever the URL holds.
    const QString hash = md5Hex(keyFor(url).toUtf8());
    QString suffix = QFileInfo(url.path()).suffix().toLower();
    const bool plainSuffix = !suffix.isEmpty() && suffix.size() <= 5 &&
                             std::all_of(suffix.begin(), suffix.end(),
                                         [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
    return diskCacheDirectory() + QLatin1Char('/') + hash +
           (plainSuffix ? QLatin1Char('.') + suffix : QString());
}

QImage ImageLoader::imageFromMemoryCache(const QUrl& url) const {
    const QImage* image = m_memory.object(keyFor(url));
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
    return file.readAll();
}

void ImageLoader::storeImageData(const QByteArray& data, const QUrl& url) {
    const QString dir = diskCacheDirectory();
    QDir().mkpath(dir);
    QSaveFile file(cachePathForURL(url));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        logWarning(QStringLiteral("image cache: could not store %1").arg(url.toDisplayString()));
    }
}

void ImageLoader::removeImageForURL(const QUrl& url) {
    m_memory.remove(keyFor(url));
    QFile::remove(cachePathForURL(url));
}

void ImageLoader::clearMemory() {
    m_memory.clear();
}

void ImageLoader::clearDisk() {
    QDir(diskCacheDirectory()).removeRecursively();
}

void ImageLoader::storeInMemory(const QString& key, const QImage& image) {
    if (!image.isNull()) {
        m_memory.insert(key, new QImage(image), costOf(image));
    }
}

ImageLoader::Token ImageLoader::loadImage(const QUrl& url, Progress progress, Completion completion,
                                          const QObject* context) {
    auto request = std::make_shared<Request>();
    request->token = m_nextToken++;
    request->key = keyFor(url);
    request->progress = std::move(progress);
    request->completion = std::move(completion);
    request->context = context;
    request->hasContext = context != nullptr;
    m_requests.insert(request->token, request);

    if (!url.isValid() || url.isEmpty()) {
        answerSoon(request->token, {}, QStringLiteral("图片地址无效"), ImageCacheType::None);
        return request->token;
    }
    const QImage cached = imageFromMemoryCache(url);
    if (!cached.isNull()) {
        answerSoon(request->token, cached, {}, ImageCacheType::Memory);
        return request->token;
    }
    auto fetch = m_fetches.value(request->key);
    if (!fetch) {
        fetch = std::make_shared<Fetch>();
        fetch->url = url;
        m_fetches.insert(request->key, fetch);
        fetch->tokens.push_back(request->token);
        startFetch(url);
    } else {
        fetch->tokens.push_back(request->token);
    }
    return request->token;
}

void ImageLoader::answerSoon(Token token, const QImage& image, const QString& error, ImageCacheType type) {
    dispatch::mainAsync(
        [this, token, image, error, type] {
            auto request = m_requests.take(token);
            if (request && request->completion && request->wanted()) {
                request->completion(image, {}, error, type);
            }
        },
        this);
}

void ImageLoader::cancel(Token token) {
    if (token == 0) {
        return;
    }
    auto request = m_requests.take(token);
    if (!request) {
        return;
    }
    auto fetch = m_fetches.value(request->key);
    if (!fetch) {
        return;
    }
    std::erase(fetch->tokens, token);
    if (fetch->tokens.empty()) {
        m_fetches.remove(request->key);
        if (fetch->reply) {
            fetch->reply->abort();
        }
    }
}

void ImageLoader::startFetch(const QUrl& url) {
    if (url.isLocalFile() || diskImageExistsForURL(url)) {
        readFromDisk(url);
    } else {
        download(url);
    }
}

void ImageLoader::readFromDisk(const QUrl& url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : cachePathForURL(url);
    const QString key = keyFor(url);
    const ImageCacheType type = url.isLocalFile() ? ImageCacheType::None : ImageCacheType::Disk;
    QPointer<ImageLoader> self(this);
    dispatch::globalAsync([self, path, key, type] {
        QFile file(path);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly)) {
            data = file.readAll();
        }
        const QImage image = QImage::fromData(data);
        dispatch::mainAsync([self, key, image, data, type] {
            if (self) {
                self->finishFetch(key, image, data,
                                  image.isNull() ? QStringLiteral("图片无法读取") : QString(), type);
            }
        });
    });
}

void ImageLoader::download(const QUrl& url) {
    const QString key = keyFor(url);
    QNetworkRequest networkRequest(url);
    QNetworkReply* reply = m_network->get(networkRequest);
    if (auto fetch = m_fetches.value(key)) {
        fetch->reply = reply;
    }
    connect(reply, &QNetworkReply::downloadProgress, this, [this, key](qint64 received, qint64 total) {
        auto fetch = m_fetches.value(key);
        if (!fetch) {
            return;
        }
        for (Token token : std::vector<Token>(fetch->tokens)) {
            auto request = m_requests.value(token);
            if (request && request->progress && request->wanted()) {
                request->progress(received, total);
            }
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, key] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
            finishFetch(key, {}, {}, reply->errorString(), ImageCacheType::None);
            return;
        }
        const QByteArray data = reply->readAll();
        QPointer<ImageLoader> self(this);
        // Decoding can take a while for large pictures: off the main thread.
        dispatch::globalAsync([self, data, url, key] {
            const QImage image = QImage::fromData(data);
            dispatch::mainAsync([self, image, data, url, key] {
                if (!self) {
                    return;
                }
                if (image.isNull()) {
                    self->finishFetch(key, {}, data, QStringLiteral("图片格式无法识别"),
                                      ImageCacheType::None);
                    return;
                }
                self->storeImageData(data, url);
                self->finishFetch(key, image, data, {}, ImageCacheType::None);
            });
        });
    });
}

void ImageLoader::finishFetch(const QString& key, const QImage& image, const QByteArray& data,
                              const QString& error, ImageCacheType type) {
    auto fetch = m_fetches.take(key);
    if (!fetch) {
        return;
    }
    storeInMemory(key, image);
    for (Token token : fetch->tokens) {
        auto request = m_requests.take(token);
        if (request && request->completion && request->wanted()) {
            request->completion(image, data, error, type);
        }
    }
}
