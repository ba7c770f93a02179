/*
 * Runs navigation stacks, presentations, root changes and tab switches in a real window and checks
 * which appearance callbacks the screens get, in which order, and when the screens are released.
 * Recording screens write name and callback into one shared log; a test empties it before the step
 * it is about and compares the entire sequence after. Animations move with the virtual clock, so a
 * test either advances it partway to look inside a transition or calls settle() to reach its end.
 * Released controllers are deleted later, in a turn of the event loop, which is why checks for
 * release come after processEvents(). The tab tests reuse the same fixture and move its stack
 * under a tab bar.
 */
#include "Clock.h"
#include "RecordingController.h"
#include "TestSupport.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITabBar.h"
#include "UITabBarController.h"
#include "UITabBarItem.h"
#include "UIWindow.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testing_support::processEvents;

namespace {

// A window with a navigation stack as root, on screen, in virtual time.
class ControllerLifecycleTest : public ::testing::Test {
protected:
    // Putting the stack on screen loads and shows the root, which the log records; it is emptied
    // so that tests start from a visible root and no entries.
    void SetUp() override {
        root = new RecordingController(QStringLiteral("A"), &log);
        navigation = new UINavigationController(root);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        log.clear();
    }
    // The new screen has no owner until a test pushes, presents or installs it. Its name becomes
    // the prefix of its log entries, as in "B.load".
    RecordingController* screen(const QString& name) { return new RecordingController(name, &log); }

