/*
 * Drags across a navigation stack with synthetic mouse events and reads the top screen, the views'
 * positions and a shared log of appearance calls to see whether a drag popped the screen or was
 * undone. The tests start from two screens, A under B, and the clock is advanced between moves,
 * which sets a drag's speed. The last test puts a delegate's own animator in place of the slide,
 * run first by the clock and then by an interaction object that the test updates and cancels.
 */
#include "Clock.h"
#include "RecordingController.h"
#include "TestSupport.h"
#include "UINavigationController.h"
#include "UINavigationControllerDelegate.h"
#include "UIPercentDrivenInteractiveTransition.h"
#include "UIScrollView.h"
#include "UIView.h"
#include "UIWindow.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class InteractivePopTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = new RecordingController(QStringLiteral("A"), &log);
        b = new RecordingController(QStringLiteral("B"), &log);
        navigation = new UINavigationController(a);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        navigation->pushViewController(b, false);
        log.clear();
    }
    // A horizontal drag across the stack, in steps of 50 ms. Events go to the stack's own view,
    // which stays in place while the screens slide.
    void swipe(int fromX, int toX, int steps = 6) {
        testing_support::swipe(navigation->view(), fromX, toX, steps);
    }

    // Members are destroyed in reverse order, so the log outlives the window and can still take
    // whatever is recorded while the window is torn down.
    VirtualTimeScope time;
    QStringList log;
    UIWindow window;
    RecordingController* a = nullptr;
    RecordingController* b = nullptr;
    UINavigationController* navigation = nullptr;
};

