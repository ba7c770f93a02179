/*
 * Starts the client and then answers account, connection, notification and URL events while it
 * runs. didFinishLaunchingWithOptions sets up services, observers and screens first and only then
 * shows a root: the repair screen, or what configRootController picks from the signed-in state.
 * Login and logout notifications lead back to configRootController, which replaces the whole root.
 * A forced logout ends the session and shows an alert, which has to survive that replacement. The
 * shared services hold this object as their delegate, so the destructor detaches it from them.
 */
#include "AppDelegate.h"

#include "AppConfig.h"
#include "AppState.h"
#include "CellularDataMonitor.h"
#include "CrashReporter.h"
#include "Dispatch.h"
#include "KeyboardManager.h"
#include "Log.h"
#include "MapManager.h"
#include "MapSearch.h"
#include "MessagingAppApi.h"
#include "NotificationCenter.h"
#include "OfficeDocumentConverter.h"
#include "QtTranslations.h"
#include "RVAccount.h"
#include "RVAccountManager.h"
#include "RVAccountNotifications.h"
#include "RVAutoLoginController.h"
#include "RVBootingProtection.h"
#include "RVChatContentReviewController.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVCodeScanController.h"
#include "RVControllerPushHelper.h"
#include "RVDatabaseManager.h"
#include "RVDatabaseNotifications.h"
#include "RVDesktopNotifier.h"
#include "RVFilesScreens.h"
#include "RVForwardMessageController.h"
#include "RVGoodsShare.h"
#include "RVHomeScreens.h"
#include "RVIMClientManager.h"
#include "RVJobScreens.h"
#include "RVLogManager.h"
#include "RVLoggerManager.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageListController.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVMessageReadManager.h"
#include "RVMineGoodsShare.h"
#include "RVMineModule.h"
#include "RVNavigationController.h"
#include "RVNetwork.h"
#include "RVNetworkConfig.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPickerPreviewVC.h"
#include "RVPhotoPreviewChooseController.h"
#include "RVProtectionController.h"
#include "RVScreenRegistry.h"
#include "RVShareManager.h"
#include "RVTabBarController.h"
#include "RVTabRootPlaceholderController.h"
#include "RVUdpConfig.h"
#include "RVUdpFileTaskManager.h"
#include "RVUdpNetwork.h"
#include "RVVoiceScreens.h"
#include "RVWebViewController.h"
#include "RemoteNotifications.h"
#include "ScreenSaverInhibitor.h"
#include "SystemFont.h"
#include "UIAccessibility.h"
#include "UIAlertController.h"
#include "UIColorXXKit.h"
#include "UIKeyboardNavigation.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"
#include "WQBrowserContainerController.h"
#include "WQMT_BaseChatController.h"
#include "WQPaintMainController.h"
#include "WQShortVideoController.h"
#include "WQStaticMapURL.h"
#include "WebContent.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {

// Held outside the class instance so that the static setters work without an AppDelegate. It is
// empty until set, which is why the callers test it before calling.
std::function<bool(const QUrl&, const QString&)>& openURLHandler() {
    static std::function<bool(const QUrl&, const QString&)> handler;
    return handler;
}

std::function<void(const QUrl&)>& universalLinkHandler() {
    static std::function<void(const QUrl&)> handler;
    return handler;
}

// Always yields a usable root: when no login screen is registered, a placeholder with the login
// title takes its place inside the same kind of navigation controller.
UIViewController* makeLoginRoot() {
    UIViewController* login = RVScreenRegistry::create(QStringLiteral("RVAutoLoginController"));
    if (!login) {
        login = new RVTabRootPlaceholderController(QStringLiteral("一键登录"));
    }
    return new RVNavigationController(login);
}

} // namespace

AppDelegate::AppDelegate() = default;