    // The window is destroyed before the log and the virtual time because it is declared after
    // them. Its screens hold the log's address, so the log has to stay above the window.
    VirtualTimeScope time;
    QStringList log;
    UIWindow window;
    RecordingController* root = nullptr;
    UINavigationController* navigation = nullptr;
};

TEST_F(ControllerLifecycleTest, PushAndPopCallTheCallbacksInPlatformOrder) {
    // Both rounds expect the same sequence: animation may change when the callbacks come, but not
    // their order.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        log.clear();
        auto* b = screen(QStringLiteral("B"));
        navigation->pushViewController(b, animated);
        settle();
        // The root's entry has no "(moving)" mark, because it leaves the screen but stays on the
        // stack. In the pop below, the popped screen carries the mark.
        EXPECT_EQ(
            log, QStringList({"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
        EXPECT_EQ(navigation->topViewController(), b);

        log.clear();
        // The popped screen is still alive when the call returns, so it can be compared. The
        // QPointer turns null once the screen is deleted, which the check after processEvents()
        // waits for.
        QPointer<UIViewController> popped = navigation->popViewController(animated);
        EXPECT_EQ(popped, b);
        settle();
        EXPECT_EQ(log,
                  QStringList({"B.willDisappear(moving)", "A.willAppear", "B.didDisappear", "A.didAppear"}));
        processEvents();
        EXPECT_TRUE(popped.isNull()) << "a popped screen nobody holds is released";
    }
}

TEST_F(ControllerLifecycleTest, AScreenShownElsewhereIsNotPushed) {
    auto* b = screen(QStringLiteral("B"));
    navigation->pushViewController(b, false);
    auto* other = new UINavigationController(screen(QStringLiteral("O")));
    auto* inOther = screen(QStringLiteral("P"));
    other->pushViewController(inOther, false);
    auto* presented = screen(QStringLiteral("M"));
    root->presentViewController(presented, false);
    log.clear();
    // Four ways to be in use already: on this very stack, on another stack, presented, and the
    // stack itself. None of the pushes may change the stack or log a callback.
    for (UIViewController* refused : QList<UIViewController*>{b, inOther, presented, navigation}) {
        navigation->pushViewController(refused, false);
    }
    // The same refusal in a list: the two foreign screens are dropped and the others kept. What
    // remains is the stack as it was, so no callback runs here either.
    navigation->setViewControllers({root, b, inOther, presented}, false);
    EXPECT_EQ(navigation->viewControllers(), QList<UIViewController*>({root, b}));
    EXPECT_EQ(inOther->navigationController(), other);
    EXPECT_TRUE(log.isEmpty());
    // This stack was never given to a window or another controller, so the test deletes it itself.
    delete other;
}

TEST_F(ControllerLifecycleTest, ViewLoadsOnceAndOnlyWhenNeeded) {
    auto* b = screen(QStringLiteral("B"));
    EXPECT_FALSE(b->isViewLoaded());
    // The view is created by the push and not by the constructor; over the push and the pop
    // together, load must be logged just once.
    navigation->pushViewController(b, false);
    navigation->popViewController(false);
    EXPECT_EQ(log.count("B.load"), 1);
}

TEST_F(ControllerLifecycleTest, AnimatedPushSlidesTheNewScreenInAsTheClockAdvances) {
    auto* b = screen(QStringLiteral("B"));
    navigation->pushViewController(b, true);
    EXPECT_TRUE(navigation->isTransitioning());
    // The clock has not moved yet, so this is the starting position: the new view must already
    // stand to the right of its final place and not flash at 0 first.
    EXPECT_GT(b->view()->x(), 0);
    Clock::advance(0.1);
    const int partway = b->view()->x();
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, navigation->contentView()->width());
    settle();
    EXPECT_EQ(b->view()->geometry(), navigation->contentView()->rect());
    // The covered screen is really hidden at the end, not merely lying under the new one.
    EXPECT_FALSE(root->view()->isVisible());
    EXPECT_FALSE(navigation->isTransitioning());
}

TEST_F(ControllerLifecycleTest, CallsDuringATransitionWaitForIt) {
    auto* b = screen(QStringLiteral("B"));
    auto* c = screen(QStringLiteral("C"));
    navigation->pushViewController(b, true);
    // The second push comes while the first is still running, so it is put off: the stack holds
    // just the root and the first new screen until that transition ends.
    navigation->pushViewController(c, true);
    EXPECT_EQ(navigation->viewControllers().size(), 2);
    // One settle() for each transition, since the waiting push can start only when the first has
    // ended.
    settle();
    settle();
    EXPECT_EQ(navigation->viewControllers(), QList<UIViewController*>({root, b, c}));
    EXPECT_EQ(log.count("C.didAppear"), 1);
}

TEST_F(ControllerLifecycleTest, PopToRootAndToAControllerSkipTheScreensBetween) {
    auto* b = screen(QStringLiteral("B"));
    auto* c = screen(QStringLiteral("C"));
    auto* d = screen(QStringLiteral("D"));
    // All four screens go onto the stack at once, but only the top one loads its view. That is why
    // "B.load" turns up in the log of the later pop.
    navigation->setViewControllers({root, b, c, d}, false);
    log.clear();
    const auto popped = navigation->popToViewController(b, true);
    // The removed screens are returned from the bottom up. The one in between never showed, so it
    // logs nothing.
    EXPECT_EQ(popped, QList<UIViewController*>({c, d}));
    settle();
    EXPECT_EQ(log, QStringList({"B.load", "D.willDisappear(moving)", "B.willAppear", "D.didDisappear",
                                "B.didAppear"}))
        << "a screen under the top loads its view only when it shows";
    log.clear();
    EXPECT_EQ(navigation->popToRootViewController(false), QList<UIViewController*>({b}));
    EXPECT_EQ(navigation->viewControllers(), QList<UIViewController*>({root}));
    // With the root alone on the stack, popping to the root returns an empty list and a plain pop
    // returns null; both leave the stack as it is.
    EXPECT_TRUE(navigation->popToRootViewController(false).isEmpty());
    EXPECT_EQ(navigation->popViewController(false), nullptr) << "the root is never popped";
}

TEST_F(ControllerLifecycleTest, SetViewControllersKeepsScreensAlreadyOnTheStack) {
    auto* b = screen(QStringLiteral("B"));
    navigation->pushViewController(b, false);
    auto* c = screen(QStringLiteral("C"));
    log.clear();
    navigation->setViewControllers({root, b, c}, false);
    // Adding one screen on top of the kept ones gives the same sequence as a push. The old top
    // stays on the stack, so it has no "(moving)" mark, and it is not loaded again.
    EXPECT_EQ(log,
              QStringList({"C.load", "B.willDisappear", "C.willAppear", "B.didDisappear", "C.didAppear"}));
    EXPECT_EQ(b->navigationController(), navigation);
    EXPECT_EQ(c->parentViewController(), navigation);
}

TEST_F(ControllerLifecycleTest, BarShowsTitleItemsAndABackButtonThatPops) {
    // The title is set while the screen is already showing, so the bar has to pick up the change
    // by itself. There is no back button, as nothing lies below the root.
    root->setTitle(QStringLiteral("消息"));
    UINavigationBar* bar = navigation->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("消息"));
    EXPECT_EQ(bar->backButton(), nullptr);

    auto* b = screen(QStringLiteral("B"));
    b->setTitle(QStringLiteral("详情"));
    int rightTaps = 0;
    // The item is set before the push; the bar shows it once its screen is on top.
    b->navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::withTitle(QStringLiteral("完成"), [&] { ++rightTaps; }));
    navigation->pushViewController(b, false);
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("详情"));
    ASSERT_NE(bar->backButton(), nullptr);
    QToolButton* done = nullptr;
    // The bar may hold other tool buttons, the back button among them, so the wanted one is found
    // by its text.
    for (auto* button : bar->findChildren<QToolButton*>()) {
        if (button->text() == QStringLiteral("完成")) {
            done = button;
        }
    }
    ASSERT_NE(done, nullptr);
    EXPECT_GT(done->x(), bar->width() / 2);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_EQ(rightTaps, 1);

    // The point is relative to the back button, not to the bar. The pop it starts is animated,
    // hence the settle() before the check.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(ControllerLifecycleTest, ATitleViewReplacesTheTitleAndOwnLeftItemReplacesBack) {
    auto* b = screen(QStringLiteral("B"));
    auto* titleView = new QLabel(QStringLiteral("自定义"));
    b->navigationItem()->setTitleView(titleView);
    auto* leftView = new QLabel(QStringLiteral("左"));
    b->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(leftView));
    navigation->pushViewController(b, false);
    UINavigationBar* bar = navigation->navigationBar();
    EXPECT_FALSE(bar->titleLabel()->isVisible());
    EXPECT_TRUE(titleView->isVisible());
    // The bar becomes the parent widget of both custom views, although the test created them
    // without one.
    EXPECT_EQ(titleView->parentWidget(), bar);
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(leftView->parentWidget(), bar);
}

