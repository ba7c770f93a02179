/*
 * Drives custom push, pop and modal transitions on virtual time and checks the state in the middle
 * and at the end. The fixture's screens supply their own animator through the shared navigation
 * delegate, and the hooks must be installed before any of this works. A push leaves a snapshot on
 * the covered screen, the pop uses it and clears it, and a cancelled pop keeps it for the next
 * try. Swipes feed a driver that reports progress and then finishes or cancels. The last test
 * checks which presentation style a controller ends up with once it is presented.
 */
#include "Clock.h"
#include "RVNavigationController.h"
#include "TestSupport.h"
#include "UIAlertController.h"
#include "UIAlertControllerCommon.h"
#include "UIView.h"
#include "UIViewControllerAnimatedTransition.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"
#include "UIWindow.h"
#include "WQFadeTransitionAnimator.h"
#include "WQNavigationController.h"
#include "WQNavigationControllerDelegate.h"
#include "WQPopInteractionAnimator.h"
#include "WQTransitionHooks.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A screen that asks for the fade animation both ways, as the media browser asks for its own.
class FadeScreen : public UIViewController, public WQNavigationController {
public:
    FadeScreen(const QString& title, QColor colour) : m_colour(colour) { setTitle(title); }
    // Called for a push and for a pop; a new animator is made for each transition, and its last
    // argument tells the direction, true for a push.
    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationTransitionOperation(UINavigationControllerOperation operation, UIViewController* from,
                                 UIViewController* to) override {
        return std::make_shared<WQFadeTransitionAnimator>(from, to,
                                                          operation == UINavigationControllerOperation::Push);
    }

protected:
    // Each screen gets its own background colour, light for the list and dark for the picture, so
    // the two are easy to tell apart in the midway screenshots.
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), m_colour);
        auto* label = new QLabel(title(), view());
        label->setGeometry(20, 20, 300, 40);
    }

private:
    QColor m_colour;
};

// Starts with one fade screen on the stack and a second one ready to be pushed. The driver is kept
// here as well as attached to the screen, so tests can set its callbacks and read its state.
class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before any controller is created, so the transitions below already run through
        // the hooks.
        installAnimatedTransitionHooks();
        a = new FadeScreen("列表", QColor("#F6F6F6"));
        b = new FadeScreen("大图", QColor("#1C1919"));
        navigation = new RVNavigationController(a);
        navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
    }
    // Detaches the navigation controller from the shared delegate while it still exists; the
    // window takes the hierarchy down afterwards.
    void TearDown() override { navigation->setDelegate(nullptr); }

    // A horizontal drag on the screen's own view, in steps of 50 ms.
    void swipe(UIViewController* screen, int fromX, int toX, int steps = 6) {
        testing_support::swipe(screen->view(), fromX, toX, steps);
    }
    // Brings the stack to the state an interactive pop starts from. The push is animated because
    // that is what leaves the snapshot on the covered screen, and the second that follows lets it
    // finish before the driver is attached.
    void pushWithPopDriver() {
        navigation->pushViewController(b, true);
        Clock::advance(1.0);
        b->setInteractivePopDisabled(true); // only the screen's own driver
        driver = std::make_shared<WQPopInteractionAnimator>(b);
        setPresentionInteractionController(b, driver);
    }

    VirtualTimeScope time;
    UIWindow window;
    FadeScreen* a = nullptr;
    FadeScreen* b = nullptr;
    RVNavigationController* navigation = nullptr;
    std::shared_ptr<WQPopInteractionAnimator> driver;
};

} // namespace

