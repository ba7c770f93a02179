#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class RVBaseRequest;
struct RVMessageItem;

// Posted with object = {kAssetLoadedProgressKey: 0..1, kLoadingAssetKey: the asset (QObject*)}.
inline const QString WQAssetLoadingPregressNotification =
    QStringLiteral("WQAssetLoadingPregressNotification");
// Posted with object = the asset (QObject*) whenever a load stops, success or not.
inline const QString WQAssetLoadingDidEndNotification = QStringLiteral("WQAssetLoadingDidEndNotification");
inline const QString kLoadingAssetKey = QStringLiteral("kLoadingAssetKey");
inline const QString kAssetLoadedProgressKey = QStringLiteral("kAssetLoadedProgressKey");

// One item of the media browser: a picture, GIF or video of a chat message, a URL, a local file
// or an image in memory. It loads its bytes from the best source (local file, image cache, the
// server's reduced copy, the full-size download) and reports progress and every end of a load
// through the two notifications above. Main thread only.
//
// What a message names is never read from this device: its address is fetched only when it is
// a web one, through the preview fetcher's rule (without the person's tap, only from the
// platform server) and bounds (the size the message states), and the only local files read are
// those the client itself wrote (the message's own file, a download of its address).
class WQAsset : public QObject {
    Q_OBJECT
public:
    enum Type : qint64 { None = 0, Picture = 1, Gif = 2, Video = 3 };
    enum ResolutionType { Normal = 0, Long = 1, Large = 2 };

    WQAsset();
    ~WQAsset() override;

    static std::shared_ptr<WQAsset> assetWithImage(const QImage& image);
    static std::shared_ptr<WQAsset> assetWithURL(const QUrl& url);
    static std::shared_ptr<WQAsset> assetWithvideoURL(const QUrl& url);
    static std::shared_ptr<WQAsset> assetWithMessage(const RVMessageItem& message);

    // The asset a notification names, or null.
    [[nodiscard]] static WQAsset* fromNotificationObject(const QVariant& object);

    void loadUnderlyingAssetAndNotify();
    void performLoadUnderlyingAssetAndNotify();
    void unloadUnderlyingAsset();
    void cancelAnyLoading();
    // Fetches the full-size picture of a picture shown from its reduced copy: the person asked
    // (it counts as their tap).
    void performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    // The same without being asked (auto-load): refused once kMaxAutomaticOriginAttempts
    // downloads have failed, so a picture that keeps failing is not asked for at every end.
    void performAutomaticOriginDownloadIfNeed();
    static constexpr int kMaxAutomaticOriginAttempts = 3;
    // A playable URL: the video's file on this device once it is there, else an empty URL. Never
    // the address: a player given one would fetch it itself, whole and past every bound.
    void getVideoURL(const std::function<void(const QUrl& url)>& block) const;

    // Whether the person opened this medium (the bubble the browser opened on, or "点击加载" on
    // its page): only then is it fetched from an address other than the platform server's.
    void setTapped(bool tapped) { m_tapped = tapped; }
    // The last load brought nothing because the medium is elsewhere and waits for a tap.
    [[nodiscard]] bool waitsForTap() const { return m_waitsForTap; }
    // The full-size picture and its bytes for what the person does with it (save, doodle, send),
    // without changing what the page shows: the one at hand, else fetched as the person's ask
    // within its bounds. done gets a null image when none could be had; it runs after the call,
    // unless the context is gone.
    void withOriginImage(const QObject* context,
                         std::function<void(const QImage& image, const QByteArray& data)> done);
    // The full-size picture's bytes as they came, when they are at hand: the ones shown, the
    // client's own file, or the cache's copy of the address; empty otherwise.
    [[nodiscard]] QByteArray originalBytesAtHand() const;