TEST_F(ControllerLifecycleTest, ScreensThatPreferNoBarGetTheWholeHeight) {
    auto* b = screen(QStringLiteral("B"));
    b->setPrefersNavigationBarHidden(true);
    // Measured while the bar is showing; without the bar a screen must gain exactly the bar's
    // height, and the root must get the old height back after the pop.
    const int withBar = root->view()->height();
    navigation->pushViewController(b, false);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(b->view()->height(), withBar + UINavigationBar::barHeight());
    navigation->popViewController(false);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(root->view()->height(), withBar);
}

TEST_F(ControllerLifecycleTest, AFirstScreenThatPrefersNoBarStartsWithoutIt) {
    auto* first = screen(QStringLiteral("F"));
    first->setPrefersNavigationBarHidden(true);
    auto* stack = new UINavigationController(first);
    // This replaces the fixture's own stack as the window's root. The old stack is released on the
    // next turn, so neither navigation nor root may be used after processEvents().
    window.setRootViewController(stack);
    processEvents();
    EXPECT_TRUE(stack->isNavigationBarHidden());
    EXPECT_FALSE(stack->navigationBar()->isVisible());
    EXPECT_EQ(first->view()->height(), stack->view()->height());
}

TEST_F(ControllerLifecycleTest, ReplacingTheRootDismissesItsPresentationAndReleasesIt) {
    auto* modal = screen(QStringLiteral("M"));
    root->presentViewController(modal, false);
    QPointer<UINavigationController> oldRoot = navigation;
    QPointer<UIViewController> oldModal = modal;
    log.clear();
    auto* next = screen(QStringLiteral("N"));
    window.setRootViewController(next);
    // The order has three parts: the presentation is taken down and the screen beneath appears
    // again, then that screen disappears with its stack, and only then does the new root load and
    // appear. Each screen's willAppear is thus matched by a willDisappear before it is released.
    EXPECT_EQ(log,
              QStringList({"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear",
                           "A.willDisappear", "A.didDisappear", "N.load", "N.willAppear", "N.didAppear"}));
    processEvents();
    EXPECT_TRUE(oldRoot.isNull());
    EXPECT_TRUE(oldModal.isNull());
    EXPECT_EQ(window.rootViewController(), next);
    EXPECT_EQ(next->window(), &window);
}

