/*
 * Checks how a scroll view turns drags, wheel turns, touches and calls from code into offsets and
 * delegate callbacks. Virtual time moves only when a test advances it, so the speed at release is
 * exact and springs, flings and page turns can be run to their end at once. Tests usually read the
 * offset at release, advance the clock past the motion, then compare the final offset and the
 * ordered list of events. The same rules are tried on a tall vertical view and on a three-page
 * horizontal pager.
 */
#include "FrameTicker.h"
#include "ListTestSupport.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <ostream>

#include <gtest/gtest.h>

using namespace list_tests;

namespace {

class ScrollViewTest : public ::testing::Test {
protected:
    VirtualTimeScope time;
    UIScrollView view;
    ScrollRecorder recorder;

    void SetUp() override {
        view.resize(375, 600);
        // As wide as the view and 1400 points taller, so it scrolls only vertically, from 0 to
        // 1400.
        view.setContentSize({375, 2000});
        view.setDelegate(&recorder);
        view.show();
        testing_support::processEvents();
    }
};

TEST_F(ScrollViewTest, PullingDownFromTheTopGivesNegativeOffsetsThenSpringsBack) {
    drag(&view, {100, 100}, {100, 300}, 10, 0.05);
    // Taken from the recorded offsets, since the view itself is back at 0 by the end of the test.
    // The finger moves 200 points, and the two bounds say the content follows it, but not all the
    // way.
    EXPECT_LT(recorder.minOffset(), -50) << "a 200-point pull shows as a negative offset";
    EXPECT_GT(recorder.minOffset(), -200) << "the content resists the pull";
    Clock::advance(2.0);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 0);
    // The spring back is reported as deceleration, although the content moves against the
    // direction of the pull.
    EXPECT_EQ(recorder.events, QStringList({"willBeginDragging", "didEndDragging(decelerate)",
                                            "willBeginDecelerating", "didEndDecelerating"}));
    EXPECT_FALSE(view.isDecelerating());
}

TEST_F(ScrollViewTest, WithoutBounceThePullStopsAtTheEdge) {
    view.setBounces(false);
    // The finger stays down so that the offset can be checked during the pull as well as after the
    // lift.
    auto finger = drag(&view, {100, 100}, {100, 300}, 10, 0.02, false);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 0);
    finger->lift({100, 300});
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 0);
}

TEST_F(ScrollViewTest, AFlingDeceleratesAndStopsInsideTheContent) {
    view.setContentSize({375, 8000});
    view.setContentOffset({0, 600});
    // Drops anything recorded while the test was being set up, as the order check at the end is
    // about the fling alone.
    recorder.offsets.clear();
    // 300 points in 0.1 s: a fast upward flick.
    drag(&view, {100, 500}, {100, 200}, 5, 0.02);
    const double released = view.contentOffset().y();
    // The content follows the finger point for point: 600 plus the 300 dragged.
    EXPECT_NEAR(released, 900, 1);
    Clock::advance(0.2);
    EXPECT_TRUE(view.isDecelerating());
    EXPECT_GT(view.contentOffset().y(), released + 100) << "it keeps moving after the finger lifts";
    Clock::advance(5.0);
    EXPECT_FALSE(view.isDecelerating());
    EXPECT_LE(view.contentOffset().y(), view.maximumContentOffset().y());
    EXPECT_EQ(recorder.events.last(), "didEndDecelerating");
    // Every offset seen during the fling grows: no jitter back.
    for (size_t i = 1; i < recorder.offsets.size(); ++i) {
        // The small allowance is for floating-point rounding only.
        EXPECT_GE(recorder.offsets[i], recorder.offsets[i - 1] - 1e-6);
    }
}

TEST_F(ScrollViewTest, SettingTheOffsetStopsAFling) {
    view.setContentSize({375, 8000});
    view.setContentOffset({0, 600});
    drag(&view, {100, 500}, {100, 200}, 5, 0.02);
    Clock::advance(0.1);
    ASSERT_TRUE(view.isDecelerating());
    view.setContentOffset({0, 100});
    EXPECT_FALSE(view.isDecelerating());
    // Long enough for a fling that was merely paused to show itself by moving the offset away from
    // 100.
    Clock::advance(2.0);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 100);
}

TEST_F(ScrollViewTest, ASlowDragStopsWhereItIsReleased) {
    view.setContentOffset({0, 300});
    // Moved by hand because `drag` lifts without a pause. Ten moves of 10 points take the offset
    // from 300 to 400; at 0.02 s each that is 500 points a second, which could start a fling if
    // the finger did not rest.
    Finger finger(&view, {100, 400});
    for (int y = 390; y >= 300; y -= 10) {
        Clock::advance(0.02);
        finger.moveTo({100, y});
    }
    Clock::advance(0.5); // the finger rests before lifting
    finger.lift({100, 300});
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 400);
    EXPECT_EQ(recorder.events, QStringList({"willBeginDragging", "didEndDragging"}));
}

