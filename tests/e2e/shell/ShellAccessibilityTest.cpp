// The signed-in shell as a screen reader user meets it: the tab bar, the consent alert and the
// invite code screen.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVGradientButton.h"
#include "RVInviteCodeController.h"
#include "RVNavigationController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVTabBarController.h"
#include "RVWebViewController.h"
#include "UIAccessibilityAudit.h"
#include "UIFocusRing.h"
#include "UIKeyboardNavigation.h"
#include "UITabBar.h"
#include "UITabBarItem.h"
#include "UIWindow.h"
#include "UserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace testing_support;

namespace {

// The interface belongs to Qt's accessibility cache, so callers never delete it. It is null for an
// object that has none, and most callers below use the result unchecked, so pass only views known
// to be accessible.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Activates the control through its accessibility action instead of a mouse event, the route a
// screen reader takes. The assertion returns from this helper alone: the calling case is marked
// failed but carries on with its next line.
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

    // The tab bar controller's own bar; its items and its buttons share one index, which is also
    // what selectedIndex counts in.
    UITabBar* bar = tabBar()->tabBar();
    const QList<UITabBarItem*> items = bar->items();
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < items.size(); ++i) {
        QAccessibleInterface* tab = accessible(bar->buttonAt(i));
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        // A prefix is enough, so the spoken name may carry more after the caption.
        EXPECT_TRUE(tab->text(QAccessible::Name).startsWith(items[i]->title())) << i;
        // Any name starts with an empty string, so without this check a tab with no title would
        // pass the one above.
        EXPECT_FALSE(items[i]->title().isEmpty());
        // Checked for both outcomes: with index 0 selected, tab 0 must report selected and tabs 1
        // to 3 must not.
        EXPECT_EQ(tab->state().selected, i == tabBar()->selectedIndex()) << i;
    }
    press(bar->buttonAt(3));
    Clock::advance(1.0);
    processEvents();
    EXPECT_EQ(tabBar()->selectedIndex(), 3);
    EXPECT_TRUE(accessible(bar->buttonAt(3))->state().selected);
    // Audited a second time because the window now shows another tab's screen.
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());
}

TEST_F(ShellAccessibility, TheConsentIsAModalAlertAgreedToThroughTheScreenReaderThenTheInviteScreen) {
    VirtualTimeScope time;
    // The server's user and the stored account agree on uid and user type, and both are in place
    // before the launch reads them.
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    storeSignedInAccount(kUid, 2);
    launch();
    ASSERT_NE(tabBar(), nullptr);
    // The alert is the top of a presented navigation stack, not the presented controller itself,
    // hence the two casts.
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
        // Covering the tab bar with an empty page and removing it again makes it appear once more.
        // Both steps go without animation, and events are processed after each so that the first
        // has taken effect before the second begins.
        tabBar()->presentViewController(page, false);
        processEvents();
        page->dismissViewController(false);
        processEvents();
    }
    // Whether the invite screen came by itself or after the detour above, it has to be the
    // presented controller by now.
    auto* invite = qobject_cast<RVInviteCodeController*>(presented());
    ASSERT_NE(invite, nullptr);
    processEvents();
    EXPECT_EQ(accessible(invite->inputTextField())->text(QAccessible::Name), QStringLiteral("输入邀请码"));
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());
}

// Each tab's screen walked with Tab alone: every control once, in reading order, the tab bar last.
TEST_F(ShellAccessibility, EveryTabIsWalkedWithTheKeyboardInReadingOrder) {
    VirtualTimeScope time;
    launchSignedIn();
    settle(1);
    UITabBar* bar = tabBar()->tabBar();
    for (int i = 0; i < bar->items().size(); ++i) {
        press(bar->buttonAt(i));
        settle(1);
        // Every tab's screen lists rows once its first page came.
        ASSERT_TRUE(advanceUntil(
            [&] {
                // Looks for a row among the keyboard stops, not among the widgets, so the wait
                // ends only when a row can be reached with Tab.
                for (const UIKeyboardNavigation::Target& target :
                     UIKeyboardNavigation::focusOrder(delegate->window())) {
                    if (UIKeyboardNavigation::accessibleOf(target)->role() == QAccessible::ListItem) {
                        return true;
                    }
                }
                return false;
            },
            10))
            << "tab " << i << " shows no rows";
        // Drops any focus left by the previous tab's walk or by the press, so that each tab starts
        // from the same state.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        EXPECT_EQ(UIAccessibilityAudit::keyboardReport(delegate->window()).toStdString(), "") << "tab " << i;
        const QStringList walked = UIAccessibilityAudit::tabWalk(delegate->window());
        // Guards the slice below, whose start would be negative if fewer stops than tabs were
        // walked.
        ASSERT_GE(walked.size(), bar->items().size()) << "tab " << i;
        QStringList tabs;
        for (int b = 0; b < bar->items().size(); ++b) {
            tabs << UIAccessibilityAudit::label(accessible(bar->buttonAt(b)));
        }
        // Compares the tail of the walk with the tabs in order: with 10 stops and 4 tabs, mid(6)
        // takes stops 6 to 9.
        EXPECT_EQ(walked.mid(walked.size() - tabs.size()).join(", ").toStdString(),
                  tabs.join(", ").toStdString())
            << "tab " << i << ": the tab bar comes last; walked " << walked.size() << ": "
            << walked.join(", ").toStdString();
        saveScreenshot(delegate->window(), QStringLiteral("shell-keyboard-tab-%1").arg(i));
    }
}