TEST_F(InteractivePopTest, AShortSwipeSnapsBackAndALongOnePops) {
    swipe(10, 90);
    EXPECT_EQ(navigation->topViewController(), b);
    // An abandoned pop still tells both screens that it began, then sends the opposite pair of
    // will calls before the did calls; B gets no didDisappear here, nor A a didAppear.
    EXPECT_EQ(log, QStringList({"B.willDisappear(moving)", "A.willAppear", "A.willDisappear", "B.willAppear",
                                "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->view()->geometry(), navigation->contentView()->rect());
    EXPECT_TRUE(b->view()->isVisible());
    EXPECT_FALSE(a->view()->isVisible());

    log.clear();
    swipe(10, 260);
    EXPECT_EQ(navigation->viewControllers(), QList<UIViewController*>({a}));
    EXPECT_EQ(log, QStringList({"B.willDisappear(moving)", "A.willAppear", "B.didDisappear", "A.didAppear"}));
}

TEST_F(InteractivePopTest, TheScreenFollowsTheFingerWhileDragging) {
    QWidget* target = navigation->view();
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(10, 300));
    Clock::advance(0.05);
    QTest::mouseMove(target, QPoint(60, 300));
    Clock::advance(0.05);
    QTest::mouseMove(target, QPoint(160, 300));
    // B has moved by the finger's travel since the press, 160 - 10 = 150, while A, already
    // visible, is still left of its final place at 0.
    EXPECT_EQ(b->view()->x(), 150);
    EXPECT_TRUE(a->view()->isVisible());
    EXPECT_LT(a->view()->x(), 0);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(160, 300));
    Clock::advance(1.0);
}

TEST_F(InteractivePopTest, FastFlickPopsDisabledScreensAndEdgeLimitsDoNot) {
    struct Case {
        const char* name;
        bool disabled;
        // 0 sets no limit, as the first case shows by popping from x = 10; with 20, a start at 10
        // pops and one at 40 does not.
        double edge;
        int fromX;
        int toX;
        int steps;
        bool pops;
    };
    const std::vector<Case> cases = {
        {"a quick short flick", false, 0, 10, 120, 1, true},
        {"swipe switched off", true, 0, 10, 300, 6, false},
        {"starts beyond the allowed edge distance", false, 20, 40, 300, 6, false},
        {"starts within the allowed edge distance", false, 20, 10, 300, 6, true},
        {"leftward", false, 0, 300, 20, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that popped has taken B off the stack, so the next one needs a new screen; the
        // old pointer is only compared here, not followed.
        if (navigation->topViewController() != b) {
            b = new RecordingController(QStringLiteral("B"), &log);
            navigation->pushViewController(b, false);
        }
        // Both settings are written every round because a B that was not popped is used again: the
        // second case leaves it disabled, and the third needs the swipe on to test the edge limit
        // alone.
        b->setInteractivePopDisabled(c.disabled);
        b->setInteractivePopMaxAllowedInitialDistanceToLeftEdge(c.edge);
        swipe(c.fromX, c.toX, c.steps);
        EXPECT_EQ(navigation->topViewController() == a, c.pops);
    }
}

TEST_F(InteractivePopTest, AHorizontalListThatCanScrollBackKeepsTheDrag) {
    auto* list = new UIScrollView(b->view());
    list->setGeometry(b->view()->rect());
    list->setContentSize(QSizeF(3 * list->width(), list->height()));
    list->show();
    // At offset 100 the list has content to its left, so a rightward drag is the list's and B
    // stays; at 0 it has none and the drag pops. The 0 round has to come last, because it takes B,
    // which holds the list, off the stack.
    for (const double offset : {100.0, 0.0}) {
        SCOPED_TRACE(offset);
        list->setContentOffset(QPointF(offset, 0));
        QTest::mousePress(list, Qt::LeftButton, {}, QPoint(20, 300));
        for (int x = 60; x <= 300; x += 40) {
            Clock::advance(0.05);
            QTest::mouseMove(list, QPoint(x, 300));
        }
        QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(300, 300));
        Clock::advance(1.0);
        EXPECT_EQ(navigation->topViewController() == b, offset > 0.0);
    }
}

// A press held still on a field is the field's (it selects), whichever way it then moves; one
// that moves at once from the field, or a held one elsewhere, is still the back swipe.
TEST_F(InteractivePopTest, APressHeldStillOnAFieldIsTheFieldsAndOnlyOneThatMovesAtOnceSwipesBack) {
    struct Case {
        const char* name;
        bool onField;
        double heldFor;
        bool pops;
    };
    const Case cases[] = {
        {"held on the field", true, 0.8, false},
        {"moved at once from the field", true, 0.0, true},
        {"held elsewhere", false, 0.8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round works on its own screen above A and B; where the swipe does not pop it, the
        // round does so itself at the end, so the next starts from the same stack.
        auto* screen = new RecordingController(QStringLiteral("C"), &log);
        navigation->pushViewController(screen, false);
        auto* field = new QLineEdit(QStringLiteral("a name to select"), screen->view());
        field->setGeometry(0, 100, 375, 44);
        field->show();
        QWidget* pressed = c.onField ? static_cast<QWidget*>(field) : screen->view();
        const QPoint from = c.onField ? QPoint(10, 22) : QPoint(10, 300);
        QTest::mousePress(pressed, Qt::LeftButton, {}, from);
        Clock::advance(c.heldFor);
        // The clock advances after each move, not before, so with heldFor at 0 the first move
        // comes with no time passed since the press.
        for (int x = 50; x <= 290; x += 40) {
            QTest::mouseMove(pressed, from + QPoint(x, 0));
            Clock::advance(0.02);
        }
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, from + QPoint(290, 0));
        Clock::advance(1.0);
        EXPECT_EQ(navigation->topViewController() != screen, c.pops);
        if (!c.pops) {
            EXPECT_FALSE(field->selectedText().isEmpty());
            navigation->popViewController(false);
        }
    }
}

// Fades the incoming screen in; counts how it was used.
class FadeAnimator : public UIViewControllerAnimatedTransitioning {
public:
    int runs = 0;
    int endedCompleted = 0;
    double transitionDuration(UIViewControllerContextTransitioning*) const override { return 0.5; }
    // Puts the incoming view at its final frame with alpha 0, then fades it to 1. The linear curve
    // makes alpha equal to progress, so 0.4 of the way reads as 0.4. Only at the end is the
    // context asked whether it was cancelled, so it must live until then.
    void animateTransition(UIViewControllerContextTransitioning* context) override {
        ++runs;
        QWidget* to = context->toViewController()->view();
        UIView::addSubview(context->containerView(), to);
        to->setGeometry(context->finalFrame(context->toViewController()));
        UIView::applyAlpha(to, 0.0);
        UIView::animate(
            0.5, 0.0, UIViewAnimationCurve::Linear, [to] { UIView::setAlpha(to, 1.0); },
            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
    }
    void animationEnded(bool completed) override { endedCompleted += completed ? 1 : 0; }
};

// Hands out the same animator for every operation, so its counts add up over a push and a pop.
// While interaction is null the transition runs on the clock; once it is set, the next one is
// driven through it.
class AnimatorDelegate : public UINavigationControllerDelegate {
public:
    std::shared_ptr<FadeAnimator> animator = std::make_shared<FadeAnimator>();
    std::shared_ptr<UIPercentDrivenInteractiveTransition> interaction;
    QList<UINavigationControllerOperation> asked;
    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationControllerForOperation(UINavigationController*, UINavigationControllerOperation operation,
                                    UIViewController*, UIViewController*) override {
        asked.append(operation);
        return animator;
    }
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForAnimationController(
        UINavigationController*, const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) override {
        return interaction;
    }
};

TEST_F(InteractivePopTest, ADelegateAnimatorRunsOnTheClockAndCanBeDrivenByHand) {
    AnimatorDelegate delegate;
    navigation->setDelegate(&delegate);
    auto* c = new RecordingController(QStringLiteral("C"), &log);
    navigation->pushViewController(c, true);
    EXPECT_EQ(delegate.asked,
              QList<UINavigationControllerOperation>({UINavigationControllerOperation::Push}));
    Clock::advance(0.25);
    EXPECT_NEAR(UIView::alpha(c->view()), 0.5, 0.05);
    Clock::advance(0.3);
    EXPECT_EQ(delegate.animator->endedCompleted, 1);
    EXPECT_FALSE(navigation->isTransitioning());

    // Driven by hand, then cancelled: the pop is undone.
    delegate.interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
    navigation->popViewController(true);
    delegate.interaction->updateInteractiveTransition(0.4);
    EXPECT_NEAR(UIView::alpha(b->view()), 0.4, 0.01);
    Clock::advance(2.0);
    EXPECT_TRUE(navigation->isTransitioning()) << "a driven transition waits for its driver";
    delegate.interaction->cancelInteractiveTransition();
    Clock::advance(1.0);
    EXPECT_FALSE(navigation->isTransitioning());
    EXPECT_EQ(navigation->topViewController(), c);
    // Still 1 from the push: the cancelled pop ended with completed false.
    EXPECT_EQ(delegate.animator->endedCompleted, 1);
    // The delegate is a local that dies before the fixture's stack, so the stack must let go of it
    // first.
    navigation->setDelegate(nullptr);
}

} // namespace
