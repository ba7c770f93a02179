#pragma once

#include "RVVersionUpdateInfo.h"
#include "UITabBarController.h"

#include <QPointer>

#include <optional>

// The root of a signed-in user (a new one on every switch to the signed-in state). It builds
// the four tabs and starts the user's work: unsent messages marked failed, the IM login, the
// user info, the contact sync, the launch advertisement and the version check (again on every
// activation). It keeps the messages badge and, whenever it comes on screen, asks for privacy
// consent until given and for the invite code of an account that must still name its inviter.
class RVTabBarController : public UITabBarController {
    Q_OBJECT
public:
    explicit RVTabBarController(QObject* parent = nullptr);
    ~RVTabBarController() override;

    // Schedules one badge update 0.4 s after the last of a burst of unread notifications.
    void didMessageUnReadCountChanged();
    void configUnReadMessageCount();
    void reqForCheckVersion();
    void reqForLaunchAdInfo();
    void showAlertControllerWithForceExist(bool force, const QString& content, const QString& version,
                                           const QString& jumpUrl);

    [[nodiscard]] UIStatusBarStyle preferredStatusBarStyle() const override {
        return UIStatusBarStyle::Default;
    }
    [[nodiscard]] bool prefersStatusBarHidden() const override { return false; }

    static constexpr int kMessagesTabIndex = 2;
    static constexpr double kBadgeDelaySeconds = 0.4;
    inline static const QString kEmojiCleanupKey = QStringLiteral("1.1.9");
    inline static const QString kVersionInterface = QStringLiteral("public.getNewVersion");
    inline static const QString kLaunchAdInterface = QStringLiteral("public.getSplashScreenNew");
    // The app's short version string, sent with the version check.
    [[nodiscard]] static QString shortVersionString();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void configureTabBarTheme();
    void setupControllers();
    void connectIMClient();
    void registerNotification();
    void configVersionOperation();
    void showPrivacyAlertIfNeeded();
    void showInviteCodeIfNeeded();
    // Keeps the offer until the screen in front of the tab bar is gone.
    void waitForFrontScreen(UIViewController* front, const RVVersionUpdateInfo& offer);

    quint64 m_badgeTask = 0;
    std::optional<RVVersionUpdateInfo> m_waitingOffer;
};