// The shared services outlive this object and would otherwise call into freed memory. The
// comparisons with this keep the destructor from removing a delegate that someone else has
// installed since.
AppDelegate::~AppDelegate() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (RVIMClientManager::shared().callbackDelegate() == this) {
        RVIMClientManager::shared().setCallbackDelegate(nullptr);
    }
    if (RVUdpNetwork::shared().callbackDelegate() == this) {
        RVUdpNetwork::shared().setCallbackDelegate(nullptr);
    }
    if (RVNetworkConfig::sharedConfig().delegate() == this) {
        RVNetworkConfig::sharedConfig().setDelegate(nullptr);
    }
    if (UserNotificationCenter::current().delegate() == this) {
        UserNotificationCenter::current().setDelegate(nullptr);
    }
    RemoteNotifications::shared().setDelegate(nullptr);
    UrlOpener::shared().setNoticePresenter({});
    // Launch creates the notifier just before it starts the inhibitor, so a notifier that exists
    // also tells that the inhibitor needs stopping.
    if (m_desktopNotifier) {
        m_desktopNotifier->stop();
        ScreenSaverInhibitor::shared().stop();
    }
    // Lets go of the controllers while the window and this object are still whole, rather than
    // during member destruction.
    if (m_window) {
        m_window->setRootViewController(nullptr);
    }
}

// Hands the same base address to each part that talks to the platform server. It is static, so it
// can run before an AppDelegate exists.
void AppDelegate::configureServer(const QUrl& baseUrl) {
    RVUdpConfig::setupServer(baseUrl);
    RVUdpFileTaskManager::shared().setupFileServerWithBaseUrl(baseUrl);
    RVNetwork::setupServer(baseUrl);
    RVAutoLoginController::configureServer(baseUrl);
    RVWebViewController::configureServer(baseUrl);
    RVShareManager::configureServer(baseUrl);
    MapSearch::setServiceUrl(baseUrl);
    WQStaticMapURL::configureServer(baseUrl);
    RVVoiceScreens::configureServer(baseUrl);
}

