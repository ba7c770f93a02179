#include "RVTabBarController.h"

#include "AppState.h"
#include "Clock.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVChatListDBHelper.h"
#include "RVEmojiDBHelper.h"
#include "RVIMClientManager.h"
#include "RVInviteCodeController.h"
#include "RVLaunchAdManager.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVNavigationController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVScreenRegistry.h"
#include "RVSyncDataManager.h"
#include "RVTabRootPlaceholderController.h"
#include "RVUdpNetwork.h"
#include "RVVersionUpdateController.h"
#include "RVVersionUpdateInfo.h"
#include "UIBarItemYLBadge.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UITabBar.h"
#include "UITabBarItem.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"
#include "UserDefaults.h"
#include "YLBadge.h"

#include <QCoreApplication>
#include <QIcon>

#include <utility>

namespace {

struct TabSpec {
    const char* screen;
    const char* title;
    const char* image;
    const char* selectedImage;
};

const TabSpec kTabs[] = {
    {"RVHomePageContainerController", "拿奖金", "btn_tabbar_home_normal", "btn_tabbar_home_selected"},
    {"RVFindJobListController", "找兼职", "btn_tabbar_findJob_normal", "btn_tabbar_findJob_selected"},
    {"RVChatListController", "消息", "btn_tabbar_message_normal", "btn_tabbar_message_selected"},
    {"RVMineController", "我的", "btn_tabbar_my_normal", "btn_tabbar_my_selected"},
};

// The unread notifications of the message centre and the chat screens; each value is its name.
const char* const kUnreadNotifications[] = {
    "RVMessageCenterDidReceivedMessageNoti",
    "RVMessageCenterDidMessageReadNotification",
    "RVMessageCenterSyncChatlistDataFinishNoti",
    "RVMessageCenterUpdateUnReadCountNoti",
};

QIcon iconNamed(const char* name) {
    return QIcon(ImageAssets::pixmap(QLatin1String(name)));
}

} // namespace

RVTabBarController::RVTabBarController(QObject* parent) : UITabBarController(parent) {}

RVTabBarController::~RVTabBarController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    Clock::cancelAll(this);
}

QString RVTabBarController::shortVersionString() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(LANXU_VERSION) : version;
}

void RVTabBarController::viewDidLoad() {
    UITabBarController::viewDidLoad();
    configureTabBarTheme();
    setupControllers();
    connectIMClient();
    registerNotification();
    configVersionOperation();
    configUnReadMessageCount();
    RVAccountManager::reqCurrentUserInfoComplicationBlock({});
    RVSyncDataManager::shared().beginSyncContactData();
    reqForLaunchAdInfo();
    reqForCheckVersion();
}

void RVTabBarController::viewDidAppear(bool animated) {
    UITabBarController::viewDidAppear(animated);
    showPrivacyAlertIfNeeded();
    showInviteCodeIfNeeded();
}

void RVTabBarController::configureTabBarTheme() {
    UITabBar* bar = tabBar();
    bar->setTintColor(UIColorXXKit::mainPrimary());
    bar->setUnselectedItemTintColor(UIColorXXKit::textBlackColor());
    bar->setBarTintColor(Qt::white);
    bar->setShadowColor(UIColorXXKit::colorWithHexString(QStringLiteral("E5E5E5")));
    bar->setTitlePositionAdjustment(QPoint(0, -4));
    bar->setTitleFont(UIFontCustomFont::systemFontOfSize(10));
}

void RVTabBarController::setupControllers() {
    QList<UIViewController*> controllers;
    for (const TabSpec& tab : kTabs) {
        const QString title = QString::fromUtf8(tab.title);
        UIViewController* root = RVScreenRegistry::create(QLatin1String(tab.screen));
        if (!root) {
            root = new RVTabRootPlaceholderController(title);
        }
        auto* navigation = new RVNavigationController(root);
        UITabBarItem* item = navigation->tabBarItem();
        item->setTitle(title);
        item->setImage(iconNamed(tab.image));
        item->setSelectedImage(iconNamed(tab.selectedImage));
        controllers << navigation;
    }
    setViewControllers(controllers);
}

void RVTabBarController::connectIMClient() {
    RVMessageDBHelper::updateSendingMessageFail();
    if (const auto account = RVAccountManager::currentAccount()) {
        RVIMClientManager::shared().loginWithUid(account->uid, account->sessionId);
    }
}

void RVTabBarController::registerNotification() {
    auto& center = NotificationCenter::defaultCenter();
    for (const char* name : kUnreadNotifications) {
        center.addObserver(QLatin1String(name), this,
                           [this](const Notification&) { didMessageUnReadCountChanged(); });
    }
    center.addObserver(AppState::DidBecomeActiveNotification, this,
                       [this](const Notification&) { reqForCheckVersion(); });
}