// The consent alert keeps the focus, and its agreement links are stops of their own.
TEST_F(ShellAccessibility, TheConsentAlertKeepsTheFocusOnItsLinksAndButtons) {
    VirtualTimeScope time;
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    storeSignedInAccount(kUid, 2);
    launch();
    auto* navigation = qobject_cast<RVNavigationController*>(presented());
    ASSERT_NE(navigation, nullptr);
    auto* consent = qobject_cast<RVPrivacyPolicyAlertController*>(navigation->topViewController());
    ASSERT_NE(consent, nullptr);
    processEvents();
    const QStringList walked = UIAccessibilityAudit::tabWalk(delegate->window());
    EXPECT_GE(walked.filter(QStringLiteral("Link '")).size(), 2) << walked.join(", ").toStdString();
    EXPECT_TRUE(walked.contains(UIAccessibilityAudit::label(accessible(consent->agreeButton()))))
        << walked.join(", ").toStdString();
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(delegate->window()).toStdString(), "");
    // The card is mapped to global coordinates because accessible rectangles are given in screen
    // coordinates.
    const QRect card(consent->card()->mapToGlobal(QPoint(0, 0)), consent->card()->size());
    // One Tab for each stop of the walk, with the current stop checked before the key is sent, so
    // the round covers as many positions as the walk had.
    for (int i = 0; i < walked.size(); ++i) {
        const QRect at = UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current())->rect();
        EXPECT_TRUE(card.contains(at.center()))
            << "the focus stays in the alert: " << walked.at(i).toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    saveScreenshot(delegate->window(), QStringLiteral("shell-keyboard-consent"));

    // Return on a link opens its agreement, as a tap on it does.
    for (int i = 0; i < walked.size(); ++i) {
        const QString now = UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
        // Leaves the loop with the focus on the link, ready for Return. The bound of one full
        // round ends the search if no stop has this label.
        if (now == QStringLiteral("Link '《沃澜奇用户协议》'")) {
            break;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    processEvents();
    // The agreement is pushed onto the stack that holds the consent, so the same navigation
    // controller is asked for its new top.
    auto* page = qobject_cast<RVWebViewController*>(navigation->topViewController());
    ASSERT_NE(page, nullptr) << "Return on the link opened no page";
    // Only the end of the address is compared, which keeps the check independent of the host.
    EXPECT_TRUE(page->url().endsWith(QStringLiteral("/about/userAgreement"))) << page->url().toStdString();
}

// On the small phone too, every agreement link of the consent is a stop inside the alert.
TEST_F(ShellAccessibility, OnTheSmallPhoneTheConsentsLinksAreStopsToo) {
    VirtualTimeScope time;
    // Set before the launch so that the shell is built for the smaller screen.
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    storeSignedInAccount(kUid, 2);
    launch();
    processEvents();
    const QStringList walked = UIAccessibilityAudit::tabWalk(delegate->window());
    // An exact count, where the case on the larger phone asks for at least two: a link lost from
    // the focus order fails here.
    EXPECT_EQ(walked.filter(QStringLiteral("Link '")).size(), 4) << walked.join(", ").toStdString();
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(delegate->window()).toStdString(), "");
    // A link wrapped over two lines has a ring round each of its lines.
    for (const UIKeyboardNavigation::Target& target : UIKeyboardNavigation::focusOrder(delegate->window())) {
        if (UIAccessibilityAudit::label(UIKeyboardNavigation::accessibleOf(target)) ==
            QStringLiteral("Link '《沃澜奇用户协议》'")) {
            // Moves the focus straight to the link without Tab keys, since only the ring drawn for
            // it matters here.
            UIKeyboardNavigation::shared().focus(target);
        }
    }
    auto* ring = qobject_cast<UIFocusRing*>(UIKeyboardNavigation::shared().focusRing());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parts().size(), 2);
    saveScreenshot(delegate->window(), QStringLiteral("shell-keyboard-consent-8"));
    // The current profile is shared by the whole program and outlives the case, so later cases
    // need it put back.
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}
