/*
 * Builds and starts HTTP requests: signed interface calls, downloads, uploads and requests to an
 * address the caller gives. The starting methods set up an RVBaseRequest, wrap the caller's
 * completion in a success and a failure block, and return the running request. Interface and
 * upload addresses come from one server base, shared under a mutex and set by setupServer, or from
 * the configuration while that base is empty. For interface calls and uploads a conversion block
 * first reduces the answer to plain values, which the success block then reads.
 */
#include "RVNetwork.h"

#include "RVFormEncoding.h"
#include "RVMultipartFormData.h"
#include "RVNetworkIdentity.h"

#include "AppConfig.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVNetworkNotifications.h"
#include "RVUdpNetwork.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

const QString kApiBaseKey = QStringLiteral("httpApiBaseUrl");
const QString kUploadUrlKey = QStringLiteral("httpFileUploadUrl");
const QString kDefaultApiBase = QStringLiteral("http://api.lanxutong.com/api");
const QString kDefaultUploadUrl =
    QStringLiteral("https://file.lanxutong.com/api?c=file&m=upFile&dataType=json");

std::mutex g_serverMutex; // guards g_serverBase
QUrl g_serverBase;

// Returns a copy, so the lock is held only while copying and callers work on the URL without it.
QUrl serverBase() {
    std::lock_guard lock(g_serverMutex);
    return g_serverBase;
}

// The envelope's code: a whole number, or the decimal digits of one (an optional minus sign,
// nothing around them); absent counts as 0. Anything else is not an envelope we can trust:
// reading "10002x" as 0 would report a failure as success.
std::optional<int> envelopeCode(const QJsonObject& envelope) {
    const QJsonValue code = envelope.value(QStringLiteral("code"));
    if (code.isUndefined()) {
        return 0;
    }
    if (code.isDouble()) {
        const double number = code.toDouble();
        // Checked before the cast, because converting a double outside int's range is undefined.
        // 10002.0 gives 10002; 10002.5 and 3000000000 give no code.
        if (number != std::trunc(number) || number < INT_MIN || number > INT_MAX) {
            return std::nullopt;
        }
        return int(number);
    }
    if (!code.isString()) {
        return std::nullopt;
    }
    const QString text = code.toString();
    // toInt alone would accept surrounding spaces and a plus sign, and $ in place of \z would let
    // a trailing newline through.
    static const QRegularExpression kWholeNumber(QStringLiteral("\\A-?[0-9]+\\z"));
    bool ok = false;
    // ok stays false when the pattern does not match, and toInt leaves it false when the digits
    // overflow int: "-2" gives -2, "99999999999" gives no code.
    const int number = kWholeNumber.match(text).hasMatch() ? text.toInt(&ok) : 0;
    return ok ? std::optional<int>(number) : std::nullopt;
}

const QString kEnvelopeCode = QStringLiteral("code");
const QString kEnvelopeMsg = QStringLiteral("msg");
const QString kEnvelopeData = QStringLiteral("data");

// The envelope of an interface's answer as the completion takes it, made on the layer's thread:
// its data may be megabytes of JSON. Without a code when the answer is no envelope.
QVariant envelopeOf(const RVBaseRequest& done) {
    const QJsonValue document = done.responseJSONObject();
    const auto code = document.isObject() ? envelopeCode(document.toObject()) : std::nullopt;
    if (!code) {
        // The empty map has no code key; the success block in reqWithMethod recognizes a malformed
        // answer by that.
        return QVariantMap();
    }
    const QJsonObject envelope = document.toObject();
    const QJsonValue msg = envelope.value(kEnvelopeMsg);
    const QJsonValue data = envelope.value(kEnvelopeData);
    // A msg that is a number becomes its digits and a missing one an empty string.
    return QVariantMap{{kEnvelopeCode, *code},
                       {kEnvelopeMsg, msg.isString() ? msg.toString() : msg.toVariant().toString()},
                       {kEnvelopeData, data.isUndefined() ? QVariant() : data.toVariant()}};
}

// The forced logout is for the session the request spoke for: a request made for nobody, or
// for a session that has ended since (a late reply after a sign-out or another sign-in), forces
// no one out.
bool isStillSignedInAs(const RVNetworkIdentity& madeFor) {
    const RVNetworkIdentity now = RVNetworkIdentity::current();
    // The session is compared as well as the uid, so a reply to an earlier session of the same
    // user does not match. A uid of 0 or less never matches, even if the current one is equal.
    return madeFor.uid > 0 && now.uid == madeFor.uid && now.sessionId == madeFor.sessionId;
}