bool AppDelegate::didFinishLaunchingWithOptions() {
    QtTranslations::install();
    m_window = std::make_unique<UIWindow>();
    WebContent::prepareWindow(m_window.get());
    UIView::setBackgroundColor(m_window.get(), Qt::white);
    UIAccessibility::install();
    // Near black, between the kit's white halos: at least 3:1 against white pages, the red
    // buttons and dark pictures alike (the brand red would vanish against its own buttons).
    UIKeyboardNavigation::shared().setFocusRingColor(UIColorXXKit::textBlackColor());

    const QString version = RVTabBarController::shortVersionString();
    // Started ahead of the map, logging and network set-up, so a crash in those steps comes after
    // the reporter is running.
    CrashReporter::startWithAppId(AppConfig::string(kCrashReporterAppIdKey, QStringLiteral("0b7d93e5a1")));
    CrashReporter::setAppVersion(version);
    RVNetworkReachabilityManager::sharedNetManager();
    configBaiduSDK();
    RVLoggerManager::startServer();
    // The lambda captures nothing, so the handler stays valid after this object is gone.
    RVMessageParserManager::shared().setLogPullHandler(
        [](const RVLogItem& item) { RVLogManager::sharedLogManager().didReceivePullLogReq(item); });
    RVLogManager::sharedLogManager().appLaunchFinish();
    // Installs this object as the network and connection delegate before the first root controller
    // is made, so callbacks set off by that screen already have a receiver.
    setupNetworkConfig();
    RVUdpFileTaskManager::shared().setupWithProjectType(1, 0);
    RVUdpConfig::configApp(9, 0);

    // The observers capture this directly and rely on removeObserver(this) in the destructor. They
    // are added before the first root appears, so a login completed on that screen is noticed.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(RVUserDidLoginSuccessNotification, this,
                       [this](const Notification&) { configRootController(); });
    // Login and logout share one handler because configRootController reads the account afresh and
    // decides from that, not from which notification came.
    center.addObserver(RVUserDidUDPExistSuccessNotification, this,
                       [this](const Notification&) { configRootController(); });
    center.addObserver(RVUserDidExistForReqErrorNotification, this,
                       [this](const Notification& notification) { remoteLoginHandle(notification); });
    center.addObserver(AppState::DidEnterBackgroundNotification, this,
                       [this](const Notification&) { applicationDidEnterBackground(); });
    // A nickname changed meanwhile (here or on another device) shows when the window comes back.
    center.addObserver(AppState::DidBecomeActiveNotification, this,
                       [this](const Notification&) { updateWindowTitle(); });
    center.addObserver(RVUserDatabaseDidRecoverNotification, this, [this](const Notification&) {
        presentStoreAlert(kUserStoreRecoveredText, kUserStoreRecoveredDetail);
    });
    center.addObserver(RVMessageCenterMessagesNotStoredNoti, this, [this](const Notification&) {
        presentStoreAlert(kMessagesNotStoredText, kMessagesNotStoredDetail);
    });
    center.addObserver(RVCommonDatabaseDidRecoverNotification, this, [this](const Notification&) {
        presentStoreAlert(kCommonStoreRecoveredText, kCommonStoreRecoveredDetail);
    });
    // The screens must be in the registry before configRootController runs below: makeLoginRoot
    // looks the login screen up by name and would fall back to the placeholder if it were not
    // registered yet.
    RVAutoLoginController::registerScreen();
    RVWebViewController::registerScreen();
    RVJobScreens::registerScreens();
    RVChatListController::registerScreen();
    WQMT_BaseChatController::registerScreen();
    RVMessageListController::registerScreen();
    RVForwardMessageController::registerScreen();
    RVMineModule::registerScreens();
    RVHomeScreens::registerScreens();
    WQBrowserContainerController::registerScreen();
    RVChatContentReviewController::registerScreen();
    RVFilesScreens::registerScreens();
    RVVoiceScreens::registerScreens();
    WQShortVideoController::registerScreen();
    WQPaintMainController::registerScreen();
    RVPhotoPickerPicListVC::registerScreen();
    RVPhotoPickerPreviewVC::registerScreen();
    RVPhotoPreviewChooseController::registerScreen();
    RVCodeScanController::registerScreen();
    // The income lists share a row's goods the way the shop does.
    RVMineGoodsShare::setRunner(&RVGoodsShare::shareGoods);
    setOpenURLHandler(&RVShareManager::shareManagerHandleOpenURL);
    // The handler type returns nothing, so whether the share manager took the link is not passed
    // on.
    setUniversalLinkHandler(
        [](const QUrl& url) { RVShareManager::sharedManager().handleOpenUniversalLink(url); });
    // A number or address copied because the desktop has no handler for it is said so.
    QPointer<AppDelegate> self(this);
    // The shared opener keeps this block, so it holds the delegate weakly and also checks the
    // window before showing text on it.
    UrlOpener::shared().setNoticePresenter([self](const QString& text) {
        if (self && self->m_window) {
            rv_showMessage(self->m_window.get(), text, 2.0);
        }
    });
    // Sends the messaging app's answers through openURL, the same entry as other opened URLs, and
    // so on to the share manager handler set above.
    MessagingAppApi::setOpenURLInApplication(
        [this](const QUrl& url) { openURL(url, QStringLiteral("messagingApp")); });

    registerRemoteNotifications();
    m_desktopNotifier = std::make_unique<RVDesktopNotifier>();
    m_desktopNotifier->start();
    ScreenSaverInhibitor::shared().start();
    // A document converter that a client killed outright left running holds the converter's
    // profile: every later conversion would hand its job to it and wait.
    OfficeDocumentConverter::clearLeftovers();
    KeyboardManager::shared().setShouldResignOnTouchOutside(true);
    CellularDataMonitor::shared().start();
    CellularDataMonitor::shared().setAlertEnabled(true);

    const bool repair = RVBootingProtection::factoryOnLaunchNeedToReport(3, 4, 15.0);
    // The first screen lays out text at once; the fonts are being prepared on a worker.
    system_font::waitUntilPrepared();
    // With a repair due, the account is not configured and no normal screen is built yet; the
    // repair screen calls configRootController itself when it has finished.
    if (repair) {
        showRepairScreen();
    } else {
        configRootController();
    }
    // Shown only after a root is in place, so the window does not first appear empty.
    m_window->makeKeyAndVisible();
    return true;
}

