/*
 * Logs the user in with the phone number the carrier knows, falling back to the phone login
 * screen. Loading the view sets up the shared carrier service and runs a pre-login; success opens
 * the carrier's authorization page, whose token is then exchanged for an account over the network.
 * An outdated pre-login or a failed exchange closes that page and goes back to the pre-login step.
 * Each way of logging in ends by closing the page, clearing the pre-login cache and announcing the
 * login. Replies can arrive after this controller has gone, so the callbacks hold it through a
 * guarded pointer.
 */
#include "RVAutoLoginController.h"

#include "AppConfig.h"
#include "CarrierLoginService.h"
#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVAccountNotifications.h"
#include "RVButton.h"
#include "RVControllerPushHelper.h"
#include "RVInterfaceConfig.h"
#include "RVLoginAccountController.h"
#include "RVNavigationController.h"
#include "RVScreenRegistry.h"
#include "RVUdpNetwork.h"
#include "UIActivityIndicatorView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QSysInfo>
#include <QUuid>

namespace {

constexpr double kAuthErrorSeconds = 2.0;
constexpr double kTokenErrorSeconds = 1.2;
const QString kGuideDisplayedNotification = QStringLiteral("RVRefreshOfGuideDisplayedNoti");

// Used for both the carrier's page layout and the button added to it, so the two agree on which
// set of offsets applies.
bool hasBottomInset() {
    const DeviceProfile& device = DeviceProfile::current();
    return device.systemVersion >= 11 && device.hasBottomInset();
}

// The device's advertising identifier: stable for the machine, and nothing personal in it.
QString advertisingIdentifier() {
    // A version 5 UUID is a hash of this namespace and the machine id, so equal input gives an
    // equal result. Changing the namespace would change the identifier of every machine.
    const QUuid space(QStringLiteral("{6f1c2a52-8d1e-4c55-9a0b-5b1f6f0d2e11}"));
    return QUuid::createUuidV5(space, QSysInfo::machineUniqueId()).toString(QUuid::WithoutBraces).toUpper();
}

CarrierLoginService& carrier() {
    return CarrierLoginService::shared();
}

} // namespace

RVAutoLoginController::RVAutoLoginController(QObject* parent) : UIViewController(parent) {}

RVAutoLoginController::~RVAutoLoginController() {
    // The observer added in viewDidLoad captures a bare this, so it has to be gone before the
    // object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RVAutoLoginController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVAutoLoginController"), [](const QString&) { return new RVAutoLoginController(); },
        false);
}

void RVAutoLoginController::configureServer(const QUrl& baseUrl) {
    carrier().setServiceUrl(baseUrl);
    // The SIM of this machine: the demo seed's first user unless the deployment says otherwise.
    carrier().setSimPhone(
        AppConfig::string(QStringLiteral("carrierSimPhone"), QStringLiteral("13800000001")));
}

void RVAutoLoginController::viewDidLoad() {
    setPrefersNavigationBarHidden(true);
    UIView::setBackgroundColor(view(), Qt::white);
    createUI();
    // Runs after createUI so that the spinner is already turning while the pre-login is awaited.
    runCarrierSequence();
    // The notification repeats the whole sequence; the service setup inside it is skipped once
    // done, but the page configuration and the pre-login are renewed.
    NotificationCenter::defaultCenter().addObserver(kGuideDisplayedNotification, this,
                                                    [this](const Notification&) { runCarrierSequence(); });
}

void RVAutoLoginController::createUI() {
    auto* indicator = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, view());
    makeConstraints(indicator, [](ConstraintMaker& make) {
        make.center().equalToSuperview();
        make.size().equalTo(QSize(40, 40));
    });
    indicator->startAnimating();
}

