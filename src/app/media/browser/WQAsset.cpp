/*
 * Holds one picture, GIF or video and finds its content in the nearest place: an image in memory,
 * a file on the device, then the web. Loads finish later and are announced by a notification on
 * the main thread, with or without a result. Each new load or cancel raises a generation number,
 * and a callback carrying an older number drops what it brings. A request made by the person is
 * remembered and widens the addresses a download may reach.
 */
#include "WQAsset.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "ImageLoader.h"
#include "Md5Hex.h"
#include "MediaProbe.h"
#include "MessageNumberRanges.h"
#include "NotificationCenter.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "ServerPictureUrl.h"
#include "UIImageView.h"
#include "WQMediaPreviewFetcher.h"
#include "WQMessageUtility.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <utility>

namespace {

bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool endsWithGif(const QUrl& url) {
    // Looks at the end of the whole address in any letter case: "a.gif" and "a.GIF" count,
    // "a.gif?x=1" does not.
    return url.toString().toUpper().endsWith(QLatin1String("GIF"));
}

// A picture file of the client's own, bounded like every picture: a device or an endless file is
// never read whole. Empty when it is not a regular file within the bound.
QByteArray readPictureFile(const QString& path) {
    QFile file(path);
    const qint64 limit = ImageLoader::byteLimit(ImageKind::Original);
    if (path.isEmpty() || !QFileInfo(path).isFile() || file.size() > limit ||
        !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The limit applies to the read as well, because the file can grow after its size was checked.
    return file.read(limit);
}

// Reads and decodes a picture file off the main thread; then runs on the main thread.
void decodePictureFile(const QString& path, std::function<void(const QImage&, const QByteArray&)> then) {
    dispatch::globalAsync([path, then = std::move(then)] {
        const QByteArray data = readPictureFile(path);
        // An unreadable or oversized file ends as a null image, and the callback still runs, so
        // callers can finish their load. There is no check here that the caller still exists; each
        // callback guards itself.
        const QImage image = data.isEmpty() ? QImage() : ImageLoader::decode(data, ImageKind::Original);
        dispatch::mainAsync([then, image, data] { then(image, data); });
    });
}

} // namespace

WQAsset::WQAsset() = default;

WQAsset::~WQAsset() {
    // Stops the downloads. A decode already running cannot be stopped, but its callback finds its
    // QPointer null and returns.
    cancelAnyLoading();
}

std::shared_ptr<WQAsset> WQAsset::assetWithImage(const QImage& image) {
    auto asset = std::make_shared<WQAsset>();
    asset->m_originImage = image;
    asset->m_type = Picture;
    return asset;
}

std::shared_ptr<WQAsset> WQAsset::assetWithURL(const QUrl& url) {
    auto asset = std::make_shared<WQAsset>();
    asset->m_assetURL = url;
    asset->m_type = endsWithGif(url) ? Gif : Picture;
    return asset;
}

std::shared_ptr<WQAsset> WQAsset::assetWithvideoURL(const QUrl& url) {
    auto asset = std::make_shared<WQAsset>();
    asset->m_assetURL = url;
    asset->m_type = Video;
    return asset;
}

std::shared_ptr<WQAsset> WQAsset::assetWithMessage(const RVMessageItem& message) {
    auto asset = std::make_shared<WQAsset>();
    // Keeps ownFileOfURL from treating a file address that came inside a message as a file to open
    // on this device.
    asset->m_fromMessage = true;
    asset->m_fileName = message.filename;
    // A message keeps no path until the file is on the device; the derived path applies then.
    if (!message.filepath().isEmpty()) {
        asset->m_localFilePath = message.filepath();
    }
    asset->m_assetURL = QUrl(message.fileurl);
    asset->m_fileSize = QString::number(message.filesize);
    asset->m_msgid = message.msgid;
    if (message.msgType == RVMessageKind::Picture || message.msgType == RVMessageKind::File) {
        asset->m_type = endsWithGif(asset->m_assetURL) ? Gif : Picture;
    } else if (message.msgType == RVMessageKind::ShortVideo) {
        asset->m_type = Video;
    }
    if (!message.content.isEmpty()) {
        const QStringList size = WQMessageUtility::imageJsonDataParserSize(message.content);
        const QSizeF stated = size.size() == 2 ? QSizeF(size[0].toDouble(), size[1].toDouble()) : QSizeF();
        // A size out of range is unknown: the picture's own size stands in once it is loaded.
        if (MessageNumberRanges::isDimension(stated.width()) &&
            MessageNumberRanges::isDimension(stated.height())) {
            asset->m_originResolution = stated;
        }
    }
    return asset;
}

WQAsset* WQAsset::fromNotificationObject(const QVariant& object) {
    // Gives null when the variant holds no QObject or one of another class, so observers can test
    // the result directly.
    return qobject_cast<WQAsset*>(object.value<QObject*>());
}

// The name depends on the address alone, so a file saved once is found again. The extension comes
// from the path without its query: "clip.MP4" keeps "mp4", while a suffix that is missing, longer
// than five characters or not plain letters and digits gives way to the default. The hash covers
// the query too, so two addresses that differ there get two files.
QString WQAsset::localFileNameForURL(const QUrl& url, const QString& defaultExtension) {
    QString extension = QFileInfo(url.path()).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,5}$"));
    if (!plain.match(extension).hasMatch()) {
        extension = defaultExtension;
    }
    return md5Hex(url.toString(QUrl::FullyEncoded).toUtf8()) + QLatin1Char('.') + extension;
}