// Offers the repair in place of the normal first screen. It runs in two steps: the first block
// clears stored settings, the second continues the launch through configRootController. The
// support contacts come from the configuration, with built-in values as fallback.
void AppDelegate::showRepairScreen() {
    RVProtectionConfig config;
    config.btnNormalBackgroudColor = UIColorXXKit::buttonNormalBackgroundColor();
    config.btnHighBackgroudColor = UIColorXXKit::buttonHighlightedBackgroundColor();
    config.wechatId = AppConfig::string(QStringLiteral("supportWechatId"), QStringLiteral("lanxutong_kefu"));
    config.phoneId = AppConfig::string(QStringLiteral("supportPhone"), QStringLiteral("400-820-8820"));
    config.protectionIconName = QStringLiteral("icon_common_logo");

    auto* repair = new RVProtectionController();
    repair->setConfig(config);
    repair->setBeginFixOperationBlock([] {
        auto& defaults = UserDefaults::standard();
        // Removes only the settings whose key begins with this prefix; others stay. They are
        // written out at once, so the removal does not wait for a later save.
        defaults.removeKeysWithPrefix(QStringLiteral("RVUserDefaults"));
        defaults.synchronize();
    });
    // The controller keeps the block, so the delegate is held weakly and checked before use.
    QPointer<AppDelegate> guard(this);
    repair->setComplicateFixOperationBlock([guard] {
        if (guard) {
            guard->configRootController();
        }
    });
    m_window->setRootViewController(new UINavigationController(repair));
}

// Rebuilds the root from the current account; called at launch, after a repair, and after login or
// logout. The order matters: the forced-logout alert is noted first, then whatever the old root
// presents is dismissed, then the root is replaced, and last the alert is shown again on the new
// one. If a logout notification arrives while the alert is up, the user therefore still finds it
// over the login screen.
void AppDelegate::configRootController() {
    const bool signedIn = RVAccountManager::configLoginAccount();
    // The alert counts as shown only while it is presented and not already closing; one the user
    // has confirmed was cleared by its action and does not come back.
    const bool alertShown = m_forcedLogoutAlert && m_forcedLogoutAlert->presentingViewController() &&
                            !m_forcedLogoutAlert->isBeingDismissed();
    // Copies the title now, because the alert itself goes away with the old root.
    const QString pendingAlert = alertShown ? m_forcedLogoutAlert->title() : QString();
    // Dismissed without animation, so nothing from the old root is still in transit when the new
    // one takes over.
    if (UIViewController* root = m_window->rootViewController(); root && root->presentedViewController()) {
        root->dismissViewController(false);
    }
    // Puts the parser back to the state that imClientDidTimeout also sets; imClientDidOk moves it
    // on to 2.
    RVMessageParserManager::shared().updateParserState(0);
    if (signedIn) {
        // A new tab bar is made each time, so no screen of a previous account is carried over.
        m_window->setRootViewController(new RVTabBarController());
    } else {
        // The badge counts the signed-in account's unread messages, so it must not stay once
        // nobody is signed in.
        AppState::shared().setApplicationIconBadgeNumber(0);
        m_window->setRootViewController(makeLoginRoot());
    }
    updateWindowTitle();
    // At most one alert is shown here, and the forced logout goes before the storage warning.
    if (!pendingAlert.isEmpty()) {
        presentForcedLogoutAlert(pendingAlert);
    } else if (!RVDatabaseManager::sharedManager().isCommonDatabaseWritable()) {
        // Without it a login is forgotten at once and the login screen comes back unexplained.
        presentStoreAlert(kStoreUnwritableText, kStoreUnwritableDetail);
    }
}

