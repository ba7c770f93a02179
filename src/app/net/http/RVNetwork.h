#pragma once

#include "RVBaseRequest.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The one entry to the HTTP request layer: signed calls to the platform's HTTP API, downloads
// to a file, the file upload and caller-built requests. Completions run on the main thread.
class RVNetwork {
public:
    // (status, code, msg, data): status is true for every reply that parsed; only code 0 is success.
    using InterfaceCompletion =
        std::function<void(bool status, int code, const QString& msg, const QVariant& data)>;
    using DataCompletion = std::function<void(bool success, const std::optional<QByteArray>& data,
                                              const std::optional<RVNetworkError>& error)>;
    using UploadCompletion = std::function<void(bool success, const QString& url, const QString& message)>;

    inline static const QString kRequestFailedText = QStringLiteral("网络请求失败，请重试");
    inline static const QString kReplyFormatErrorText = QStringLiteral("返回内容格式错误");
    inline static const QString kNoFileHostText = QStringLiteral("获取文件服务器失败，请稍后重试");
    inline static const QString kUploadFailedText = QStringLiteral("文件上传失败，请重试");
    // The reply code of a session that has been signed in elsewhere.
    static constexpr int kOtherDeviceCode = 10002;

    // Where a download may go: any web address (a file the person asked for), or the platform
    // server's own origin only, its address and each redirect's alike (what the client fetches
    // by itself); one elsewhere fails as RVNetworkErrorAddressOutOfReach, nothing asked there.
    enum class Reach { AnyWebAddress, OwnServerOnly };

    static RVBaseRequest::Ptr reqWithMethod(const QString& method, const QVariantMap& paramer, bool isPost,
                                            InterfaceCompletion completionHandler);
    // savePath is a file path or an existing folder; progress runs off the main thread. With the
    // size its message states (above 0), the download stops a little past that size (error
    // RVNetworkErrorDownloadTooLarge) and keeps nothing of it.
    // maxBytes (above 0) bounds the download whatever its message states: a kind of file that
    // cannot be larger, such as a voice.
    static RVBaseRequest::Ptr reqForDownloadWithUrl(const QString& url, const QString& savePath,
                                                    RVBaseRequest::ProgressBlock progress,
                                                    DataCompletion completionHandler, qint64 statedSize = 0,
                                                    qint64 maxBytes = 0, Reach reach = Reach::AnyWebAddress);
    // The most a download of a file whose message states that size may bring: a message's size
    // may be rounded or count a little less than the host serves, never a whole file more.
    [[nodiscard]] static qint64 downloadBoundForStatedSize(qint64 statedSize);
    // Null (after the completion has been queued) when no file host is known.
    static RVBaseRequest::Ptr reqForUploadWithFilepath(const QString& filepath, const QString& extArgument,
                                                       RVBaseRequest::ProgressBlock progress,
                                                       UploadCompletion completionHandler);
    static RVBaseRequest::Ptr reqForCustomeWithUrl(const QString& url, const QVariantMap& paramer,
                                                   bool isPost, DataCompletion completionHandler);

    // The file upload URL.
    [[nodiscard]] static QString backUsableHost(const QVariant& ignored = {});
    // A new, unstarted request aimed at the API base URL.
    [[nodiscard]] static RVBaseRequest::Ptr factoryIMRequest();
    // The signature: 32 upper-case hex digits, the same recipe and salt as the link's signing.
    [[nodiscard]] static QString secretKeyWithParamer(const QVariantMap& paramer);

    // The API base URL ("/api" on the API host) and the file upload URL, from the settings file
    // unless the platform server's address has been set.
    [[nodiscard]] static QString apiBaseUrl();
    // Whether the address is at the platform server's own origin: the scheme, host and port the
    // client was given, exactly (another name of the same machine may be another program's).
    // Media is fetched without a tap from there only: a peer's message may name any address.
    [[nodiscard]] static bool isOwnServerUrl(const QString& url);
    [[nodiscard]] static bool isAtOwnOrigin(const QUrl& address);
    static void setupServer(const QUrl& serverBaseUrl);
};