QUrl WQAsset::webURL() const {
    // An address that is not allowed comes back empty, which the loading methods treat as having
    // no web source.
    return server_picture_url::isAllowed(m_assetURL) ? m_assetURL : QUrl();
}

QString WQAsset::ownFileOfURL() const {
    return !m_fromMessage && m_assetURL.isLocalFile() ? m_assetURL.toLocalFile() : QString();
}

// A path set explicitly wins over the one derived from the address. The result says where the file
// belongs, not that it is there, so callers test for the file themselves.
QString WQAsset::localFilePath() const {
    if (m_localFilePath) {
        return *m_localFilePath;
    }
    if (m_assetURL.isEmpty()) {
        return {};
    }
    if (m_type == Video) {
        return RVFileManagerHelper::videoDirectoryPathOfCurrentUser() + QLatin1Char('/') +
               localFileNameForURL(m_assetURL, QStringLiteral("mp4"));
    }
    return RVFileManagerHelper::imageDirectoryPathOfCurrentUser() + QLatin1Char('/') +
           localFileNameForURL(m_assetURL, QStringLiteral("jpg"));
}

void WQAsset::setFromView(QWidget* view) {
    m_fromView = view;
    if (auto* imageView = qobject_cast<UIImageView*>(view)) {
        m_placeholderImage = imageView->image();
    }
}

bool WQAsset::showsOriginImage() const {
    // The cache key identifies the image data, not its look: plain copies share it, while a
    // reduced copy has another key even if it shows the same picture.
    return !m_originImage.isNull() && underlyingImage().cacheKey() == m_originImage.cacheKey();
}

int WQAsset::resolutionType() const {
    const double w = m_originResolution.width();
    const double h = m_originResolution.height();
    if (w <= 0 || h <= 0) {
        return Normal;
    }
    const DeviceProfile& screen = DeviceProfile::current();
    // Long is tested before Large. A 400 by 3000 picture has a ratio of 7.5 and, on a screen lower
    // than 3000, is Long although its 1,200,000 pixels exceed the Large bound; 1200 by 900 is
    // Large with 1,080,000. An unknown size counts as Normal.
    if (h / w > 2.5 && h > screen.screenHeight) {
        return Long;
    }
    if (w / h > 2.5 && w > screen.screenWidth) {
        return Long;
    }
    if (w * h > 1'000'000) {
        return Large;
    }
    return Normal;
}