// For uid 1001 and nickname "Lin" the title is "Lin (1001) - 澜序通"; with a blank nickname it is
// "1001 - 澜序通". A null account or a uid of 0 or less leaves just the app name.
QString AppDelegate::windowTitleFor(const RVAccount* account) {
    const QString app = QStringLiteral("澜序通");
    if (!account || account->uid <= 0) {
        return app;
    }
    // Two clients on one desktop (two homes) are told apart by the account each has signed in.
    const QString who = account->nickname.trimmed().isEmpty()
                            ? QString::number(account->uid)
                            : QStringLiteral("%1 (%2)").arg(account->nickname.trimmed()).arg(account->uid);
    return QStringLiteral("%1 - %2").arg(who, app);
}

void AppDelegate::updateWindowTitle() {
    // The local keeps the account alive while windowTitleFor reads it through a plain pointer.
    const auto account = RVAccountManager::currentAccount();
    m_window->setWindowTitle(windowTitleFor(account.get()));
}

// Ends the session before telling the user: the account goes first, then the connection, then the
// name in the window title. The root is not replaced here; when a later notification runs
// configRootController, that function finds the alert and shows it again. The notification's own
// text is used if it has one, otherwise the built-in text.
void AppDelegate::remoteLoginHandle(const Notification& notification) {
    const QString object = notification.object.toString();
    const QString text = object.isEmpty() ? kForcedLogoutText : object;
    RVAccountManager::exitAccount();
    RVIMClientManager::shared().logout();
    updateWindowTitle();
    presentForcedLogoutAlert(text);
}

// Shows the alert over whatever is on screen and remembers it in m_forcedLogoutAlert, which is how
// configRootController knows to bring it back after changing the root.
void AppDelegate::presentForcedLogoutAlert(const QString& text) {
    QPointer<AppDelegate> guard(this);
    auto* alert = UIAlertController::alertControllerWithTitle(text, QString(), UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(
        QStringLiteral("确定"), UIAlertActionStyle::Cancel, [guard](UIAlertAction*) {
            if (guard) {
                guard->m_forcedLogoutAlert = nullptr; // read by the user
            }
            // Outside the guard because it uses only the shared client, not this object.
            RVIMClientManager::shared().logout();
        }));
    // Set before presenting, so the alert can be found as soon as it is on screen.
    m_forcedLogoutAlert = alert;
    UIViewController* host = RVControllerPushHelper::getTopDisplayCtl();
    // The lookup gives null when nothing is presented and the root is neither a tab bar nor a
    // navigation controller; the root itself then serves as host.
    if (!host) {
        host = m_window->rootViewController();
    }
    if (host) {
        host->presentViewController(alert, true);
    } else {
        // With no host nobody takes the alert over, so it is released here instead of leaking.
        UIViewController::releaseIfUnowned(alert);
    }
}

// Looks for a host as the forced-logout alert does but keeps no reference, so this alert is not
// shown again when the root is replaced while it is up.
void AppDelegate::presentStoreAlert(const QString& title, const QString& detail) {
    auto* alert = UIAlertController::alertControllerWithTitle(title, detail, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Cancel, {}));
    UIViewController* host = RVControllerPushHelper::getTopDisplayCtl();
    if (!host && m_window) {
        host = m_window->rootViewController();
    }
    if (host) {
        host->presentViewController(alert, true);
    } else {
        UIViewController::releaseIfUnowned(alert);
    }
}

