#pragma once

#include "RVIMClientCallbackDelegate.h"
#include "RVNetworkConfigDelegate.h"
#include "RVUdpNetworkCallbackDelegate.h"
#include "RemoteNotificationsDelegate.h"
#include "UserNotificationCenterDelegate.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class RVDesktopNotifier;
struct RVAccount;

class UIAlertController;
class UIWindow;
struct Notification;

// The application delegate: owns the window, runs the start-up sequence, chooses and replaces
// the root (crash-loop repair screen, login flow or tab bar), handles the forced logout, the
// remote notifications and opened URLs, and is the callback delegate of the IM connection, of
// the request client over the link and of the HTTP request configuration.
class AppDelegate : public QObject,
                    public RVNetworkConfigDelegate,
                    public RVIMClientCallbackDelegate,
                    public RVUdpNetworkCallbackDelegate,
                    public UserNotificationCenterDelegate,
                    public RemoteNotificationsDelegate {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // Points the link, the uploads and the HTTP layer at the platform server.
    static void configureServer(const QUrl& baseUrl);

    bool didFinishLaunchingWithOptions();
    [[nodiscard]] UIWindow* window() const { return m_window.get(); }

    void configRootController();
    // The window's title: the signed-in account (its nickname and uid) and the app's name.
    [[nodiscard]] static QString windowTitleFor(const RVAccount* account);
    void remoteLoginHandle(const Notification& notification);
    void registerRemoteNotifications();
    void configBaiduSDK();
    void setupNetworkConfig();
    void didEnterForegroundWithRemoteNotiWithUserInfo(const QVariantMap& userInfo);
    void applicationDidEnterBackground();
    bool openURL(const QUrl& url, const QString& sourceApplication = {});
    bool continueUserActivity(const QUrl& webpageURL);

    // Where opened URLs and universal links go: the share manager installs these.
    static void
    setOpenURLHandler(std::function<bool(const QUrl& url, const QString& sourceApplication)> handler);
    static void setUniversalLinkHandler(std::function<void(const QUrl& url)> handler);
    [[nodiscard]] static QString universalLinkPrefix();

    // RVNetworkConfigDelegate
    std::optional<QVariantMap>
    signatureVerificationWithOriginalArgument(const QVariantMap& argument) override;
    QMap<QString, QString> requestHeaderFieldValueDictionary() override;
    // RVIMClientCallbackDelegate
    void imClientDidOutputLog(const QString& line) override;
    void imClientDidLoginOut() override;
    void imClientDidTimeout() override;
    void imClientDidOk() override;
    // RVUdpNetworkCallbackDelegate
    void udpNetworkOutputLog(const QString& line) override;
    void udpNetworkCommonReqErrorCallback(const QString& code) override;
    // UserNotificationCenterDelegate
    void willPresentNotification(const QVariantMap& userInfo,
                                 std::function<void(int options)> completion) override;
    void didReceiveNotificationResponse(const QVariantMap& userInfo,
                                        std::function<void()> completion) override;
    // RemoteNotificationsDelegate
    void didRegisterForRemoteNotificationsWithDeviceToken(const QVariant& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(const QString& error) override;

    // A forced logout that names no text: the account was signed in on another device. (One the
    // server's code or link state forces says RVSignInExpiredText.)
    inline static const QString kForcedLogoutText = QStringLiteral("您的账号已在其他设备登录");
    // What the user reads when the local store lets them down: a short title and the detail.
    inline static const QString kUserStoreRecoveredText = QStringLiteral("聊天记录文件已损坏");
    inline static const QString kUserStoreRecoveredDetail =
        QStringLiteral("旧文件已另存，正在从服务器重新获取聊天记录");
    inline static const QString kMessagesNotStoredText = QStringLiteral("存储空间不足，部分消息未能保存");
    inline static const QString kMessagesNotStoredDetail =
        QStringLiteral("请清理存储空间，未能保存的消息会重新获取");
    inline static const QString kCommonStoreRecoveredText = QStringLiteral("账号数据已损坏");
    inline static const QString kCommonStoreRecoveredDetail = QStringLiteral("旧文件已另存，请重新登录");
    inline static const QString kStoreUnwritableText = QStringLiteral("无法保存数据");
    inline static const QString kStoreUnwritableDetail =
        QStringLiteral("请检查存储空间和应用数据目录的读写权限，否则登录状态和聊天记录都不能保留");
    inline static const QString kCrashReporterAppIdKey = QStringLiteral("crashReporterAppId");
    inline static const QString kMapAccessKeyKey = QStringLiteral("mapSdkAccessKey");

private:
    void updateWindowTitle();
    void showRepairScreen();
    void presentForcedLogoutAlert(const QString& text);
    // An alert with one "确定" over whatever is on screen.
    void presentStoreAlert(const QString& title, const QString& detail);

    std::unique_ptr<UIWindow> m_window;
    std::unique_ptr<RVDesktopNotifier> m_desktopNotifier;
    // The forced-logout alert on screen: a root switch re-shows it over the new root, so the
    // user still reads why the session ended.
    QPointer<UIAlertController> m_forcedLogoutAlert;
};