// The image of the view the asset came from has priority, then a bundled picture for anything but
// a video. For a video the sources are tried in turn until one gives an image, which is kept for
// later calls. If all fail the result is null and the next call searches again.
QImage WQAsset::placeholderImage() const {
    if (!m_placeholderImage.isNull()) {
        return m_placeholderImage;
    }
    if (m_type != Video) {
        return ImageAssets::image(QStringLiteral("图片占位符"));
    }
    if (!m_videoPlaceholder.isNull()) {
        return m_videoPlaceholder;
    }
    if (!m_fileName.isEmpty()) {
        QString name = m_fileName;
        name.replace(QLatin1String(".mp4"), QLatin1String(".PNG"));
        m_videoPlaceholder = WQMessageUtility::readLocalImageCacheWithFilename(name);
    }
    if (m_videoPlaceholder.isNull() && fileExists(localFilePath())) {
        m_videoPlaceholder = MediaProbe::posterFrame(localFilePath(), 0.1);
    }
    if (m_videoPlaceholder.isNull() && m_assetURL.toString().contains(QLatin1String("http"))) {
        const QStringList size =
            WQMessageUtility::calculateCellVideoSizeWithContent(WQMessageUtility::imageJsonDataSizeWithWight(
                int(m_originResolution.width()), int(m_originResolution.height())));
        if (size.size() == 2) {
            // The cover's address is the video's with the cell size appended, decimals cut off: a
            // size of 120.7 by 90 gives an ending of "_120x90.jpg".
            const QUrl cover(QStringLiteral("%1_%2x%3.jpg")
                                 .arg(m_assetURL.toString())
                                 .arg(int(size[0].toDouble()))
                                 .arg(int(size[1].toDouble())));
            m_videoPlaceholder = ImageLoader::shared().imageFromMemoryCache(cover);
            if (m_videoPlaceholder.isNull() && ImageLoader::shared().diskImageExistsForURL(cover)) {
                m_videoPlaceholder.loadFromData(ImageLoader::shared().diskDataForURL(cover));
            }
        }
    }
    return m_videoPlaceholder;
}

QUrl WQAsset::reducedURL(const QUrl& url) {
    const QString text = url.toString();
    // The extension is repeated after the size: "a.png" becomes "a.png_960x960.png".
    return QUrl(text + QStringLiteral("_960x960.") + text.section(QLatin1Char('.'), -1));
}

void WQAsset::loadUnderlyingAssetAndNotify() {
    if (m_loadingInProgress) {
        return;
    }
    m_loadingInProgress = true;
    // An asset already at hand still goes through completion, so a listener gets its end
    // notification in this case too.
    if (hasUnderlyingAsset()) {
        assetLoadingComplete();
        return;
    }
    performLoadUnderlyingAssetAndNotify();
}

// Tries the sources from nearest to farthest. Each branch completes at once or starts work whose
// callback completes, unless a newer load or a cancel overtakes it. A video ends as a file address
// in m_underlyingAsset, a picture as a QImage.
void WQAsset::performLoadUnderlyingAssetAndNotify() {
    m_waitsForTap = false;
    const QString local = localFilePath();
    const QString ownFile = ownFileOfURL();
    if (m_type == Video) {
        if (hasUnderlyingAsset()) {
            assetLoadingComplete();
        } else if (fileExists(local)) {
            m_underlyingAsset = QUrl::fromLocalFile(local);
            assetLoadingComplete();
        } else if (fileExists(ownFile)) {
            m_underlyingAsset = QUrl::fromLocalFile(ownFile);
            assetLoadingComplete();
        } else if (!webURL().isEmpty()) {
            performDownloadUnderlyingVideoWithWebURL(webURL());
        } else {
            // With no source left the load still completes, without an asset; otherwise the
            // loading flag would stay set and block later loads.
            assetLoadingComplete();
        }
        return;
    }
    if (!m_originImage.isNull()) {
        m_underlyingAsset = m_originImage;
        if (m_originResolution.isEmpty()) {
            m_originResolution = m_originImage.size();
        }
        assetLoadingComplete();
    } else if (fileExists(local)) {
        performLoadUnderlyingImageWithLocalFile(local);
    } else if (!ownFile.isEmpty()) {
        performLoadUnderlyingImageWithLocalFile(ownFile);
    } else if (!webURL().isEmpty()) {
        performLoadUnderlyingImageWithWebURL(webURL());
    } else {
        assetLoadingComplete();
    }
}