void AppDelegate::registerRemoteNotifications() {
    auto& center = UserNotificationCenter::current();
    // A refusal is only logged; registration goes on either way.
    center.requestAuthorization(UserNotificationCenter::Badge | UserNotificationCenter::Sound |
                                    UserNotificationCenter::Alert | UserNotificationCenter::CarPlay,
                                [](bool granted) {
                                    if (!granted) {
                                        logWarning(QStringLiteral("iOS 10 request notification fail"));
                                    }
                                });
    center.setDelegate(this);
    RemoteNotifications::shared().setDelegate(this);
    // Both delegates are set before this call, so the device token or the failure that it leads to
    // has a receiver.
    RemoteNotifications::shared().registerForRemoteNotifications();
    // Clears delivered notifications and leaves no badge.
    AppState::shared().setApplicationIconBadgeNumber(1);
    AppState::shared().setApplicationIconBadgeNumber(0);
}

void AppDelegate::configBaiduSDK() {
    const QString key =
        AppConfig::string(kMapAccessKeyKey, QStringLiteral("Rt7wKp2LmQ9xVb4NcZ8sHd3FyJ6gTe1W"));
    MapManager::setLocationServiceAccessKey(key);
    MapManager manager;
    // A failed start is logged and the launch carries on without stopping the rest of the client.
    if (!manager.start(key)) {
        logWarning(QStringLiteral("manager start failed!"));
    }
}

// Sets the request options and makes this object the delegate of the network configuration, the
// connection client and the request client. The destructor undoes these three, so another delegate
// added here needs its counterpart there.
void AppDelegate::setupNetworkConfig() {
    auto& config = RVNetworkConfig::sharedConfig();
    config.setDebugLogEnabled(true);
    config.setIsSignatureVerification(true);
    config.setIsUrlArgumentsFilterEnabel(true);
    config.setAllowInvalidCertificates(false);
    config.setDelegate(this);
    RVIMClientManager::shared().setCallbackDelegate(this);
    // Pushes go from the link's thread straight to the centre, which outlives the delegate.
    RVIMClientManager::shared().setPushReceiver(&RVMessageParserManager::shared());
    RVUdpNetwork::shared().setCallbackDelegate(this);
}

void AppDelegate::didEnterForegroundWithRemoteNotiWithUserInfo(const QVariantMap& userInfo) {
    // A missing "aps" turns into an empty map, so the type check below covers that case too.
    const QVariant push = userInfo.value(QStringLiteral("aps")).toMap().value(QStringLiteral("rvPush"));
    if (push.typeId() != QMetaType::QVariantMap) {
        return;
    }
    const QVariant pushUrl = push.toMap().value(QStringLiteral("pushUrl"));
    if (pushUrl.typeId() != QMetaType::QString || pushUrl.toString().isEmpty()) {
        return;
    }
    // The route is text inside the payload, not a nested map, so it needs a parse of its own. Text
    // that is not valid JSON is dropped; valid JSON of whatever shape goes on to the helper.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(pushUrl.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return;
    }
    RVControllerPushHelper::pushControllerWithPushParamer(document.toVariant());
}

void AppDelegate::applicationDidEnterBackground() {
    // The unread count is queried only for a signed-in account, meaning a uid of at least 1;
    // otherwise the badge is set to 0.
    const int badge =
        RVAccountManager::currentUid() >= 1 ? RVChatListDBHelper::selectUnReadMessageCount() : 0;
    AppState::shared().setApplicationIconBadgeNumber(badge);
}

void AppDelegate::setOpenURLHandler(std::function<bool(const QUrl&, const QString&)> handler) {
    openURLHandler() = std::move(handler);
}

void AppDelegate::setUniversalLinkHandler(std::function<void(const QUrl&)> handler) {
    universalLinkHandler() = std::move(handler);
}

// Must match the universal link that RVShareManager registers with the messaging app, built from
// the same setting and suffix. If the two differ, continueUserActivity no longer recognises the
// app's answers.
QString AppDelegate::universalLinkPrefix() {
    return AppConfig::string(QStringLiteral("brandWebHost"), QStringLiteral("https://www.lanxutong.com")) +
           QStringLiteral("/vesk/");
}

