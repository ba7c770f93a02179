/*
 * Presents and dismisses recording screens over a window whose root is a tab bar controller
 * holding a navigation stack, and checks the order of the appearance calls, who counts as
 * presenter, which views stay visible and when completions run. Requests come from screens inside
 * the tree, yet the root ends up presenting for them, so a second request from elsewhere in that
 * tree meets the one already showing. settle() runs started transitions to their end in virtual
 * time, and QPointers tell whether a closed or refused screen was deleted.
 */
#include "Clock.h"
#include "RecordingController.h"
#include "TestSupport.h"
#include "UINavigationController.h"
#include "UITabBarController.h"
#include "UIWindow.h"

#include <QPointer>

#include <gtest/gtest.h>

using testing_support::processEvents;

namespace {

class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = new RecordingController(QStringLiteral("H"), &log);
        navigation = new UINavigationController(home);
        tabs = new UITabBarController;
        tabs->setViewControllers({navigation});
        window.setRootViewController(tabs);
        window.makeKeyAndVisible();
        log.clear();
    }
    RecordingController* screen(const QString& name,
                                UIModalPresentationStyle style = UIModalPresentationStyle::FullScreen) {
        auto* controller = new RecordingController(name, &log);
        controller->setModalPresentationStyle(style);
        return controller;
    }

    // The log is declared before the window and so destroyed after it, which lets screens record
    // into it until the window is gone.
    VirtualTimeScope time;
    QStringList log;
    UIWindow window;
    RecordingController* home = nullptr;
    UINavigationController* navigation = nullptr;
    UITabBarController* tabs = nullptr;
};

TEST_F(PresentationTest, FullScreenPresentAndDismissCoverAndUncoverThePresenter) {
    // Both rounds expect the same log, so skipping the animation must not change the order of the
    // appearance calls.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        log.clear();
        auto* modal = screen(QStringLiteral("M"));
        int presented = 0;
        home->presentViewController(modal, animated, [&] { ++presented; });
        EXPECT_EQ(modal->presentingViewController(), tabs) << "the window's root presents for its children";
        EXPECT_EQ(home->presentedViewController(), modal);
        settle();
        EXPECT_EQ(presented, 1);
        EXPECT_EQ(
            log, QStringList({"M.load", "H.willDisappear", "M.willAppear", "H.didDisappear", "M.didAppear"}));
        EXPECT_FALSE(tabs->view()->isVisible());

        log.clear();
        int dismissed = 0;
        QPointer<UIViewController> guard(modal);
        modal->dismissViewController(animated, [&] { ++dismissed; });
        settle();
        EXPECT_EQ(dismissed, 1);
        EXPECT_EQ(log, QStringList({"M.willDisappear", "H.willAppear", "M.didDisappear", "H.didAppear"}));
        EXPECT_TRUE(tabs->view()->isVisible());
        EXPECT_EQ(home->presentedViewController(), nullptr);
        // A QPointer turns null when its object is deleted; the events are processed first so that
        // a deletion put off to the event loop has its turn.
        processEvents();
        EXPECT_TRUE(guard.isNull());
    }
}

TEST_F(PresentationTest, CustomStyleLeavesThePresenterOnScreenUnderTheOverlay) {
    auto* modal = screen(QStringLiteral("M"), UIModalPresentationStyle::Custom);
    modal->setPresentationDimming(0.4);
    home->presentViewController(modal, true);
    settle();
    // H logs nothing, unlike under a full-screen modal: its view stays visible, so it neither
    // disappears now nor reappears on dismissal.
    EXPECT_EQ(log, QStringList({"M.load", "M.willAppear", "M.didAppear"}));
    EXPECT_TRUE(tabs->view()->isVisible());
    auto* dim = window.findChild<QWidget*>(QStringLiteral("presentationDimmingView"));
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(dim->isVisible());
    log.clear();
    home->dismissViewController(true);
    settle();
    EXPECT_EQ(log, QStringList({"M.willDisappear", "M.didDisappear"}));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("presentationDimmingView")), nullptr);
}

TEST_F(PresentationTest, ASecondPresentationIsRefusedWhileOneShowsOrIsComing) {
    auto* first = screen(QStringLiteral("M"), UIModalPresentationStyle::Custom);
    home->presentViewController(first, true);
    // Still animating in: refused as well.
    QPointer<UIViewController> second = screen(QStringLiteral("N"));
    bool secondCompleted = false;
    // Asked of the stack rather than of home, but both lead to the same root, which is busy. The
    // refusal is silent: the completion is not called and the screen is deleted, so a caller must
    // not go on using a plain pointer to it.
    navigation->presentViewController(second, false, [&] { secondCompleted = true; });
    settle();
    EXPECT_FALSE(secondCompleted);
    EXPECT_EQ(tabs->presentedViewController(), first);
    EXPECT_EQ(log.count("N.willAppear"), 0);
    EXPECT_TRUE(second.isNull()) << "the refused screen is released";

    // Once the first is gone, the next presentation goes through.
    first->dismissViewController(false);
    auto* third = screen(QStringLiteral("T"));
    home->presentViewController(third, false);
    EXPECT_EQ(tabs->presentedViewController(), third);
}