void WQAsset::performLoadUnderlyingImageWithWebURL(const QUrl& url) {
    ImageLoader& loader = ImageLoader::shared();
    const bool originCached =
        !loader.imageFromMemoryCache(url).isNull() || WQMediaPreviewFetcher::isKept(url);
    // The original is fetched directly when it is already kept, when its known size is below the
    // Large bound or Long, or when it is a GIF. A picture known to be 1200 by 900, or one of
    // unknown size, starts with the reduced copy.
    const bool stated = !m_originResolution.isEmpty() && resolutionType() != Large;
    if (originCached || stated || m_type == Gif) {
        performDownloadUnderlyingImageWithWebURL(url, true);
    } else {
        performDownloadUnderlyingImageWithWebURL(reducedURL(url), false);
    }
}

void WQAsset::performDownloadUnderlyingImageWithWebURL(const QUrl& url, bool downloadOriginImage) {
    // The methods that ask for the original come here without passing
    // loadUnderlyingAssetAndNotify, so the flag has to be set here as well.
    m_loadingInProgress = true;
    m_waitsForTap = false;
    const quint64 generation = ++m_generation;
    QPointer<WQAsset> self(this);
    m_pictureTicket = WQMediaPreviewFetcher::shared().fetch(
        url,
        downloadOriginImage ? WQMediaPreviewFetcher::Kind::Original : WQMediaPreviewFetcher::Kind::Thumbnail,
        m_fileSize.toLongLong(), m_tapped, this,
        [self, generation, url, downloadOriginImage](WQMediaPreviewFetcher::Outcome outcome) {
            if (!self || self->m_generation != generation) {
                return;
            }
            self->m_pictureTicket = 0;
            if (outcome == WQMediaPreviewFetcher::Outcome::Kept) {
                // The fetcher answers with a file in its cache, not an image. Decoding it takes a
                // new generation number, and the loading flag stays set until that is done.
                self->performLoadUnderlyingImageWithLocalFile(WQMediaPreviewFetcher::cachePath(url),
                                                              downloadOriginImage);
                return;
            }
            if (outcome == WQMediaPreviewFetcher::Outcome::WaitsForTap) {
                // Waiting for a tap is not a failure and leaves the count alone. Failed downloads
                // of the original are counted, which ends the automatic attempts at
                // kMaxAutomaticOriginAttempts.
                self->m_waitsForTap = true;
            } else if (downloadOriginImage) {
                ++self->m_failedOriginDownloads;
            }
            self->assetLoadingComplete();
        },
        [self, generation](qint64 received, qint64 expected) {
            if (self && self->m_generation == generation && expected > 0) {
                self->postProgress(double(received) / double(expected));
            }
        });
}

void WQAsset::takeLoadedImage(const QImage& image, const QByteArray& data, bool isOrigin) {
    m_underlyingAsset = image;
    m_imageData = data;
    if (isOrigin) {
        m_originImage = image;
    }
    // A stated size stays. Without one, a reduced copy of 960 by 540 lends its size for the time
    // being, and the flag lets an original of 4000 by 2250 replace it later.
    if (m_originResolution.isEmpty() || (isOrigin && m_resolutionOfReducedCopy)) {
        m_originResolution = image.size();
        m_resolutionOfReducedCopy = !isOrigin;
    }
}

void WQAsset::performDownloadUnderlyingOriginImageAndNotifyIfNeed() {
    if (m_type != Picture || !m_originImage.isNull() || m_loadingInProgress || webURL().isEmpty()) {
        return;
    }
    // Nothing in these methods resets this, so after one request by the person later loads of this
    // asset have the wider reach too.
    m_tapped = true;
    performDownloadUnderlyingImageWithWebURL(webURL(), true);
}