TEST_F(ScrollViewTest, InsetsExtendTheReachableOffsets) {
    // The order is top, left, bottom, right. The top inset lowers the smallest offset to -54 and
    // the bottom one raises the largest from 1400 to 1430.
    view.setContentInset({54, 0, 30, 0});
    EXPECT_DOUBLE_EQ(view.minimumContentOffset().y(), -54);
    EXPECT_DOUBLE_EQ(view.maximumContentOffset().y(), 2000 + 30 - 600);
    view.setContentOffset({0, -54});
    drag(&view, {100, 300}, {100, 250});
    Clock::advance(2.0);
    EXPECT_GE(view.contentOffset().y(), -54);
}

TEST_F(ScrollViewTest, DisabledScrollingIgnoresDragAndWheel) {
    view.setScrollEnabled(false);
    drag(&view, {100, 400}, {100, 100});
    wheel(&view, {100, 100}, -240);
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 0);
    EXPECT_TRUE(recorder.events.isEmpty());
    // Disabling scrolling shuts out the user's input only.
    view.setContentOffset({0, 120});
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 120) << "code still moves it";
}

// A turn upward at the top asks for what lies above (a chat's older messages); one that scrolls
// up, or down at the top, does not.
TEST_F(ScrollViewTest, TheWheelScrollsWithinTheContentAndReadsAsOneDrag) {
    wheel(&view, {100, 100}, 240); // up, already at the top
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 0);
    // Forty notches are more than the 1400 points need, so the last ones check that the wheel
    // stops at the end without bouncing.
    for (int i = 0; i < 40; ++i) {
        wheel(&view, {100, 100}, -120);
    }
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), view.maximumContentOffset().y());
    wheel(&view, {100, 100}, 120);
    EXPECT_LT(view.contentOffset().y(), view.maximumContentOffset().y());
    // The wheel has no release, so a pause ends its drag. All 42 turns came at one instant of
    // virtual time and therefore give one begin and one end; only the first, made at the top,
    // asked for more.
    Clock::advance(0.5);
    EXPECT_EQ(recorder.events, QStringList({"willBeginDragging", "didAskPastTop", "didEndDragging"}));
}

TEST_F(ScrollViewTest, AnimatedOffsetTakesItsFirstStepAtOnceAndReportsItsEnd) {
    view.setContentOffset({0, 500}, true);
    // The frame drawn after the call shows the curve a frame on, as a display link's first does.
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 500 * easing::easeOut(FrameTicker::kFrameInterval / 0.3));
    EXPECT_TRUE(recorder.events.isEmpty());
    // A third of the way through the 0.3 s animation the offset lies strictly between its ends;
    // the half second after that takes it past the finish.
    Clock::advance(0.1);
    EXPECT_GT(view.contentOffset().y(), 0);
    EXPECT_LT(view.contentOffset().y(), 500);
    Clock::advance(0.5);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 500);
    EXPECT_EQ(recorder.events, QStringList({"didEndScrollingAnimation"}));
}

TEST_F(ScrollViewTest, ChildrenOfTheContentViewMoveWithTheOffset) {
    auto* child = new QLabel("x", view.contentView());
    // Placed in content coordinates: at offset 650 a child at 700 shows 50 points below the top of
    // the view.
    child->setGeometry(0, 700, 50, 20);
    view.setContentOffset({0, 650});
    EXPECT_EQ(child->mapTo(&view, QPoint(0, 0)), QPoint(0, 50));
}

// As on a phone, a drag that starts on a text field inside the scroll view scrolls it; a press
// held still first is the field's, and a drag after it selects; one that barely moves is a tap.
TEST_F(ScrollViewTest, ADragFromAFieldScrollsAndAPressHeldStillSelects) {
    auto* field = new QLineEdit(QStringLiteral("zhangwei"), view.contentView());
    field->setGeometry(20, 100, 300, 40);
    field->show();
    view.activateWindow();
    // A widget has focus only in an active window, so the focus checks below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    struct Case {
        const char* what;
        double heldSeconds;
        QPoint by;
        bool scrolls;
        const char* selected;
    };
    const Case cases[] = {
        {"a drag", 0, {0, -100}, true, ""},
        {"a press held still, then a drag up to the text's start", 0.6, {-40, -100}, false, "zhangwei"},
        {"a press that barely moves", 0, {0, -5}, false, ""},
    };
    for (const Case& c : cases) {
        view.setContentOffset({0, 0});
        // Moves the cursor to the end and clears the selection left by the case before. The press
        // point is taken from the cursor, so it starts at the end of the text.
        field->end(false);
        // Points in the scroll view, which stays where it is while the field moves with the content.
        const QPoint start =
            field->mapTo(&view, field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
        QTest::mousePress(field, Qt::LeftButton, {}, field->mapFrom(&view, start));
        // The clock moves only here, between press and first move, so this alone decides whether
        // the press counts as held.
        Clock::advance(c.heldSeconds);
        for (int step = 1; step <= 5; ++step) {
            // Mapped again for every move: once the content has scrolled 40 points, the same point
            // in the view lies 40 further down in the field.
            QTest::mouseMove(field, field->mapFrom(&view, start + c.by * step / 5));
        }
        QTest::mouseRelease(field, Qt::LeftButton, {}, field->mapFrom(&view, start + c.by));
        // Lets a fling or spring finish before the offset is read.
        Clock::advance(2.0);
        // Fifty lies well between the 100-point drag and the 5-point one, so the exact distance
        // scrolled does not matter.
        EXPECT_EQ(view.contentOffset().y() > 50, c.scrolls) << c.what << ": " << view.contentOffset().y();
        EXPECT_EQ(field->selectedText().toStdString(), c.selected) << c.what;
        EXPECT_TRUE(field->hasFocus()) << c.what;
    }
}

