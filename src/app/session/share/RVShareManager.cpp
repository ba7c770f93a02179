/*
 * Builds share and sign-in requests for the messaging app and turns its later answers into a
 * status and a text. A request stores its completion in the singleton before it is sent. The
 * answer comes back as a URL through shareManagerHandleOpenURL or handleOpenUniversalLink and ends
 * in onResp, which picks the stored completion by response type. There is one slot for shares and
 * one for sign-in, so a newer completion takes the place of an older one.
 */
#include "RVShareManager.h"

#include "AppConfig.h"
#include "ImageDataType.h"
#include "MessagingAppApi.h"
#include "RVControllerPushHelper.h"

namespace {

const QString kAuthScope = QStringLiteral("snsapi_userinfo");
const QString kAuthState = QStringLiteral("com.rovik.tessel.guide");

// Gives both halves of an outcome at once, the text as result and the status through the pointer;
// a code without its own case counts as failed.
QString statusText(int errCode, int* status) {
    switch (errCode) {
    case MessagingAppResp::kSuccess:
        *status = RVShareManager::Success;
        return QStringLiteral("成功");
    case MessagingAppResp::kUserCancel:
        *status = RVShareManager::Cancelled;
        return QStringLiteral("用户已取消");
    case MessagingAppResp::kAuthDeny:
        *status = RVShareManager::Refused;
        return QStringLiteral("用户已拒绝");
    default:
        *status = RVShareManager::Failed;
        return QStringLiteral("失败");
    }
}

} // namespace

// Runs at the first sharedManager() call, which is when the app id gets registered;
// configureServer and checkAppInstalled do not touch the singleton and so do not trigger it.
RVShareManager::RVShareManager() {
    const QString appId = AppConfig::string(kAppIdKey, QStringLiteral("wxd80a5f3e9b6c2714"));
    const QString universalLink =
        AppConfig::string(QStringLiteral("brandWebHost"), QStringLiteral("https://www.lanxutong.com")) +
        QStringLiteral("/vesk/");
    MessagingAppApi::registerApp(appId, universalLink);
}

RVShareManager& RVShareManager::sharedManager() {
    static RVShareManager instance;
    return instance;
}

void RVShareManager::configureServer(const QUrl& baseUrl) {
    MessagingAppApi::setServiceUrl(baseUrl);
}

bool RVShareManager::checkAppInstalled(int platform) {
    return platform == 0 && MessagingAppApi::isAppInstalled();
}

QList<int> RVShareManager::availableaSharePlatforms() {
    return checkAppInstalled(0) ? QList<int>{Timeline, FriendChat} : QList<int>{};
}

void RVShareManager::shareWithContent(const RVShareContentItem& item, int shareType,
                                      ShareCompletion shareCompletionHandler) {
    // Stored before the request is built, because the overload below may report a failure before
    // it returns.
    sharedManager().m_shareCompletionHandler = std::move(shareCompletionHandler);
    shareWithContent(item, shareType);
}

void RVShareManager::report(int status, const QString& message) const {
    if (m_shareCompletionHandler) {
        m_shareCompletionHandler(status, message);
    }
}

QByteArray RVShareManager::thumbnailData(const QImage& image) {
    QByteArray data = ImageDataType::jpegData(image, 1.0);
    // An encoding of 40000 bytes exceeds 32768 and is made again at 0.6; one of exactly 32768
    // bytes is kept.
    if (data.size() > kThumbLimit) {
        data = ImageDataType::jpegData(image, 0.6);
    }
    return data;
}