void WQAsset::performAutomaticOriginDownloadIfNeed() {
    // Not asked for, a picture elsewhere waits for the person as its reduced copy did.
    const QUrl url = webURL();
    // Beyond the conditions of the requested download, this one stops after too many failures and
    // needs an address that may be fetched without a tap or a picture already kept.
    if (m_type != Picture || !m_originImage.isNull() || m_loadingInProgress || url.isEmpty() ||
        m_failedOriginDownloads >= kMaxAutomaticOriginAttempts ||
        (!WQMediaPreviewFetcher::mayFetch(url, m_tapped) && !WQMediaPreviewFetcher::isKept(url))) {
        return;
    }
    performDownloadUnderlyingImageWithWebURL(url, true);
}

void WQAsset::performDownloadUnderlyingVideoWithWebURL(const QUrl& url) {
    // A video out of reach completes without an asset and with m_waitsForTap set, so the page is
    // told and no request is made.
    if (!WQMediaPreviewFetcher::mayFetch(url, m_tapped)) {
        m_waitsForTap = true;
        assetLoadingComplete();
        return;
    }
    const QString savePath = localFilePath();
    const quint64 generation = ++m_generation;
    m_videoDownloadStopCode = 0;
    QPointer<WQAsset> self(this);
    m_videoRequest = RVNetwork::reqForDownloadWithUrl(
        url.toString(), savePath,
        [self, generation](const RVProgress& done) {
            if (done.totalUnitCount <= 0) {
                return;
            }
            const double progress = done.fractionCompleted();
            // The generation is tested after the hop to the main thread, since the asset can be
            // cancelled or destroyed while the call is queued.
            dispatch::mainAsync([self, generation, progress] {
                if (self && self->m_generation == generation) {
                    self->postProgress(progress);
                }
            });
        },
        [self, generation, savePath](bool success, const std::optional<QByteArray>&,
                                     const std::optional<RVNetworkError>& error) {
            if (!self || self->m_generation != generation) {
                return;
            }
            self->m_videoRequest.reset();
            // The code is kept for a stopped download alone; other failures and success leave 0.
            self->m_videoDownloadStopCode = isStoppedDownload(error) ? error->code : 0;
            // Sent elsewhere by a redirect: it waits for the person as a video elsewhere does.
            self->m_waitsForTap = isAddressOutOfReach(error);
            // The HTTP layer lands the file only when it is whole, so its presence is the test.
            if (success && fileExists(savePath)) {
                self->m_underlyingAsset = QUrl::fromLocalFile(savePath);
            } else {
                self->m_underlyingAsset = QVariant();
            }
            self->assetLoadingComplete();
        },
        m_fileSize.toLongLong(), 0,
        m_tapped ? RVNetwork::Reach::AnyWebAddress : RVNetwork::Reach::OwnServerOnly);
}

void WQAsset::performLoadUnderlyingImageWithLocalFile(const QString& path, bool isOrigin) {
    // Makes the result of an earlier decode or download obsolete, so the last load started is the
    // one that sets the asset.
    const quint64 generation = ++m_generation;
    QPointer<WQAsset> self(this);
    decodePictureFile(path, [self, generation, isOrigin](const QImage& image, const QByteArray& data) {
        if (!self || self->m_generation != generation) {
            return;
        }
        if (!image.isNull()) {
            // A null image means the file could not be read or decoded. The previous asset then
            // stays, and for an original the failure counts against the automatic attempts.
            self->takeLoadedImage(image, data, isOrigin);
        } else if (isOrigin) {
            ++self->m_failedOriginDownloads;
        }
        self->assetLoadingComplete();
    });
}

// Answers before returning and starts no download. The block gets an empty address when no file is
// on the device, and is not called at all for pictures.
void WQAsset::getVideoURL(const std::function<void(const QUrl& url)>& block) const {
    if (!block || m_type != Video) {
        return;
    }
    for (const QString& path : {localFilePath(), ownFileOfURL()}) {
        if (fileExists(path)) {
            block(QUrl::fromLocalFile(path));
            return;
        }
    }
    block(QUrl());
}