void postForcedLogoutLater() {
    dispatch::mainAsync([] {
        NotificationCenter::defaultCenter().post(RVUserDidExistForReqErrorNotification, RVSignInExpiredText);
    });
}

// An empty completion is allowed and skipped. The block holds its own copy, so the caller's
// function need not outlive the call.
RVBaseRequest::CompletionBlock dataSuccess(const RVNetwork::DataCompletion& completion) {
    return [completion](const RVBaseRequest::Ptr& request) {
        if (completion) {
            completion(true, request->responseData(), std::nullopt);
        }
    };
}

RVBaseRequest::CompletionBlock dataFailure(const RVNetwork::DataCompletion& completion) {
    return [completion](const RVBaseRequest::Ptr& request) {
        if (completion) {
            completion(false, std::nullopt, request->error());
        }
    };
}

} // namespace

QString RVNetwork::apiBaseUrl() {
    const QUrl base = serverBase();
    if (!base.isEmpty()) {
        return base.resolved(QUrl(QStringLiteral("/api"))).toString();
    }
    return AppConfig::string(kApiBaseKey, kDefaultApiBase);
}

QString RVNetwork::backUsableHost(const QVariant& ignored) {
    Q_UNUSED(ignored);
    const QUrl base = serverBase();
    if (!base.isEmpty()) {
        return base.resolved(QUrl(QStringLiteral("/api?c=file&m=upFile&dataType=json"))).toString();
    }
    return AppConfig::string(kUploadUrlKey, kDefaultUploadUrl);
}

bool RVNetwork::isOwnServerUrl(const QString& url) {
    // StrictMode leaves a malformed address invalid instead of repairing it, and isAtOwnOrigin
    // refuses an invalid one.
    return isAtOwnOrigin(QUrl(url, QUrl::StrictMode));
}

// Scheme, host and port must agree with the current interface address; the path is not compared.
// An address with a user name or password in it is refused, and so is every address while the
// interface address has no host.
bool RVNetwork::isAtOwnOrigin(const QUrl& address) {
    const QUrl own(apiBaseUrl());
    if (!address.isValid() || own.host().isEmpty() || address.scheme() != own.scheme() ||
        !address.userInfo().isEmpty()) {
        return false;
    }
    const int defaultPort = own.scheme() == QLatin1String("https") ? 443 : 80;
    return address.port(defaultPort) == own.port(defaultPort) &&
           address.host().compare(own.host(), Qt::CaseInsensitive) == 0;
}

// The base is read again whenever an address is made, so a change applies from the next request
// on. An empty URL brings the configured addresses back.
void RVNetwork::setupServer(const QUrl& serverBaseUrl) {
    std::lock_guard lock(g_serverMutex);
    g_serverBase = serverBaseUrl;
}

RVBaseRequest::Ptr RVNetwork::factoryIMRequest() {
    auto request = RVBaseRequest::create();
    request->setBaseUrl(apiBaseUrl());
    return request;
}

QString RVNetwork::secretKeyWithParamer(const QVariantMap& paramer) {
    return RVUdpNetwork::secretKeyWithParamer(paramer);
}