void RVShareManager::shareWithContent(const RVShareContentItem& item, int shareType) {
    RVShareManager& manager = sharedManager();
    // Lets only 0 and 1 through, so the scene choice further down can treat whatever is not
    // Timeline as a friend chat.
    if (shareType < Timeline || shareType > FriendChat) {
        manager.report(Failed, QStringLiteral("不支持的分享类型"));
        return;
    }
    if (!MessagingAppApi::isAppInstalled()) {
        manager.report(NotInstalled, QStringLiteral("未安装微信"));
        return;
    }
    SendMessageToAppReq request;
    MessagingMediaMessage& message = request.message;
    message.title = item.shareTitle;
    message.description = item.shareDescription;
    // An image share carries its picture in media.imageData instead.
    if (item.contentType != RVShareContentItem::Image) {
        message.thumbData = thumbnailData(item.thumbImage);
    }
    MessagingMediaObject& media = message.mediaObject;
    switch (item.contentType) {
    case RVShareContentItem::Text:
        // A text share sends its words in request.text and leaves the media object at its
        // defaults.
        request.bText = true;
        request.text = item.shareTitle;
        break;
    case RVShareContentItem::Image:
        media.type = MessagingMediaObject::Type::Image;
        media.imageData = ImageDataType::jpegData(item.bigImage, 1.0);
        break;
    case RVShareContentItem::Music:
        // Music and video end here without a request, so the completion runs before the call
        // returns.
        manager.report(Failed, QStringLiteral("不支持音乐内容分享"));
        return;
    case RVShareContentItem::Video:
        manager.report(Failed, QStringLiteral("不支持视频内容分享"));
        return;
    case RVShareContentItem::WebPage:
        media.type = MessagingMediaObject::Type::WebPage;
        media.webpageUrl = item.shareUrl;
        break;
    case RVShareContentItem::MiniProgram:
        media.type = MessagingMediaObject::Type::MiniProgram;
        media.webpageUrl = item.shareUrl;
        media.userName = item.userName;
        media.path = item.miniProgramPath;
        // The cover comes from bigImage and goes through the same size step as the thumbnail,
        // which comes from thumbImage.
        media.hdImageData = thumbnailData(item.bigImage);
        media.miniProgramType = 2;
        break;
    default:
        manager.report(Failed, QStringLiteral("不支持的内容类型"));
        return;
    }
    request.scene = shareType == Timeline ? SendMessageToAppReq::Timeline : SendMessageToAppReq::Session;
    // Only a failed send is reported here. After a successful one the outcome arrives through
    // onResp, so reporting it here as well would call the completion twice.
    MessagingAppApi::sendReq(request, [](bool sent) {
        if (!sent) {
            sharedManager().report(Failed, QStringLiteral("分享数据异常"));
        }
    });
}

void RVShareManager::sendWechatAuthRequestWithCompletionHandler(AuthCompletion handler) {
    // Checked before the handler is stored, so a refused request leaves the waiting handler of an
    // earlier one in place.
    if (!MessagingAppApi::isAppInstalled()) {
        if (handler) {
            handler(NotInstalled, QString(), QStringLiteral("应用未安装"));
        }
        return;
    }
    RVShareManager& manager = sharedManager();
    manager.m_shareAutoReqCompletionHandler = std::move(handler);
    const SendAuthReq request{kAuthScope, kAuthState};
    MessagingAppApi::sendAuthReq(
        request, RVControllerPushHelper::getCurrentDisplayCtl(), &manager, [](bool sent) {
            // Reads the slot when the send result arrives, not when the request was made.
            const AuthCompletion& stored = sharedManager().m_shareAutoReqCompletionHandler;
            if (!sent && stored) {
                stored(Failed, QString(), QStringLiteral("失败"));
            }
        });
}

bool RVShareManager::shareManagerHandleOpenURL(const QUrl& url, const QString& sourceApplication) {
    (void)sourceApplication;
    return MessagingAppApi::handleOpenURL(url, &sharedManager());
}

bool RVShareManager::handleOpenUniversalLink(const QUrl& webpageUrl) {
    // Tried as a universal link first and then as an ordinary opened URL; the result is false only
    // when neither way takes it.
    if (MessagingAppApi::handleOpenUniversalLink(webpageUrl, this)) {
        return true;
    }
    return shareManagerHandleOpenURL(webpageUrl, QString());
}

void RVShareManager::onResp(const MessagingAppResp& resp) {
    int status = Failed;
    const QString text = statusText(resp.errCode, &status);
    switch (resp.type) {
    case MessagingAppResp::Type::Auth:
        if (m_shareAutoReqCompletionHandler) {
            // The code is handed on only with Success; for the other statuses the handler gets an
            // empty string.
            m_shareAutoReqCompletionHandler(status, status == Success ? resp.code : QString(), text);
        }
        return;
    case MessagingAppResp::Type::Pay:
        return;
    case MessagingAppResp::Type::SendMessage:
        report(status, text);
        return;
    }
}