bool AppDelegate::openURL(const QUrl& url, const QString& sourceApplication) {
    // Reported as handled without reaching the handler.
    if (url.host() == QLatin1String("safepay")) {
        return true;
    }
    // Before a handler is set, a URL counts as not handled.
    return openURLHandler() ? openURLHandler()(url, sourceApplication) : false;
}

bool AppDelegate::continueUserActivity(const QUrl& webpageURL) {
    // The prefix ends in a slash, so a path that merely begins with the same letters, such as
    // "/veskother", does not match. The result is true whether or not the link was passed on.
    if (webpageURL.toString().startsWith(universalLinkPrefix()) && universalLinkHandler()) {
        universalLinkHandler()(webpageURL);
    }
    return true;
}

std::optional<QVariantMap> AppDelegate::signatureVerificationWithOriginalArgument(const QVariantMap&) {
    return std::nullopt;
}

QMap<QString, QString> AppDelegate::requestHeaderFieldValueDictionary() {
    return {};
}

void AppDelegate::imClientDidOutputLog(const QString& line) {
    // The prefix sets the connection's lines apart from the rest of the log.
    logDebug(QStringLiteral("UDP_%1").arg(line));
}

// Only drops the account; changing the root is left to the observers registered at launch.
void AppDelegate::imClientDidLoginOut() {
    RVAccountManager::exitAccount();
}

void AppDelegate::imClientDidTimeout() {
    // Takes the parser out of the state that imClientDidOk gave it, until the connection reports
    // again.
    RVMessageParserManager::shared().updateParserState(0);
}

// Runs whenever the connection reports itself ready, not just the first time. The parser changes
// state first; then read reports that failed earlier are requested again and the chat list is
// synchronised, which makes up for what was missed in between.
void AppDelegate::imClientDidOk() {
    RVMessageParserManager::shared().updateParserState(2);
    RVMessageReadManager::shared().reReqForFailReadMessage();
    RVMessagePreloadManager::shared().syncChatlist();
}

void AppDelegate::udpNetworkOutputLog(const QString&) {}

void AppDelegate::udpNetworkCommonReqErrorCallback(const QString&) {
    // The request client itself announces the other-device codes as a forced logout; posting
    // here too would show the user two alerts.
}

void AppDelegate::willPresentNotification(const QVariantMap&, std::function<void(int options)> completion) {
    // Asks for badge, sound and alert, so a notification is also presented when it arrives while
    // the client is in front.
    completion(UserNotificationCenter::Badge | UserNotificationCenter::Sound | UserNotificationCenter::Alert);
}

void AppDelegate::didReceiveNotificationResponse(const QVariantMap& userInfo,
                                                 std::function<void()> completion) {
    // The route is opened before completion is called. Since an unusable payload simply returns,
    // completion runs in that case as well.
    didEnterForegroundWithRemoteNotiWithUserInfo(userInfo);
    completion();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QVariant& deviceToken) {
    // A token of another type leaves the stored one as it was.
    if (deviceToken.typeId() != QMetaType::QByteArray) {
        return;
    }
    // Each byte becomes two lower-case hex digits, so the bytes 0A FF give "0aff" and a token of
    // 32 bytes gives 64 characters.
    const QString token = QString::fromLatin1(deviceToken.toByteArray().toHex());
    // Kept under the connection client's own key, where that client can look it up without asking
    // this object.
    UserDefaults::standard().setString(RVIMClientManager::kRemoteNotiTokenKey, token);
    UserDefaults::standard().synchronize();
    logInfo(QStringLiteral(">>>>>>>>>>>>token = %1").arg(token));
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString&) {
    // Only logged; a token saved by an earlier registration is not removed.
    logWarning(QStringLiteral("注册远程推送失败"));
}