// The completion gets true with whatever code the envelope carried, so callers still have to check
// that code. False comes with -2 when the answer was no envelope and with -1 when the request
// failed.
RVBaseRequest::Ptr RVNetwork::reqWithMethod(const QString& method, const QVariantMap& paramer, bool isPost,
                                            InterfaceCompletion completionHandler) {
    auto request = factoryIMRequest();
    request->setMethodName(request->baseUrl());

    QVariantMap arguments = paramer;
    // Taken once, so the uid, session and seller sent and the later logout check all speak of the
    // same sign-in, even if it changes while the request runs.
    const RVNetworkIdentity identity = RVNetworkIdentity::current();
    const auto setOrRemove = [&arguments](const QString& key, const QString& value) {
        if (value.isEmpty()) {
            arguments.remove(key);
        } else {
            arguments.insert(key, value);
        }
    };
    arguments.insert(QStringLiteral("cmd"), method);
    arguments.insert(QStringLiteral("uid"), QString::number(identity.uid));
    arguments.insert(QStringLiteral("ctype"), QStringLiteral("3"));
    // Without a session, a session_token passed in by the caller is removed rather than sent
    // beside this uid.
    setOrRemove(QStringLiteral("session_token"), identity.sessionId);
    arguments.insert(QStringLiteral("platform"), QStringLiteral("0"));
    // Unlike session_token, a seller_id from the caller stays when the identity has none.
    if (!identity.sellerId.isEmpty()) {
        arguments.insert(QStringLiteral("seller_id"), identity.sellerId);
    }
    // Has to come after the other arguments: the token is computed from the map as it stands, so
    // one added later would not be covered.
    arguments.insert(QStringLiteral("token"), secretKeyWithParamer(arguments));

    request->setRequestArgument(arguments);
    request->setRequestType(isPost ? RVRequestMethod::Post : RVRequestMethod::Get);
    // Read by the layer on its own thread, so a large answer never holds the window; a reply that
    // does not parse is told apart from a failed request below.
    request->setResponseSerializerType(RVResponseSerializerType::Json);
    request->setResponseConversionBlock(&envelopeOf);

    // Shared, so the success and failure blocks use the same function object after the single
    // move.
    auto completion = std::make_shared<InterfaceCompletion>(std::move(completionHandler));
    request->startWithCompletionBlockWithSuccess(
        [completion, identity](const RVBaseRequest::Ptr& done) {
            const QVariantMap envelope = done->convertedResponse().toMap();
            const QVariant code = envelope.value(kEnvelopeCode);
            if (!code.isValid()) {
                if (*completion) {
                    (*completion)(false, -2, kReplyFormatErrorText, {});
                }
                return;
            }
            // Decided before the completion runs, since that may itself sign out or in and change
            // the current identity. The notification is posted after it, so the caller has its
            // answer first.
            const bool forcesLogout = code.toInt() == kOtherDeviceCode && isStillSignedInAs(identity);
            if (*completion) {
                (*completion)(true, code.toInt(), envelope.value(kEnvelopeMsg).toString(),
                              envelope.value(kEnvelopeData));
            }
            if (forcesLogout) {
                postForcedLogoutLater();
            }
        },
        [completion](const RVBaseRequest::Ptr& failed) {
            if (!*completion) {
                return;
            }
            // The server did answer here, but with a body that could not be read, so the caller
            // sees the same -2 as for an answer without a usable code.
            if (failed->error() && failed->error()->domain == RVNetworkErrorDomainSerialization) {
                (*completion)(false, -2, kReplyFormatErrorText, {});
                return;
            }
            (*completion)(false, -1, kRequestFailedText, {});
        });
    return request;
}

RVBaseRequest::Ptr RVNetwork::reqForDownloadWithUrl(const QString& url, const QString& savePath,
                                                    RVBaseRequest::ProgressBlock progress,
                                                    DataCompletion completionHandler, qint64 statedSize,
                                                    qint64 maxBytes, Reach reach) {
    auto request = RVBaseRequest::create();
    request->setMethodName(url);
    request->setResumableDownloadPath(savePath);
    if (reach == Reach::OwnServerOnly) {
        // The function itself is handed over, so an address is compared with the server base in
        // force when it is asked, not with the one at this call.
        request->setAllowedAddress(&isAtOwnOrigin);
    }
    // Stays unset when neither size is above 0, which leaves the session's own bound in force.
    // With both given the smaller wins: a stated 1000000 allows 1075536, which a maxBytes of
    // 1048576 cuts to 1048576.
    std::optional<qint64> bound;
    if (statedSize > 0) {
        bound = downloadBoundForStatedSize(statedSize);
    }
    if (maxBytes > 0) {
        bound = std::min(bound.value_or(maxBytes), maxBytes);
    }
    if (bound) {
        request->setMaxDownloadBytes(*bound);
    }
    request->setDownloadProgressBlock(std::move(progress));
    request->startWithCompletionBlockWithSuccess(dataSuccess(completionHandler),
                                                 dataFailure(completionHandler));
    return request;
}