// One drag of ten steps on the first page and the offset it should settle at. A negative distance
// drags to the right, towards the page before.
struct PagingCase {
    const char* name;
    int dragDistance; // leftwards, in points
    double secondsPerStep;
    double expectedOffset;
};

// Printed by its name: CTest's name of the case holds what GoogleTest prints of the parameter.
void PrintTo(const PagingCase& c, std::ostream* out) {
    *out << c.name;
}

class PagingTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagingTest, SettlesOnAWholePage) {
    VirtualTimeScope time;
    UIScrollView pager;
    ScrollRecorder recorder;
    pager.resize(375, 300);
    // Three pages of 375 points, so the resting offsets are 0, 375 and 750.
    pager.setContentSize({375 * 3, 300});
    pager.setPagingEnabled(true);
    pager.setDelegate(&recorder);
    pager.show();
    const PagingCase& c = GetParam();
    // A distance of -120 ends at x = 420, outside the pager. The moves still arrive, because they
    // go to the widget that took the press.
    drag(&pager, {300, 150}, {300 - c.dragDistance, 150}, 10, c.secondsPerStep);
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(pager.contentOffset().x(), c.expectedOffset);
    EXPECT_DOUBLE_EQ(pager.contentOffset().y(), 0);
    // Settling is reported as deceleration even when the pager returns to the page it came from.
    EXPECT_EQ(recorder.events.last(), "didEndDecelerating");
}

// At 0.1 s a step the drags take a second: 100 points is under half a page and stays, 250 is over
// half and turns. The flick covers only 80 points but in 0.05 s, 1600 points a second, so speed
// turns the page. The last case has no page before it to go to.
INSTANTIATE_TEST_SUITE_P(Cases, PagingTest,
                         ::testing::Values(PagingCase{"slowShortDragStays", 100, 0.1, 0},
                                           PagingCase{"slowLongDragTurns", 250, 0.1, 375},
                                           PagingCase{"quickFlickTurns", 80, 0.005, 375},
                                           PagingCase{"backFromFirstPageStays", -120, 0.005, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollViewWheelPaging, OneNotchTurnsOnePage) {
    VirtualTimeScope time;
    UIScrollView pager;
    pager.resize(375, 300);
    pager.setContentSize({375 * 3, 300});
    pager.setPagingEnabled(true);
    pager.show();
    // A vertical turn moves the pager sideways, as its content is no taller than the view. One
    // notch gives a full page and not a part of one.
    wheel(&pager, {100, 100}, -120);
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(pager.contentOffset().x(), 375);
}

} // namespace

namespace {

TEST(ScrollViewTouch, AFingerDragScrollsLikeTheMouse) {
    VirtualTimeScope time;
    static QPointingDevice* screen = QTest::createTouchDevice();
    UIScrollView view;
    ScrollRecorder recorder;
    view.resize(375, 600);
    view.setContentSize({375, 2000});
    view.setDelegate(&recorder);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The temporary sequence sends its event when it is destroyed at the end of the statement, so
    // each event goes out before the clock next moves.
    QTest::touchEvent(&view, screen).press(0, {100, 400});
    for (int y = 380; y >= 200; y -= 20) {
        Clock::advance(0.05);
        QTest::touchEvent(&view, screen).move(0, {100, y});
    }
    // The finger rests so that no fling follows. Ten moves of 20 points then leave the offset at
    // exactly 200.
    Clock::advance(0.5);
    QTest::touchEvent(&view, screen).release(0, {100, 200});
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), 200);
    EXPECT_EQ(recorder.events, QStringList({"willBeginDragging", "didEndDragging"}));
}

} // namespace