TEST_F(ControllerLifecycleTest, ReleasedScreensTakeTheirViewsOutOfTheWindowAtOnce) {
    auto* modal = screen(QStringLiteral("M"));
    root->presentViewController(modal, false);
    // Weak pointers, because the test looks at these objects on both sides of their deletion.
    const QPointer<QWidget> rootView = navigation->view();
    const QPointer<QWidget> modalView = modal->view();
    const QPointer<UIViewController> oldRoot = navigation;
    window.setRootViewController(screen(QStringLiteral("N")));
    // Deleted on the next turn; until then their views are out of the window, so a window that
    // goes first cannot free them from under their controllers.
    ASSERT_FALSE(oldRoot.isNull());
    // The views must still exist here, or the checks that they have left the window would be made
    // with null pointers. Processing events any earlier would delete them.
    ASSERT_FALSE(rootView.isNull());
    ASSERT_FALSE(modalView.isNull());
    EXPECT_FALSE(window.isAncestorOf(rootView));
    EXPECT_FALSE(window.isAncestorOf(modalView));
    processEvents();
    EXPECT_TRUE(oldRoot.isNull());
    EXPECT_TRUE(rootView.isNull()) << "the views go with their controllers";
    EXPECT_TRUE(modalView.isNull());
}

TEST_F(ControllerLifecycleTest, ReplacingTheRootMidTransitionLeavesNothingBehind) {
    navigation->pushViewController(screen(QStringLiteral("B")), true);
    // Stops partway through the push, so the root is replaced while both screens of the transition
    // are still in use.
    Clock::advance(0.1);
    auto* next = screen(QStringLiteral("N"));
    window.setRootViewController(next);
    settle();
    EXPECT_EQ(window.rootViewController(), next);

    auto* card = screen(QStringLiteral("C"));
    // A custom style with dimming adds an overlay to the window besides the card itself. Replacing
    // the root partway through must clear away both, even though the presentation never reached
    // its end.
    card->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    card->setPresentationDimming(0.4);
    next->presentViewController(card, true);
    Clock::advance(0.1);
    window.setRootViewController(screen(QStringLiteral("L")));
    settle();
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("presentationDimmingView")), nullptr)
        << "no dimmed overlay of a released root stays over the new one";
}

// Tabs of two navigation stacks.
class TabBarControllerTest : public ControllerLifecycleTest {
protected:
    // The base set-up has made the stack the window's root; here it goes into the tabs before the
    // tabs take its place. The tests go on using navigation and root, so that exchange must not
    // release them. It logs callbacks too, so the log is emptied again at the end.
    void SetUp() override {
        ControllerLifecycleTest::SetUp();
        other = screen(QStringLiteral("X"));
        otherNavigation = new UINavigationController(other);
        tabs = new UITabBarController;
        root->tabBarItem()->setTitle(QStringLiteral("消息"));
        other->tabBarItem()->setTitle(QStringLiteral("我的"));
        navigation->tabBarItem()->setTitle(QStringLiteral("消息"));
        otherNavigation->tabBarItem()->setTitle(QStringLiteral("我的"));
        tabs->setViewControllers({navigation, otherNavigation});
        window.setRootViewController(tabs);
        log.clear();
    }
    // The root of the second stack. Its view is not loaded until its tab is first selected.
    RecordingController* other = nullptr;
    UINavigationController* otherNavigation = nullptr;
    UITabBarController* tabs = nullptr;
};

TEST_F(TabBarControllerTest, TabSwitchesCallTheCallbacksOfBothStacks) {
    QTest::mouseClick(tabs->tabBar()->buttonAt(1), Qt::LeftButton);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // Unlike in a push, the new screen loads after the old one's willDisappear. It loads once: the
    // switch back and its log below have no load entry.
    EXPECT_EQ(log,
              QStringList({"A.willDisappear", "X.load", "X.willAppear", "A.didDisappear", "X.didAppear"}));
    log.clear();
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(log.isEmpty()) << "selecting the selected tab again changes nothing";
    tabs->setSelectedIndex(0);
    EXPECT_EQ(log, QStringList({"X.willDisappear", "A.willAppear", "X.didDisappear", "A.didAppear"}));
}