void RVTabBarController::didMessageUnReadCountChanged() {
    if (m_badgeTask != 0) {
        dispatch::cancel(m_badgeTask);
    }
    m_badgeTask = dispatch::mainAfter(
        kBadgeDelaySeconds,
        [this] {
            m_badgeTask = 0;
            configUnReadMessageCount();
        },
        this);
}

void RVTabBarController::configUnReadMessageCount() {
    const QList<UIViewController*> controllers = viewControllers();
    if (controllers.size() <= kMessagesTabIndex) {
        return;
    }
    UITabBarItem* item = controllers.at(kMessagesTabIndex)->tabBarItem();
    const int total = RVAccountManager::currentUid() < 1 ? 0 : RVChatListDBHelper::selectUnReadMessageCount();
    if (total < 1) {
        item->setBadgeValue({});
        yl_clearBadge(item);
        return;
    }
    yl_badge(item)->setBackgroundColor(UIColorXXKit::textRedColor());
    yl_showBadgeText(item, total > 99 ? QStringLiteral("99+") : QString::number(total));
}

void RVTabBarController::configVersionOperation() {
    auto& defaults = UserDefaults::standard();
    if (defaults.boolForKey(kEmojiCleanupKey)) {
        return;
    }
    RVEmojiDBHelper::clearAllEmojis();
    defaults.setBool(kEmojiCleanupKey, true);
    defaults.synchronize();
}

void RVTabBarController::showPrivacyAlertIfNeeded() {
    if (UserDefaults::standard().boolForKey(RVPrivacyPolicyAlertController::kAgreeKey)) {
        return;
    }
    auto* navigation = new RVNavigationController(new RVPrivacyPolicyAlertController());
    setRv_automaticallySetModalPresentationStyle(navigation, false);
    navigation->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    navigation->setModalPresentationCapturesStatusBarAppearance(true);
    // The alert's half-transparent background lies over the tab bar.
    navigation->view()->setAutoFillBackground(false);
    if (QWidget* content = navigation->contentView()) {
        content->setAutoFillBackground(false);
    }
    presentViewController(navigation, false);
}

void RVTabBarController::showInviteCodeIfNeeded() {
    if (!RVInviteCodeController::isInviteCodeNeeded()) {
        return;
    }
    presentViewController(new RVInviteCodeController(), false);
}

void RVTabBarController::reqForCheckVersion() {
    QPointer<RVTabBarController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kVersionInterface, {{QStringLiteral("version"), shortVersionString()}},
        [guard](unsigned int status, int, const QString&, const QVariant& data) {
            if (!guard || status != 0) {
                return;
            }
            if (const auto info = RVVersionUpdateInfo::fromReplyData(data)) {
                guard->showAlertControllerWithForceExist(info->forceUpdate, info->content, info->version,
                                                         info->url);
            }
        });
}

void RVTabBarController::showAlertControllerWithForceExist(bool force, const QString& content,
                                                           const QString& version, const QString& jumpUrl) {
    if (UIViewController* front = presentedViewController()) {
        // One offer on screen is enough; any other screen in front (the consent, the invite
        // code) would refuse the dialog, so the offer waits until that screen has gone.
        if (!qobject_cast<RVVersionUpdateController*>(front)) {
            waitForFrontScreen(front, RVVersionUpdateInfo{force, version, content, jumpUrl});
        }
        return;
    }
    auto* dialog = new RVVersionUpdateController();
    dialog->setForceUpdate(force);
    dialog->setTargetVersion(version);
    dialog->setUpdateContent(content);
    dialog->setTargetUrl(jumpUrl);
    dialog->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    presentViewController(dialog, false);
}

void RVTabBarController::waitForFrontScreen(UIViewController* front, const RVVersionUpdateInfo& offer) {
    // A later answer replaces the offer that waits.
    const bool waiting = m_waitingOffer.has_value();
    m_waitingOffer = offer;
    if (waiting) {
        return;
    }
    // A dismissed screen is released on a later turn; once it is, the offer tries again (and
    // waits anew if another screen came in front meanwhile).
    connect(
        front, &QObject::destroyed, this,
        [this] {
            const RVVersionUpdateInfo offer = *std::exchange(m_waitingOffer, std::nullopt);
            showAlertControllerWithForceExist(offer.forceUpdate, offer.content, offer.version, offer.url);
        },
        Qt::QueuedConnection);
}

void RVTabBarController::reqForLaunchAdInfo() {
    QVariantMap parameters{{QStringLiteral("uid"), QString::number(RVAccountManager::currentUid())}};
    const QVariantMap extra = RVLaunchAdManager::shared().reqParamer();
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        parameters.insert(it.key(), it.value());
    }
    RVUdpNetwork::shared().reqWithInterface(
        kLaunchAdInterface, parameters, [](unsigned int status, int, const QString&, const QVariant& data) {
            if (status == 0) {
                RVLaunchAdManager::shared().loadAdData(data);
            }
        });
}