TEST_F(TransitionTest, FadePushSlidesTheCoveredSnapshotUnderAMaskAndPopPlaysItBack) {
    navigation->pushViewController(b, true);
    EXPECT_TRUE(navigation->view()->testAttribute(Qt::WA_TransparentForMouseEvents)); // touches held
    // The snapshot is there as soon as the push begins, before any time has passed.
    QWidget* snapshot = wq_snapshot(a);
    ASSERT_NE(snapshot, nullptr);
    // Stops in the middle of the fade. Together with the 0.2 s further down this makes 0.325 s, by
    // which time the transition must be complete.
    Clock::advance(0.125);
    EXPECT_FALSE(a->view()->isVisible()); // the snapshot stands in for it
    EXPECT_TRUE(snapshot->isVisible());
    // Midway the old picture has moved off to the left while the new screen is still to the right
    // of its final place.
    EXPECT_LT(snapshot->x(), 0);
    EXPECT_GT(b->view()->x(), 0);
    testing_support::saveScreenshot(&window, "transition_fade_push_midway");
    Clock::advance(0.2);
    EXPECT_EQ(navigation->topViewController(), b);
    // The end state must be exact: no leftover offset on the pushed view, and touches let through
    // again.
    EXPECT_EQ(b->view()->geometry(), navigation->contentView()->rect());
    EXPECT_FALSE(navigation->view()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(wq_snapshot(a), snapshot); // kept for the way back
    EXPECT_FALSE(snapshot->isVisible());

    // The pop shows the very same snapshot widget again, so the pointer from the push stays valid
    // until the transition ends.
    navigation->popViewController(true);
    Clock::advance(0.125);
    EXPECT_TRUE(snapshot->isVisible());
    EXPECT_LT(snapshot->x(), 0);
    testing_support::saveScreenshot(&window, "transition_fade_pop_midway");
    Clock::advance(0.2);
    EXPECT_EQ(navigation->viewControllers(), QList<UIViewController*>({a}));
    EXPECT_TRUE(a->view()->isVisible());
    EXPECT_EQ(wq_snapshot(a), nullptr); // the next push takes a fresh picture
}

TEST_F(TransitionTest, APushKeepsASnapshotTheCoveredScreenAlreadyHas) {
    QWidget* earlier = UIView::snapshotView(a->view());
    // Set by hand before the push. Comparing pointers afterwards shows that it was kept and not
    // replaced by a similar picture.
    wq_setSnapshot(a, earlier);
    navigation->pushViewController(b, true);
    Clock::advance(1.0);
    EXPECT_EQ(wq_snapshot(a), earlier);
}

TEST_F(TransitionTest, InteractivePopFollowsTheSwipeAndCancelsBelowAQuarter) {
    pushWithPopDriver();
    QList<double> progress;
    // Records each progress value the driver passes on; the first argument is not needed here.
    driver->setUpdate([&](const auto&, double p) { progress.append(p); });
    swipe(b, 10, 60); // 50 of 375 points
    // last() on an empty list is an error, so the test stops if the swipe never reached the
    // driver.
    ASSERT_FALSE(progress.isEmpty());
    // 50 / 375 is about 0.13, below the quarter needed to finish, so the pop is undone: the screen
    // stays on top and the snapshot is kept for another try.
    EXPECT_NEAR(progress.last(), 50 / 375.0, 1e-6);
    EXPECT_EQ(navigation->topViewController(), b);
    EXPECT_TRUE(b->view()->isVisible());
    EXPECT_NE(wq_snapshot(a), nullptr);
    EXPECT_FALSE(driver->interactionInProgress());

    // 240 / 375 = 0.64 is well past the quarter, so the same driver now completes the pop. This
    // also shows that a cancelled swipe does not block the next one.
    swipe(b, 10, 250);
    EXPECT_EQ(navigation->viewControllers(), QList<UIViewController*>({a}));
    EXPECT_EQ(wq_snapshot(a), nullptr);
}

TEST_F(TransitionTest, PopDriverBeginsOnlyForRightwardSwipesNearTheLeftEdge) {
    struct Row {
        int fromX;
        int toX;
        bool pops;
    };
    // The first row is long enough to pop but starts too far from the edge at 25. The last one
    // runs leftward, from 300 to 20.
    const Row rows[] = {{25, 300, false}, {10, 300, true}, {300, 20, false}};
    for (const auto& row : rows) {
        // The first row leaves its screen on top, so the second row swipes the same one. The
        // second row pops it, and a popped screen is not used again, so the third row gets a new
        // one, pushed with its own driver below.
        if (navigation->topViewController() != b) {
            b = new FadeScreen("大图", QColor("#1C1919"));
        }
        if (navigation->topViewController() != b) {
            pushWithPopDriver();
        }
        swipe(b, row.fromX, row.toX);
        EXPECT_EQ(navigation->topViewController() == a, row.pops) << row.fromX << " -> " << row.toX;
    }
}

TEST(SwipeDriver, EndsAtAQuarterCancelAndJustPastItFinish) {
    struct Row {
        int translation;
        bool finished;
    };
    VirtualTimeScope time;
    // Progress is the translation over 372 points: 93 is exactly a quarter, 97 about 0.26.
    const Row rows[] = {{93, false}, {97, true}, {40, false}, {300, true}};
    for (const auto& row : rows) {
        // Screen and driver are made anew for each row. The driver is declared after the screen it
        // points to and is therefore destroyed first.
        UIViewController screen;
        screen.view()->resize(375, 600);
        screen.view()->show();
        WQSwipeInteractionAnimator driver(&screen);
        // Any positive answer would do for these rows: it lets each drag begin, so the distance
        // alone decides the outcome.
        driver.setAllowSwipe([](QPointF, QPointF) { return 1; });
        driver.setProgress([](QPointF, QPointF translation, QPointF) { return translation.x() / 372.0; });
        // Empty until the end callback runs, which keeps "never ended" apart from "ended and
        // cancelled".
        std::optional<bool> outcome;
        driver.setEnd([&](const auto&, bool finished) { outcome = finished; });
        QWidget* target = screen.view();
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(20, 300));
        Clock::advance(0.05);
        QTest::mouseMove(target, QPoint(20 + row.translation / 2, 300));
        Clock::advance(0.05);
        // The last move already reaches the release point, so the final progress is exact: 93 /
        // 372 is 0.25 and cancels, 97 / 372 is about 0.261 and finishes.
        QTest::mouseMove(target, QPoint(20 + row.translation, 300));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(20 + row.translation, 300));
        ASSERT_TRUE(outcome.has_value()) << row.translation;
        EXPECT_EQ(*outcome, row.finished) << row.translation;
        EXPECT_FALSE(driver.interactionInProgress());
    }
}

