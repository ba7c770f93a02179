// The signed-in shell as a screen reader user meets it: the tab bar, the consent alert and the
// invite code screen.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "RVGradientButton.h"
#include "RVInviteCodeController.h"
#include "RVNavigationController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVTabBarController.h"
#include "UIAccessibilityAudit.h"
#include "UITabBar.h"
#include "UITabBarItem.h"
#include "UIWindow.h"
#include "UserDefaults.h"

#include <QAccessible>
#include <QLineEdit>

using namespace testing_support;

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

void press(QObject* object) {
    QAccessibleInterface* element = accessible(object);
    ASSERT_TRUE(element && element->actionInterface());
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

class ShellAccessibility : public ShellFixture {};

TEST_F(ShellAccessibility, TheTabsAreNamedByTheirCaptionsAndReportWhichIsSelected) {
    VirtualTimeScope time;
    launchSignedIn();
    processEvents();
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());

    UITabBar* bar = tabBar()->tabBar();
    const QList<UITabBarItem*> items = bar->items();
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < items.size(); ++i) {
        QAccessibleInterface* tab = accessible(bar->buttonAt(i));
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), items[i]->title());
        EXPECT_FALSE(items[i]->title().isEmpty());
        EXPECT_EQ(tab->state().selected, i == tabBar()->selectedIndex()) << i;
    }
    press(bar->buttonAt(3));
    Clock::advance(1.0);
    processEvents();
    EXPECT_EQ(tabBar()->selectedIndex(), 3);
    EXPECT_TRUE(accessible(bar->buttonAt(3))->state().selected);
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());
}

TEST_F(ShellAccessibility, TheConsentIsAModalAlertAgreedToThroughTheScreenReaderThenTheInviteScreen) {
    VirtualTimeScope time;
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    storeSignedInAccount(kUid, 2);
    launch();
    ASSERT_NE(tabBar(), nullptr);
    auto* navigation = qobject_cast<RVNavigationController*>(presented());
    ASSERT_NE(navigation, nullptr);
    auto* consent = qobject_cast<RVPrivacyPolicyAlertController*>(navigation->topViewController());
    ASSERT_NE(consent, nullptr);
    processEvents();

    QAccessibleInterface* card = accessible(consent->card());
    EXPECT_EQ(card->role(), QAccessible::AlertMessage);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("感谢下载沃澜奇！"));
    EXPECT_TRUE(card->state().modal);
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());

    press(consent->agreeButton());
    processEvents();
    EXPECT_TRUE(UserDefaults::standard().boolForKey(RVPrivacyPolicyAlertController::kAgreeKey));
    if (!presented()) {
        // The invite screen comes with the tab bar's next appearance.
        auto* page = new UIViewController();
        tabBar()->presentViewController(page, false);
        processEvents();
        page->dismissViewController(false);
        processEvents();
    }
    auto* invite = qobject_cast<RVInviteCodeController*>(presented());
    ASSERT_NE(invite, nullptr);
    processEvents();
    EXPECT_EQ(accessible(invite->inputTextField())->text(QAccessible::Name), QStringLiteral("输入邀请码"));
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());
}