// A flow that closes a screen while it is still sliding in: the dismissal waits for the
// presentation, then runs and completes, whoever asks for it.
TEST_F(PresentationTest, ADismissalAskedDuringThePresentationRunsOnceItHasFinished) {
    struct Row {
        const char* name;
        bool askTheModal; // the presented screen closes itself rather than its presenter closing it
        bool animatedDismissal;
    };
    const Row rows[] = {
        {"presenter, animated", false, true},
        {"presenter, at once", false, false},
        {"the screen itself, animated", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        auto* modal = screen(QStringLiteral("M"));
        QPointer<UIViewController> guard(modal);
        QStringList order;
        home->presentViewController(modal, true, [&] { order << QStringLiteral("presented"); });
        // Far enough into the slide for it to have begun but not ended, which the empty order
        // below confirms.
        Clock::advance(0.1);
        processEvents();
        UIViewController* asker = row.askTheModal ? static_cast<UIViewController*>(modal) : home;
        asker->dismissViewController(row.animatedDismissal, [&] { order << QStringLiteral("dismissed"); });
        EXPECT_TRUE(order.isEmpty()) << "nothing completes before the presentation ends";
        // The dismissal starts only when the presentation has ended, so one second may not cover
        // both; the second call gives it time of its own.
        settle();
        settle();
        EXPECT_EQ(order, QStringList({"presented", "dismissed"}));
        EXPECT_EQ(log,
                  QStringList({"M.load", "H.willDisappear", "M.willAppear", "H.didDisappear", "M.didAppear",
                               "M.willDisappear", "H.willAppear", "M.didDisappear", "H.didAppear"}));
        EXPECT_EQ(tabs->presentedViewController(), nullptr);
        EXPECT_TRUE(tabs->view()->isVisible());
        processEvents();
        EXPECT_TRUE(guard.isNull());

        // The way is clear again for the next screen.
        auto* next = screen(QStringLiteral("N"));
        // Dismissed again at once, so the next row starts with nothing presented; its log entries
        // are cleared at the top of the loop.
        home->presentViewController(next, false);
        EXPECT_EQ(tabs->presentedViewController(), next);
        home->dismissViewController(false);
        processEvents();
    }
}

// The chain waits for a screen still coming in on top of it, and goes in one transition.
TEST_F(PresentationTest, DismissingAChainWaitsForItsTopScreenToArrive) {
    auto* first = screen(QStringLiteral("M"));
    home->presentViewController(first, false);
    auto* second = screen(QStringLiteral("N"), UIModalPresentationStyle::OverFullScreen);
    first->presentViewController(second, true);
    int completions = 0;
    // Home is two screens below the top: the request takes down both M and N but has to wait for
    // N, which is still sliding in.
    home->dismissViewController(true, [&] { ++completions; });
    Clock::advance(0.1);
    processEvents();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(window.topPresentedViewController(), second);
    settle();
    settle();
    EXPECT_EQ(completions, 1);
    // With nothing presented, the top is the window's root itself.
    EXPECT_EQ(window.topPresentedViewController(), tabs);
    EXPECT_EQ(log.count("N.didAppear"), 1) << "the top screen finished arriving before it left";
    EXPECT_EQ(log.count("N.didDisappear"), 1);
}

TEST_F(PresentationTest, APresentedScreenPresentsOnItselfAndTheChainDismissesAtOnce) {
    auto* first = screen(QStringLiteral("M"));
    auto* modalNavigation = new UINavigationController(first);
    home->presentViewController(modalNavigation, false);
    auto* second = screen(QStringLiteral("N"), UIModalPresentationStyle::OverFullScreen);
    first->presentViewController(second, false);
    // Each request climbs to the outermost parent of the asking screen: first sits in
    // modalNavigation, which presents N, while home leads up to tabs. Reading
    // presentingViewController from first climbs the same way.
    EXPECT_EQ(second->presentingViewController(), modalNavigation);
    EXPECT_EQ(first->presentingViewController(), tabs);
    EXPECT_EQ(window.topPresentedViewController(), second);

    log.clear();
    int completions = 0;
    home->dismissViewController(true, [&] { ++completions; });
    settle();
    EXPECT_EQ(completions, 1);
    // N lies over M without hiding it, so both are on screen and both get their disappear calls,
    // topmost first, in a single transition that brings H back once.
    EXPECT_EQ(log, QStringList({"N.willDisappear", "M.willDisappear", "H.willAppear", "N.didDisappear",
                                "M.didDisappear", "H.didAppear"}));
    EXPECT_EQ(window.topPresentedViewController(), tabs);
}

TEST_F(PresentationTest, NothingHappensWithoutAPresentationOrAWindow) {
    int completions = 0;
    // A request that cannot be carried out drops its completion, so work that has to happen either
    // way must not be placed there.
    home->dismissViewController(false, [&] { ++completions; });
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(log.isEmpty());

    RecordingController offscreen(QStringLiteral("O"), &log);
    QPointer<UIViewController> modal = screen(QStringLiteral("M"));
    offscreen.presentViewController(modal, false, [&] { ++completions; });
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(offscreen.presentedViewController(), nullptr);
}

} // namespace
