/*
 * Sends share and sign-in requests to the messaging app's service over HTTP and turns each answer
 * into a URL of the kind the app would open in this application. A request passes its checks, is
 * posted by handToApp, and its answer is packed by answerUrl and given to the registered opener on
 * the main thread. That URL is expected back through handleOpenURL, which unpacks it and calls the
 * delegate. Registration has to come first, because the app id serves as both the sender's name
 * and the scheme of the answer URL. All calls share one process-wide state.
 */
#include "MessagingAppApi.h"

#include "AppConfig.h"
#include "BoundedReply.h"
#include "Dispatch.h"
#include "Log.h"
#include "MessagingAppDelegate.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace {

struct ApiState {
    QString appId;
    QString universalLink;
    QUrl serviceUrl;
    std::optional<bool> installed; // unset: the built-in setting decides
    std::function<void(const QUrl&)> openInApplication;
    std::unique_ptr<QNetworkAccessManager> network;
};

// Built on first use, so it does not depend on the initialisation order of other statics. Access
// to the fields is not locked.
ApiState& state() {
    static ApiState instance;
    return instance;
}

QNetworkAccessManager& network() {
    if (!state().network) {
        state().network = std::make_unique<QNetworkAccessManager>();
        // Gone while the application is whole: Qt runs post routines first in its destructor.
        qAddPostRoutine([] { state().network.reset(); });
    }
    return *state().network;
}

QString mediaTypeName(MessagingMediaObject::Type type) {
    switch (type) {
    case MessagingMediaObject::Type::WebPage:
        return QStringLiteral("webpage");
    case MessagingMediaObject::Type::Image:
        return QStringLiteral("image");
    case MessagingMediaObject::Type::MiniProgram:
        return QStringLiteral("miniprogram");
    case MessagingMediaObject::Type::None:
        break;
    }
    // Also reached by a value outside the enumeration. There is no default label, so compilers can
    // warn when a new type is not handled.
    return QStringLiteral("none");
}

// The request as the app receives it; picture data travels as its size.
QJsonObject shareJson(const SendMessageToAppReq& request) {
    const MessagingMediaMessage& message = request.message;
    const MessagingMediaObject& media = message.mediaObject;
    QJsonObject json{{QStringLiteral("appid"), state().appId},
                     {QStringLiteral("scene"), request.scene},
                     {QStringLiteral("bText"), request.bText}};
    // A text request ends here with its four keys. Any other request carries all media keys,
    // whatever its type, and the unused ones hold their current values.
    if (request.bText) {
        json.insert(QStringLiteral("text"), request.text);
        return json;
    }
    json.insert(QStringLiteral("title"), message.title);
    json.insert(QStringLiteral("description"), message.description);
    json.insert(QStringLiteral("thumb_bytes"), message.thumbData.size());
    json.insert(QStringLiteral("media"),
                QJsonObject{{QStringLiteral("type"), mediaTypeName(media.type)},
                            {QStringLiteral("webpageUrl"), media.webpageUrl},
                            {QStringLiteral("image_bytes"), media.imageData.size()},
                            {QStringLiteral("userName"), media.userName},
                            {QStringLiteral("path"), media.path},
                            {QStringLiteral("hd_image_bytes"), media.hdImageData.size()},
                            {QStringLiteral("miniProgramType"), media.miniProgramType}});
    return json;
}

// Looks only at the text or at the media type: a web page without an address still counts as a
// request.
bool isEmptyRequest(const SendMessageToAppReq& request) {
    if (request.bText) {
        return request.text.isEmpty();
    }
    return request.message.mediaObject.type == MessagingMediaObject::Type::None;
}

void finishLater(const MessagingAppApi::SentCompletion& completion, bool sent) {
    if (completion) {
        // Queued rather than called directly, so a refused request does not call back into its
        // caller before sendReq or sendAuthReq has returned.
        dispatch::mainAsync([completion, sent] { completion(sent); });
    }
}

// Hands the request to the app; the app's answer is opened in this application afterwards.
void handToApp(const QString& path, const QJsonObject& body, MessagingAppResp::Type type,
               MessagingAppApi::SentCompletion completion) {
    // The path begins with a slash, so it replaces any path of the service URL: a base ending in
    // /api still posts to /messaging/share at the root of the host.
    QNetworkRequest request(state().serviceUrl.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    BoundedReply::take(reply, [type, completion](const BoundedReply::Answer& taken) {
        // On failure the sender learns of it through the completion alone; no answer URL is opened
        // and the delegate is not called.
        if (!taken.ok()) {
            logWarning(
                QStringLiteral("the messaging app did not take the request: %1").arg(taken.errorString));
            if (completion) {
                completion(false);
            }
            return;
        }
        const QJsonObject& answer = taken.object;
        MessagingAppResp resp;
        resp.type = type;
        // A missing or non-numeric errCode reads as 0, and missing strings as empty.
        resp.errCode = answer.value(QStringLiteral("errCode")).toInt();
        resp.code = answer.value(QStringLiteral("code")).toString();
        resp.state = answer.value(QStringLiteral("state")).toString();
        if (completion) {
            // True means that the app took the request, not that the user agreed to it; that
            // outcome travels in errCode. The completion runs before the answer URL is queued, so
            // the sender hears of the hand-over first.
            completion(true);
        }
        // Built now with the current app id, while the opener is looked up only when the queued
        // call runs. A later registerApp does not alter this URL, but a new opener would receive
        // it.
        const QUrl url = MessagingAppApi::answerUrl(resp);
        dispatch::mainAsync([url] {
            if (state().openInApplication) {
                state().openInApplication(url);
            }
        });
    });
}

} // namespace