    [[nodiscard]] qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }
    [[nodiscard]] const QUrl& assetURL() const { return m_assetURL; }
    void setAssetURL(const QUrl& url) { m_assetURL = url; }
    [[nodiscard]] const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    // The stored path, else a file in the user's video or image folder named from the URL.
    [[nodiscard]] QString localFilePath() const;
    void setLocalFilePath(const QString& path) { m_localFilePath = path; }
    [[nodiscard]] const QString& fileSize() const { return m_fileSize; }
    void setFileSize(const QString& size) { m_fileSize = size; }
    [[nodiscard]] qint64 msgid() const { return m_msgid; }
    void setMsgid(qint64 msgid) { m_msgid = msgid; }
    // Until stated or learnt from the full-size picture, the size of the reduced copy on show.
    [[nodiscard]] QSizeF originResolution() const { return m_originResolution; }
    void setOriginResolution(QSizeF size) {
        m_originResolution = size;
        m_resolutionOfReducedCopy = false;
    }
    // Whether originResolution() is the full-size picture's own, not unknown or the reduced copy's.
    [[nodiscard]] bool knowsOriginResolution() const {
        return !m_originResolution.isEmpty() && !m_resolutionOfReducedCopy;
    }
    [[nodiscard]] QWidget* fromView() const { return m_fromView; }
    // An image view also gives its picture as the placeholder.
    void setFromView(QWidget* view);

    // A QImage for pictures and GIFs, a QUrl for videos; invalid until loaded.
    [[nodiscard]] const QVariant& underlyingAsset() const { return m_underlyingAsset; }
    [[nodiscard]] bool hasUnderlyingAsset() const { return m_underlyingAsset.isValid(); }
    [[nodiscard]] QImage underlyingImage() const { return m_underlyingAsset.value<QImage>(); }
    void setUnderlyingAsset(const QVariant& asset) { m_underlyingAsset = asset; }
    [[nodiscard]] bool loadingInProgress() const { return m_loadingInProgress; }
    // The last download of a web video was stopped by the HTTP layer for what its answer did
    // (larger than its message states, stalled, redirected away): it failed, not just not yet.
    [[nodiscard]] bool videoDownloadWasStopped() const { return m_videoDownloadStopCode != 0; }
    // Why (the HTTP layer's error code); 0 when it was not stopped.
    [[nodiscard]] int videoDownloadStopCode() const { return m_videoDownloadStopCode; }
    [[nodiscard]] const QImage& originImage() const { return m_originImage; }
    void setOriginImage(const QImage& image) { m_originImage = image; }
    // Whether the picture on show is the full-size one.
    [[nodiscard]] bool showsOriginImage() const;
    [[nodiscard]] const QByteArray& imageData() const { return m_imageData; }
    void setImageData(const QByteArray& data) { m_imageData = data; }
    [[nodiscard]] QImage placeholderImage() const;
    void setPlaceholderImage(const QImage& image) { m_placeholderImage = image; }
    [[nodiscard]] const QImage& compressedImage() const { return m_compressedImage; }
    void setCompressedImage(const QImage& image) { m_compressedImage = image; }
    [[nodiscard]] int resolutionType() const;

    // The server's reduced copy of a picture URL: "a.jpg" -> "a.jpg_960x960.jpg".
    [[nodiscard]] static QUrl reducedURL(const QUrl& url);
    // A file name for a download of the URL that cannot collide with another URL's, carries no
    // query and stays inside its folder: an MD5 of the whole URL and a short extension.
    [[nodiscard]] static QString localFileNameForURL(const QUrl& url, const QString& defaultExtension);

private:
    // The address when it is a web one (the only kind ever fetched), else empty.
    [[nodiscard]] QUrl webURL() const;
    // The file the address names, for an asset the app made from a file of its own; always
    // empty for one a message names.
    [[nodiscard]] QString ownFileOfURL() const;
    void performLoadUnderlyingImageWithWebURL(const QUrl& url);
    void performDownloadUnderlyingImageWithWebURL(const QUrl& url, bool downloadOriginImage);
    void performDownloadUnderlyingVideoWithWebURL(const QUrl& url);
    void performLoadUnderlyingImageWithLocalFile(const QString& path, bool isOrigin = true);
    void takeLoadedImage(const QImage& image, const QByteArray& data, bool isOrigin);
    void postProgress(double progress);
    void assetLoadingComplete();

    qint64 m_type = None;
    QUrl m_assetURL;
    QString m_fileName;
    std::optional<QString> m_localFilePath;
    QString m_fileSize = QStringLiteral("0");
    qint64 m_msgid = 0;
    QSizeF m_originResolution;
    bool m_resolutionOfReducedCopy = false;
    QPointer<QWidget> m_fromView;
    QVariant m_underlyingAsset;
    bool m_loadingInProgress = false;
    QImage m_originImage;
    QByteArray m_imageData;
    QImage m_placeholderImage;
    mutable QImage m_videoPlaceholder;
    QImage m_compressedImage;
    quint64 m_pictureTicket = 0; // of the preview fetcher
    bool m_fromMessage = false;
    bool m_tapped = false;
    bool m_waitsForTap = false;
    std::shared_ptr<RVBaseRequest> m_videoRequest;
    int m_videoDownloadStopCode = 0;
    int m_failedOriginDownloads = 0;
    // Which load the running callbacks belong to: cancelling moves it on.
    quint64 m_generation = 0;
};
using WQAssetPtr = std::shared_ptr<WQAsset>;