// Prepares the service and starts the pre-login. The service is shared and outlives this
// controller, so setup is done once, whereas the page configuration is handed over on each run
// because its callback must point at the current controller. It goes in before the pre-login,
// since a successful one leads straight to the authorization page.
void RVAutoLoginController::runCarrierSequence() {
    if (!carrier().isSetup()) {
        CarrierLoginService::Config config;
        config.appKey =
            AppConfig::string(QStringLiteral("carrierAppKey"), QStringLiteral("4cc4612b3d7a351d19002df6"));
        config.advertisingId = advertisingIdentifier();
        carrier().setupWithConfig(config, [](const QVariantMap&) {});
    }
    QPointer<RVAutoLoginController> guard(this);
    carrier().customUIWithConfig(customAutoLoginUIConfig(), [guard](QWidget* container) {
        if (guard) {
            guard->addOtherNumberButton(container);
        }
    });
    checkPreLogin();
}

CarrierAuthUIConfig RVAutoLoginController::customAutoLoginUIConfig() {
    // The three vertical offsets move by 12 together with the button from addOtherNumberButton:
    // login button, other button and privacy text sit at -44, 14 and 66 with an inset, and at -32,
    // 26 and 78 without. The steps of 58 and 52 stay the same, so change them as a set.
    const bool inset = hasBottomInset();
    CarrierAuthUIConfig config;
    config.navCustom = false;
    config.autoLayout = true;
    config.navReturnHidden = true;
    config.navColor = Qt::white;
    config.navText = QString();
    config.navTextColor = UIColorXXKit::textBlackColor();
    config.navTextFont = UIFontCustomFont::boldSystemFontOfSize(18);
    config.modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
    config.agreementNavReturnImage = QStringLiteral("icon_nav_back_normal");
    config.logBtnText = QStringLiteral("一键登录");
    config.logBtnTextColor = Qt::white;
    config.logBtnFont = UIFontCustomFont::boldSystemFontOfSize(18);
    config.logBtnImages = {QStringLiteral("icon_button_normal"), QStringLiteral("icon_button_pressed"),
                           QStringLiteral("icon_button_disable")};
    config.logBtnCenterYOffset = inset ? -44 : -32;
    config.logBtnInset = 40;
    config.logBtnHeight = 42;
    config.sloganTextColor = UIColorXXKit::textLightGrayColor();
    config.sloganFont = UIFontCustomFont::systemFontOfSize(13);
    config.sloganBottomAboveLogBtn = 68;
    config.sloganSize = QSizeF(133, 18);
    config.numberFont = UIFontCustomFont::systemFontOfSize(37);
    config.numberSize = QSizeF(240, 40);
    config.privacyState = true;
    config.privacyTextFontSize = 13;
    config.privacyTextColor = UIColorXXKit::textLightGrayColor();
    config.privacyLinkColor = UIColorXXKit::textLinkColor();
    config.privacyInset = 80;
    config.privacyCenterYOffset = inset ? 66 : 78;
    config.privacyHeight = 40;
    config.loadingCenterYOffset = -20;
    config.loadingSize = QSizeF(30, 30);
    return config;
}

// Called by the carrier service with the container of its page, which this class does not build
// itself. The button matches the login button's height of 42 and side inset of 40.
void RVAutoLoginController::addOtherNumberButton(QWidget* container) {
    auto* other = new RVButton(container);
    other->setObjectName(QStringLiteral("otherNumberButton"));
    other->setTitle(kOtherNumberTitle);
    other->setTitleFont(UIFontCustomFont::boldSystemFontOfSize(16));
    other->setTitleColor(UIColorXXKit::textBlackColor());
    other->setBackgroundColor(Qt::white);
    // Half the height of 42, which makes the ends fully round.
    other->setCornerRadius(21);
    other->setBorder(1, UIColorXXKit::tableViewSeparatorColor()); // a hairline: one whole pixel here
    connect(other, &QAbstractButton::clicked, this, &RVAutoLoginController::loginFromAutoClicked);
    const double below = hasBottomInset() ? 14 : 26;
    makeConstraints(other, [below](ConstraintMaker& make) {
        make.centerY().equalToSuperview().offset(below);
        make.left().equalToSuperview().offset(40);
        make.right().equalToSuperview().offset(-40);
        make.height().equalTo(42);
    });
    // Remembered so that later messages appear on the carrier's page.
    m_oneClickAuthorView = container;
}