qint64 RVNetwork::downloadBoundForStatedSize(qint64 statedSize) {
    constexpr qint64 kMargin = 64 * 1024;
    // One percent plus 64 KiB of slack; the fixed part matters for small files, whose percent
    // rounds down to nothing: 50 gives 50 + 0 + 65536 = 65586.
    return statedSize + statedSize / 100 + kMargin;
}

RVBaseRequest::Ptr RVNetwork::reqForUploadWithFilepath(const QString& filepath, const QString& extArgument,
                                                       RVBaseRequest::ProgressBlock progress,
                                                       UploadCompletion completionHandler) {
    QString uploadUrl = backUsableHost();
    if (uploadUrl.isEmpty()) {
        // No request exists in this case, so the failure goes through mainAsync instead of being
        // called from inside this method, and the caller must expect null.
        dispatch::mainAsync([completionHandler] {
            if (completionHandler) {
                completionHandler(false, {}, kNoFileHostText);
            }
        });
        return nullptr;
    }
    if (!extArgument.isEmpty()) {
        // Appended as it stands. The usual address already ends inside its query, so the text has
        // to bring its own leading "&".
        uploadUrl += extArgument;
    }
    auto request = RVBaseRequest::create();
    request->setMethodName(uploadUrl);
    request->setRequestType(RVRequestMethod::Post);
    request->setUploadProgressBlock(std::move(progress));
    request->setIsSignatureVerification(false);
    request->setIsUrlArgumentsFilterEnabel(false);
    // The file host stores files only for a signed-in session, sent as form fields beside the file.
    const RVNetworkIdentity identity = RVNetworkIdentity::current();
    QVariantMap owner{{QStringLiteral("uid"), QString::number(identity.uid)}};
    if (!identity.sessionId.isEmpty()) {
        owner.insert(QStringLiteral("session_token"), identity.sessionId);
    }
    request->setRequestArgument(owner);
    const QString fileName = filepath.section(QLatin1Char('/'), -1);
    // Path and name are captured by value, because the block may run after this method has
    // returned.
    request->setConstructingBodyBlock([filepath, fileName](RVMultipartFormData& form) {
        form.appendPartWithFileUrl(filepath, QStringLiteral("filename"), fileName,
                                   QStringLiteral("text/plain"));
    });
    // The part before "/api?" is the host that the stored path is joined to. When that text is
    // absent, indexOf gives -1 and left(-1) keeps the whole address.
    const QString prefix = uploadUrl.left(uploadUrl.indexOf(QStringLiteral("/api?")));
    // The stored file's path, read on the layer's thread.
    request->setResponseConversionBlock([](const RVBaseRequest& done) {
        // An answer that is not a JSON object, or has no img_path, ends as an empty string, which
        // the success block reports as a failed upload.
        const QJsonDocument document = QJsonDocument::fromJson(done.responseData().value_or(QByteArray()));
        return QVariant(document.object().value(QStringLiteral("img_path")).toVariant().toString());
    });
    request->startWithCompletionBlockWithSuccess(
        [completionHandler, prefix](const RVBaseRequest::Ptr& done) {
            if (!completionHandler) {
                return;
            }
            const QString path = done->convertedResponse().toString();
            if (path.isEmpty()) {
                completionHandler(false, {}, kUploadFailedText);
                return;
            }
            completionHandler(true, prefix + QLatin1Char('/') + path, {});
        },
        [completionHandler](const RVBaseRequest::Ptr&) {
            if (completionHandler) {
                completionHandler(false, {}, kRequestFailedText);
            }
        });
    return request;
}

// Adds no identity, session or token. The arguments travel only in a POST body; for a GET the
// address must already carry them.
RVBaseRequest::Ptr RVNetwork::reqForCustomeWithUrl(const QString& url, const QVariantMap& paramer,
                                                   bool isPost, DataCompletion completionHandler) {
    RVURLRequest custom;
    custom.url = QUrl(url);
    custom.timeoutInterval = 20.0;
    if (isPost) {
        custom.httpMethod = "POST";
        custom.httpBody = RVFormEncoding::queryString(paramer);
        custom.headerFields.append(qMakePair(QByteArray("Content-Type"),
                                             QByteArray("application/x-www-form-urlencoded; charset=utf-8")));
    }
    auto request = RVBaseRequest::create();
    request->setCustomRequest(custom);
    request->startWithCompletionBlockWithSuccess(dataSuccess(completionHandler),
                                                 dataFailure(completionHandler));
    return request;
}