// A second call replaces the first registration. An empty universal link is accepted; it only
// makes handleOpenUniversalLink refuse every link.
bool MessagingAppApi::registerApp(const QString& appId, const QString& universalLink) {
    if (appId.isEmpty()) {
        return false;
    }
    state().appId = appId;
    state().universalLink = universalLink;
    return true;
}

bool MessagingAppApi::isRegistered() {
    return !state().appId.isEmpty();
}

bool MessagingAppApi::isAppInstalled() {
    // A value from setAppInstalled wins over the configuration, where a missing entry counts as
    // installed.
    if (state().installed) {
        return *state().installed;
    }
    return AppConfig::value(QStringLiteral("messagingAppInstalled"), true).toBool();
}

void MessagingAppApi::sendReq(const SendMessageToAppReq& request, SentCompletion completion) {
    // All three refusals look the same to the caller: the completion gets false and nothing is
    // sent.
    if (!isRegistered() || !isAppInstalled() || isEmptyRequest(request)) {
        finishLater(completion, false);
        return;
    }
    handToApp(QStringLiteral("/messaging/share"), shareJson(request), MessagingAppResp::Type::SendMessage,
              std::move(completion));
}

void MessagingAppApi::sendAuthReq(const SendAuthReq& request, UIViewController* viewController,
                                  MessagingAppDelegate* delegate, SentCompletion completion) {
    (void)viewController;
    (void)delegate; // the answer comes back through the open-URL path, like every other
    // The scope is required, whereas an empty state is passed on as it is.
    if (!isRegistered() || !isAppInstalled() || request.scope.isEmpty()) {
        finishLater(completion, false);
        return;
    }
    const QJsonObject body{{QStringLiteral("appid"), state().appId},
                           {QStringLiteral("scope"), request.scope},
                           {QStringLiteral("state"), request.state}};
    handToApp(QStringLiteral("/messaging/auth"), body, MessagingAppResp::Type::Auth, std::move(completion));
}

QUrl MessagingAppApi::answerUrl(const MessagingAppResp& resp) {
    QUrl url;
    url.setScheme(state().appId);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("errCode"), QString::number(resp.errCode));
    switch (resp.type) {
    case MessagingAppResp::Type::SendMessage:
        url.setHost(QStringLiteral("send"));
        break;
    case MessagingAppResp::Type::Auth:
        url.setHost(QStringLiteral("oauth"));
        if (!resp.code.isEmpty()) {
            query.addQueryItem(QStringLiteral("code"), resp.code);
        }
        query.addQueryItem(QStringLiteral("state"), resp.state);
        break;
    case MessagingAppResp::Type::Pay:
        url.setHost(QStringLiteral("pay"));
        break;
    }
    url.setQuery(query);
    return url;
}

bool MessagingAppApi::handleOpenURL(const QUrl& url, MessagingAppDelegate* delegate) {
    // QUrl stores schemes in lower case, so an app id with capitals would not match in an exact
    // comparison.
    if (!isRegistered() || url.scheme().compare(state().appId, Qt::CaseInsensitive) != 0) {
        return false;
    }
    MessagingAppResp resp;
    const QString host = url.host();
    if (host == QLatin1String("send")) {
        resp.type = MessagingAppResp::Type::SendMessage;
    } else if (host == QLatin1String("oauth")) {
        resp.type = MessagingAppResp::Type::Auth;
    } else if (host == QLatin1String("pay")) {
        resp.type = MessagingAppResp::Type::Pay;
    } else {
        return false;
    }
    const QUrlQuery query(url);
    bool ok = false;
    resp.errCode = query.queryItemValue(QStringLiteral("errCode")).toInt(&ok);
    // A missing errCode gives an empty string, which does not parse either. The URL is then
    // refused as a whole, before the delegate sees a half-filled response.
    if (!ok) {
        return false;
    }
    // Full decoding restores characters that the default form may leave escaped.
    resp.code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    resp.state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (delegate) {
        delegate->onResp(resp);
    }
    // True says that the URL was one of ours, even when there was no delegate to tell.
    return true;
}

bool MessagingAppApi::handleOpenUniversalLink(const QUrl& webpageUrl, MessagingAppDelegate* delegate) {
    if (!isRegistered() || state().universalLink.isEmpty()) {
        return false;
    }
    const QString prefix = state().universalLink + state().appId + QLatin1Char('/');
    const QString link = webpageUrl.toString();
    if (!link.startsWith(prefix)) {
        return false;
    }
    return handleOpenURL(QUrl(state().appId + QStringLiteral("://") + link.mid(prefix.size())), delegate);
}

void MessagingAppApi::setServiceUrl(const QUrl& url) {
    state().serviceUrl = url;
}

void MessagingAppApi::setAppInstalled(bool installed) {
    state().installed = installed;
}

void MessagingAppApi::setOpenURLInApplication(std::function<void(const QUrl&)> open) {
    // An empty function is allowed; answers are then dropped after the completion has run.
    state().openInApplication = std::move(open);
}

// Undoes the registration and the installed override only. The service URL, the opener and the
// network manager stay, so requests work again after the next registerApp.
void MessagingAppApi::reset() {
    state().appId.clear();
    state().universalLink.clear();
    state().installed.reset();
}