// The authorization page covers this controller's own view, so a message has to go on the page
// while there is one; otherwise the own view is used.
QWidget* RVAutoLoginController::hudView() {
    return m_oneClickAuthorView ? m_oneClickAuthorView.data() : view();
}

// Decides between the two login routes. This is also the point that the retries come back to,
// after a cover has gone or the authorization page has closed.
void RVAutoLoginController::checkPreLogin() {
    QPointer<RVAutoLoginController> guard(this);
    carrier().preLogin(kPreLoginTimeoutMs, [guard](const QVariantMap& result) {
        // A result that arrives under a presented controller is dropped, not kept:
        // waitUntilUncovered arranges a new pre-login, because nothing should be presented from
        // here while something else is.
        if (!guard || guard->waitUntilUncovered()) {
            return;
        }
        if (result.value(QStringLiteral("code")).toInt() == CarrierLoginService::kPreLoginSuccess) {
            guard->autoLoginHandle();
        } else {
            guard->presentPhoneLogin();
        }
    });
}

// Returns true when another controller is presented on this one, in which case the caller must
// stop. The retry hangs on the destruction of that controller and uses this object as connection
// context, so it lapses if this controller goes first.
bool RVAutoLoginController::waitUntilUncovered() {
    UIViewController* cover = presentedViewController();
    if (!cover) {
        return false;
    }
    QPointer<RVAutoLoginController> guard(this);
    connect(cover, &QObject::destroyed, this, [guard] {
        // On the next turn: the presentation that ended has let go of this controller by then.
        dispatch::mainAsync([guard] {
            // Things may have changed by this turn, so it runs only if this controller still
            // exists, is in a window and has nothing new on top.
            if (guard && guard->window() && !guard->presentedViewController()) {
                guard->checkPreLogin();
            }
        });
    });
    return true;
}

void RVAutoLoginController::presentPhoneLogin() {
    auto* login = new RVLoginAccountController();
    presentViewController(new RVNavigationController(login), true);
    login->setLoginSuccessHandler(loginSuccessHandler());
}

// Shared by the presented and the pushed phone login, so both end alike. The carrier's page and
// cache are cleaned up even if this controller has gone; only the last step needs it. The page
// closes without animation because configSettleInStatus animates the dismissal of the whole
// navigation controller.
std::function<void()> RVAutoLoginController::loginSuccessHandler() {
    QPointer<RVAutoLoginController> guard(this);
    return [guard] {
        carrier().dismissLoginController(false);
        carrier().clearPreLoginCache();
        if (guard) {
            guard->configSettleInStatus();
        }
    };
}

void RVAutoLoginController::autoLoginHandle() {
    if (QWidget* focused = view()->focusWidget()) {
        focused->clearFocus();
    }
    QPointer<RVAutoLoginController> guard(this);
    // Three outcomes: a token goes on to the server, whatever the code says; an invalid pre-login
    // closes the page and starts over; anything else shows an error for two seconds and leaves the
    // page as it is.
    carrier().getAuthorization(this, false, [guard](const QVariantMap& result) {
        if (!guard) {
            return;
        }
        const QString token = result.value(QStringLiteral("loginToken")).toString();
        if (!token.isEmpty()) {
            guard->oneClickTokenLoginHandle(token);
        } else if (result.value(QStringLiteral("code")).toInt() ==
                   CarrierLoginService::kAuthPreLoginInvalid) {
            guard->restartAfterClosingPage(true);
        } else {
            rv_showError(guard->hudView(), QStringLiteral("一键登录失败"), kAuthErrorSeconds);
        }
    });
}

// The new pre-login waits for the dismissal to complete, since it may present a page again and the
// old one has to be out of the way. The cache is cleared first so that the retry does not build on
// the result that just failed.
void RVAutoLoginController::restartAfterClosingPage(bool animated) {
    carrier().clearPreLoginCache();
    QPointer<RVAutoLoginController> guard(this);
    carrier().dismissLoginController(animated, [guard] {
        if (guard) {
            guard->checkPreLogin();
        }
    });
}