QByteArray WQAsset::originalBytesAtHand() const {
    // m_imageData belongs to the image loaded last, which may be the reduced copy, so it is used
    // only while the original is the one shown.
    if (showsOriginImage() && !m_imageData.isEmpty()) {
        return m_imageData;
    }
    for (const QString& path : {localFilePath(), ownFileOfURL()}) {
        const QByteArray data = readPictureFile(path);
        if (!data.isEmpty()) {
            return data;
        }
    }
    const QUrl url = webURL();
    return url.isEmpty() ? QByteArray() : ImageLoader::shared().diskDataForURL(url);
}

void WQAsset::withOriginImage(const QObject* context,
                              std::function<void(const QImage& image, const QByteArray& data)> done) {
    QPointer<const QObject> guard(context);
    // A QPointer is null both when no context was given and when the context is gone. The separate
    // flag tells them apart: the first still gets its answer, the second does not.
    auto answer = [guard, hasContext = context != nullptr, done = std::move(done)](const QImage& image,
                                                                                   const QByteArray& data) {
        if (done && (!hasContext || guard)) {
            done(image, data);
        }
    };
    if (!m_originImage.isNull()) {
        // Posted even though the image is at hand, so the callback runs after this method has
        // returned. The bytes are gathered now, on the calling thread.
        dispatch::mainAsync(
            [answer, image = m_originImage, data = originalBytesAtHand()] { answer(image, data); });
        return;
    }
    // The first file present decides: if it cannot be decoded the answer is empty, and the web is
    // not tried.
    for (const QString& path : {localFilePath(), ownFileOfURL()}) {
        if (fileExists(path)) {
            decodePictureFile(path, answer);
            return;
        }
    }
    const QUrl url = webURL();
    if (url.isEmpty()) {
        dispatch::mainAsync([answer] { answer({}, {}); });
        return;
    }
    m_tapped = true;
    // This fetch uses neither m_generation nor m_pictureTicket, so cancelAnyLoading does not end
    // it; the context decides whether the answer is still delivered.
    WQMediaPreviewFetcher::shared().fetch(
        url, WQMediaPreviewFetcher::Kind::Original, m_fileSize.toLongLong(), true, context,
        [answer, url](WQMediaPreviewFetcher::Outcome outcome) {
            if (outcome != WQMediaPreviewFetcher::Outcome::Kept) {
                answer({}, {});
                return;
            }
            decodePictureFile(WQMediaPreviewFetcher::cachePath(url), answer);
        });
}

void WQAsset::cancelAnyLoading() {
    // Raised before anything is stopped, so a callback set off by the stopping already finds
    // itself out of date. A cancel posts no end notification.
    ++m_generation;
    WQMediaPreviewFetcher::shared().cancel(std::exchange(m_pictureTicket, 0));
    if (m_videoRequest) {
        m_videoRequest->stop();
        m_videoRequest.reset();
    }
    m_loadingInProgress = false;
}

void WQAsset::unloadUnderlyingAsset() {
    m_loadingInProgress = false;
    // m_originImage stays, so a later load can take the picture from memory again. Work under way
    // is not stopped here; cancelAnyLoading does that.
    m_underlyingAsset = QVariant();
}

void WQAsset::postProgress(double progress) {
    NotificationCenter::defaultCenter().post(
        WQAssetLoadingPregressNotification,
        QVariantMap{{kAssetLoadedProgressKey, progress},
                    {kLoadingAssetKey, QVariant::fromValue(static_cast<QObject*>(this))}});
}

void WQAsset::assetLoadingComplete() {
    // The flag falls at once while the notification is queued, so a new load can begin before
    // observers hear of this one. The QPointer covers an asset destroyed in between.
    m_loadingInProgress = false;
    QPointer<WQAsset> self(this);
    dispatch::mainAsync([self] {
        if (self) {
            NotificationCenter::defaultCenter().post(WQAssetLoadingDidEndNotification,
                                                     QVariant::fromValue(static_cast<QObject*>(self.data())));
        }
    });
}