TEST_F(TabBarControllerTest, PushedScreensThatAskHideTheTabBarUntilPoppedBack) {
    UITabBar* bar = tabs->tabBar();
    EXPECT_TRUE(bar->isVisible());
    const int withBar = navigation->view()->height();

    auto* b = screen(QStringLiteral("B"));
    b->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(b, true);
    // Checked before the clock moves, so the bar has to go at the start of the animated push and
    // not at its end.
    EXPECT_FALSE(bar->isVisible()) << "the bar goes as the push starts";
    settle();
    EXPECT_EQ(navigation->view()->height(), window.height());

    auto* c = screen(QStringLiteral("C"));
    // This screen does not ask to hide the bar itself; the one below it does, and that is enough.
    navigation->pushViewController(c, false);
    EXPECT_FALSE(bar->isVisible()) << "a screen under the top still hides it";

    navigation->popToRootViewController(true);
    // On the way back the bar waits: it stays hidden while the pop runs and returns only when the
    // root is in place.
    EXPECT_FALSE(bar->isVisible());
    settle();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(navigation->view()->height(), withBar);
}

TEST_F(TabBarControllerTest, ASecondTapOnTheSelectedTabPopsToTheRoot) {
    navigation->pushViewController(screen(QStringLiteral("B")), false);
    // The first tab is selected from the start, so this click changes no tab and pops the stack
    // instead. Setting the selected index again from code, as in the switching test, does nothing.
    QTest::mouseClick(tabs->tabBar()->buttonAt(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(TabBarControllerTest, ItemsShowTitlesImagesAndBadges) {
    UITabBarItem* item = navigation->tabBarItem();
    // Two plain colours, so that any single pixel tells which of the images is showing.
    QPixmap normal(25, 25);
    normal.fill(Qt::gray);
    QPixmap selected(25, 25);
    selected.fill(Qt::red);
    // The images are set on an item whose tab is already on screen, so the tab has to update
    // without being rebuilt.
    item->setImage(QIcon(normal));
    item->setSelectedImage(QIcon(selected));
    item->setBadgeValue(QStringLiteral("99+"));
    ASSERT_NE(item->view(), nullptr);
    ASSERT_NE(item->imageView(), nullptr);
    EXPECT_EQ(item->view(), tabs->tabBar()->buttonAt(0));
    const QImage shown = static_cast<QLabel*>(item->imageView())->pixmap().toImage();
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(Qt::red)) << "the selected tab shows its selected image";
    tabs->setSelectedIndex(1);
    // The pixmap is read again after the switch, because the earlier image is a copy of what was
    // shown then.
    const QImage unselected = static_cast<QLabel*>(item->imageView())->pixmap().toImage();
    EXPECT_EQ(QColor(unselected.pixel(5, 5)), QColor(Qt::gray));
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-tab-badge"));
}

} // namespace

namespace {

TEST_F(ControllerLifecycleTest, TheBarSlidesAwayAndBackWhenAnimated) {
    UINavigationBar* bar = navigation->navigationBar();
    const int withBar = root->view()->height();
    navigation->setNavigationBarHidden(true, true);
    // The flag changes as soon as the call is made, while the bar itself is still sliding.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // Half the duration finds the bar between its two positions, partly above the top edge. The
    // further full duration makes 1.5 in all, safely past the end.
    Clock::advance(UINavigationController::kBarAnimationDuration / 2);
    EXPECT_LT(bar->y(), 0);
    EXPECT_GT(bar->y(), -bar->height());
    Clock::advance(UINavigationController::kBarAnimationDuration);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(root->view()->height(), withBar + UINavigationBar::barHeight());

    navigation->setNavigationBarHidden(false, true);
    // Coming back, the bar has to be visible from the start of the slide, or there would be
    // nothing to see moving.
    EXPECT_TRUE(bar->isVisible());
    Clock::advance(UINavigationController::kBarAnimationDuration * 2);
    EXPECT_EQ(bar->y(), 0);
    EXPECT_EQ(root->view()->height(), withBar);
}

} // namespace