void RVAutoLoginController::loginFromAutoClicked() {
    auto* login = new RVLoginAccountController();
    // This login screen is pushed on top of the authorization page, so there is a page to return
    // to; presentPhoneLogin makes it the root and leaves this unset.
    login->setEnableReturn(true);
    // The topmost presented controller is used if it is a navigation controller. The cast gives
    // null for any other kind, and the carrier's own navigation controller is tried next.
    auto* navigation = qobject_cast<UINavigationController*>(RVControllerPushHelper::getTopPresentCtl());
    if (!navigation) {
        navigation = carrier().authorizationNavigation();
    }
    if (!navigation) {
        // Nothing has taken the login screen yet, and it was created without a parent, so it has
        // to be released here.
        UIViewController::releaseIfUnowned(login);
        return;
    }
    navigation->pushViewController(login, true);
    login->setLoginSuccessHandler(loginSuccessHandler());
}

// Exchanges the carrier's token for an account. The progress message stays up until the reply
// replaces it with an error or hides it.
void RVAutoLoginController::oneClickTokenLoginHandle(const QString& token) {
    rv_showKJSMessage(hudView(), QStringLiteral("正在登录"));
    QPointer<RVAutoLoginController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kLoginInterface, {{QStringLiteral("loginToken"), token}},
        [guard](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!guard) {
                return;
            }
            // Zero is success; any other status shows the server's message and leads to a restart.
            if (status != 0) {
                logWarning(QStringLiteral("账号登陆退出_登陆失败=%1").arg(msg));
                guard->tokenLoginFailed(msg);
                return;
            }
            logWarning(QStringLiteral("账号登陆退出_登陆成功！！！"));
            rv_hideHUD(guard->hudView());
            // The previous account is closed only once the server has accepted the token, and
            // before the new data is stored; the other way round would close the account just set
            // up. If the data cannot be used, the old account is already closed and the flow
            // restarts as for a refused token.
            RVAccountManager::exitAccount();
            if (!RVAccountManager::setupAccountInfo(data)) {
                guard->tokenLoginFailed(QStringLiteral("登录失败"));
                return;
            }
            carrier().dismissLoginController(false);
            carrier().clearPreLoginCache();
            guard->configSettleInStatus();
        });
}

void RVAutoLoginController::tokenLoginFailed(const QString& message) {
    QPointer<RVAutoLoginController> guard(this);
    // The restart closes the page that carries the message, so it is left to the message's
    // callback instead of being started at once.
    rv_showError(hudView(), message, kTokenErrorSeconds, [guard] {
        if (guard) {
            guard->restartAfterClosingPage(true);
        }
    });
}

void RVAutoLoginController::configSettleInStatus() {
    QPointer<RVAutoLoginController> guard(this);
    // Observers of this notification may destroy this controller while it is posted, so the guard
    // is checked afterwards, before any member is touched.
    NotificationCenter::defaultCenter().post(RVUserDidLoginSuccessNotification);
    if (guard && guard->navigationController()) {
        guard->navigationController()->dismissViewController(true);
    }
}

void RVAutoLoginController::colseOneClickAuthor() {
    // Only closes the page: the pre-login cache is kept and no new attempt starts.
    carrier().dismissLoginController(true);
}

bool RVAutoLoginController::shouldInteractWithURL(const QUrl& url) {
    const QString link = url.toString();
    QString path;
    if (link == QLatin1String("privateProtocol")) {
        path = QStringLiteral("/about/privacyProtocol.htm");
    } else if (link == QLatin1String("userProtocol")) {
        path = QStringLiteral("/about/userAgreement.htm");
    } else {
        return true;
    }
    if (navigationController()) {
        UIViewController* web = RVScreenRegistry::create(QStringLiteral("RVWebViewController"),
                                                         RVInterfaceConfig::shared().webSiteUrl(path));
        // The registry can return null, and then nothing is pushed; the link still counts as dealt
        // with, as it does without a navigation controller.
        if (web) {
            navigationController()->pushViewController(web, true);
        }
    }
    return false;
}