TEST(ModalStyle, PlainControllersGoFullScreenUnlessTheyOrTheirClassSayNo) {
    installAnimatedTransitionHooks();
    UIWindow window;
    auto* root = new UIViewController;
    window.setRootViewController(root);
    window.makeKeyAndVisible();

    struct Row {
        const char* name;
        // A function and not a ready controller, so each one is created in its own turn, just
        // before it is presented.
        std::function<UIViewController*()> make;
        UIModalPresentationStyle expected;
    };
    const Row rows[] = {
        {"plain",
         [] {
             // Asks for Custom and is still expected to come out full screen, which shows that the
             // automatic style overrides an explicit one.
             auto* c = new UIViewController;
             c->setModalPresentationStyle(UIModalPresentationStyle::Custom);
             return c;
         },
         UIModalPresentationStyle::FullScreen},
        {"flag off",
         [] {
             // The same kind of controller with the flag switched off keeps the style it chose.
             auto* c = new UIViewController;
             c->setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
             setRv_automaticallySetModalPresentationStyle(c, false);
             return c;
         },
         UIModalPresentationStyle::OverFullScreen},
        {"alert",
         [] { return UIAlertController::alertControllerWithTitle("", "", UIAlertControllerStyle::Alert); },
         UIModalPresentationStyle::Custom},
        {"common alert", [] { return factoryCommonAlertCtl("开启语音转文字后，语音消息可以转成文字"); },
         UIModalPresentationStyle::Custom},
    };
    for (const auto& row : rows) {
        UIViewController* presented = row.make();
        // Read before presenting, because presenting is the step that may change it.
        const UIModalPresentationStyle before = presented->modalPresentationStyle();
        if (qobject_cast<UIAlertController*>(presented)) {
            EXPECT_FALSE(rv_automaticallySetModalPresentationStyle(presented)) << row.name;
        }
        root->presentViewController(presented, false);
        // For the rows that expect Custom the value means "unchanged": they are compared with the
        // style read before, whatever that was. The other rows are compared with the value in the
        // table.
        EXPECT_EQ(presented->modalPresentationStyle(),
                  row.expected == UIModalPresentationStyle::Custom ? before : row.expected)
            << row.name;
        // Wrapped in std::string so that the characters are compared; two const char pointers
        // would be compared by address.
        if (std::string(row.name) == "common alert") {
            testing_support::saveScreenshot(&window, "common_alert");
        }
        // Frees the root for the next row, and the pending events are run so that the dismissal is
        // complete before another controller is presented.
        root->dismissViewController(false);
        testing_support::processEvents();
    }
}
