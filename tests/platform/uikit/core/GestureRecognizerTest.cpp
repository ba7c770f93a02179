/*
 * Drives the gesture recognizers with synthetic mouse, touch and wheel events and checks the
 * sequence of states they report. Recognizers sit on a window or on widgets inside it, and their
 * actions append a name and a state to a list the fixture holds. Time is virtual, so a double-tap
 * window or a long press runs out only when a test advances the clock. Tests that play several
 * motions clear the list between them, since it otherwise keeps growing.
 */
#include "Clock.h"
#include "RecordingController.h"
#include "TestSupport.h"
#include "UIGestureRecognizerDelegate.h"
#include "UIHitTest.h"
#include "UILongPressGestureRecognizer.h"
#include "UIPanGestureRecognizer.h"
#include "UIPinchGestureRecognizer.h"
#include "UITapGestureRecognizer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using State = UIGestureRecognizer::State;

const char* stateName(State state) {
    // There is no default label, so a compiler that checks enum switches can point out a state
    // added later. The empty string after the switch covers a value outside the enum.
    switch (state) {
    case State::Possible:
        return "possible";
    case State::Began:
        return "began";
    case State::Changed:
        return "changed";
    case State::Ended:
        return "ended";
    case State::Cancelled:
        return "cancelled";
    case State::Failed:
        return "failed";
    }
    return "";
}

// A window-sized view with a child in the middle, on screen, in virtual time.
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setFixedSize(300, 400);
        child = new QWidget(&window);
        child->setGeometry(50, 50, 200, 200);
        window.show();
    }
    // Records each firing as "name:state".
    UIGestureRecognizer::Action recorder(const QString& name) {
        // The state is read when the recognizer fires, not when the action is made, so one action
        // can record began, changed and ended in turn.
        return [this, name](UIGestureRecognizer* recognizer) {
            events.append(name + QLatin1Char(':') + QLatin1String(stateName(recognizer->state())));
        };
    }
    void tap(QWidget* target, QPoint at = QPoint(100, 100)) {
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    }
    // Time moves on before each step so that the motion has a speed. From x = 20 to x = 120 in 5
    // steps the pointer stops at 40, 60, 80, 100 and 120, a sixtieth of a second apart; the
    // release follows at the last point without further delay.
    void drag(QWidget* target, QPoint from, QPoint to, int steps = 5) {
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            Clock::advance(1.0 / 60.0);
            QTest::mouseMove(target, from + (to - from) * i / steps);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    }

    // Declared before the window, so it is constructed first and destroyed last, and the widgets
    // live wholly within its scope.
    VirtualTimeScope time;
    QWidget window;
    QWidget* child = nullptr;
    QStringList events;
};

// One view with a tap that waits for a double tap, the double tap and a long press.
class TapDoubleTapLongPressTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        auto* single = new UITapGestureRecognizer(recorder(QStringLiteral("tap")));
        auto* twice = new UITapGestureRecognizer(recorder(QStringLiteral("double")));
        twice->setNumberOfTapsRequired(2);
        // Holds the single tap back until the double tap has failed; otherwise the first of two
        // quick taps would be reported as well.
        single->requireGestureRecognizerToFail(twice);
        auto* press = new UILongPressGestureRecognizer(recorder(QStringLiteral("long")));
        addGestureRecognizer(child, single);
        addGestureRecognizer(child, twice);
        addGestureRecognizer(child, press);
    }
};

TEST_F(TapDoubleTapLongPressTest, EachMotionFiresOnlyItsOwnRecognizer) {
    struct Case {
        const char* name;
        std::function<void()> perform;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"one tap, once the double tap gave up", [&] { tap(child); }, {"tap:ended"}},
        {"two quick taps",
         [&] {
             tap(child);
             Clock::advance(0.2);
             tap(child);
         },
         {"double:ended"}},
        {"two taps too far apart",
         [&] {
             tap(child);
             // Half a second outlasts the double-tap window, so the first tap is reported during
             // this advance and the second starts a new count.
             Clock::advance(0.5);
             tap(child);
         },
         {"tap:ended", "tap:ended"}},
        {"press and hold, move, lift",
         [&] {
             QTest::mousePress(child, Qt::LeftButton, {}, QPoint(100, 100));
             // The long press begins while the clock advances, before the pointer moves. That is
             // why the move is reported as changed and the release as ended.
             Clock::advance(0.6);
             QTest::mouseMove(child, QPoint(130, 100));
             QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(130, 100));
         },
         {"long:began", "long:changed", "long:ended"}},
        {"held too briefly",
         [&] {
             QTest::mousePress(child, Qt::LeftButton, {}, QPoint(100, 100));
             Clock::advance(0.3);
             QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(100, 100));
         },
         {"tap:ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        c.perform();
        // Lets a tap still waiting for the double tap come out before the comparison, and keeps it
        // from leaking into the next case.
        Clock::advance(1.0);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(TapDoubleTapLongPressTest, ATapIsReportedOnlyAfterTheDoubleTapWindowCloses) {
    tap(child);
    // The two advances bracket the window: nothing is reported 0.3 s after the tap, and the tap is
    // there by 0.4 s.
    Clock::advance(0.3);
    EXPECT_TRUE(events.isEmpty());
    Clock::advance(0.1);
    EXPECT_EQ(events, QStringList({"tap:ended"}));
}

TEST_F(GestureTest, ATapThatDoesNotWaitFiresAtOnceAndMovingFailsIt) {
    auto* single = new UITapGestureRecognizer(recorder(QStringLiteral("tap")));
    auto* twice = new UITapGestureRecognizer(recorder(QStringLiteral("double")));
    twice->setNumberOfTapsRequired(2);
    addGestureRecognizer(child, single);
    addGestureRecognizer(child, twice);
    tap(child);
    // The clock has not moved since the release: with no failure requirement, the single tap
    // doesn't wait for the double tap.
    EXPECT_EQ(events, QStringList({"tap:ended"}));
    events.clear();
    drag(child, QPoint(100, 100), QPoint(100, 140));
    // Gives a delayed report time to arrive, so that an empty list means the taps failed and are
    // not just pending.
    Clock::advance(1.0);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(GestureTest, PanReportsTranslationAndVelocityAndBeatsATap) {
    QPointF translation;
    QPointF velocity;
    auto* pan = new UIPanGestureRecognizer([&](UIGestureRecognizer* r) {
        events.append(QStringLiteral("pan:") + QLatin1String(stateName(r->state())));
        // Each firing overwrites both values, so the checks below see those of the last one, the
        // end of the pan.
        translation = static_cast<UIPanGestureRecognizer*>(r)->translationInView();
        velocity = static_cast<UIPanGestureRecognizer*>(r)->velocityInView();
    });
    addGestureRecognizer(child, pan);
    // The tap sits on the parent, so the pan has to win across two levels of the widget tree, not
    // just within one view.
    addGestureRecognizer(&window, new UITapGestureRecognizer(recorder(QStringLiteral("tap"))));
    drag(child, QPoint(20, 20), QPoint(120, 20));
    EXPECT_EQ(events.first(), QStringLiteral("pan:began"));
    EXPECT_EQ(events.last(), QStringLiteral("pan:ended"));
    EXPECT_FALSE(events.contains(QStringLiteral("tap:ended")));
    EXPECT_EQ(translation, QPointF(100, 0));
    // 20 points in a sixtieth of a second make 1200 points a second; the tolerance allows 1170 to
    // 1230.
    EXPECT_NEAR(velocity.x(), 20.0 * 60.0, 30.0) << "20 points a frame (the clock counts whole milliseconds)";
}

// Answers the delegate questions from fields the test sets.
class Veto : public UIGestureRecognizerDelegate {
public:
    // The defaults match the first case below: touches are received, the gesture may begin, and it
    // isn't shared.
    bool receive = true;
    bool begin = true;
    bool together = false;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, const QPointF&) override {
        return receive;
    }
    bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return begin; }
    bool shouldRecognizeSimultaneously(UIGestureRecognizer*, UIGestureRecognizer*) override {
        return together;
    }
};

TEST_F(GestureTest, DelegatesVetoTouchesBeginningAndSharing) {
    struct Case {
        const char* name;
        bool receive;
        bool begin;
        bool together;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"no objection: the inner pan wins", true, true, false, {"inner:began", "inner:ended"}},
        {"inner sees no touch", false, true, false, {"outer:began", "outer:ended"}},
        {"inner may not begin", true, false, false, {"outer:began", "outer:ended"}},
        {"both at once", true, true, true, {"inner:began", "outer:began", "inner:ended", "outer:ended"}},
    };
    Veto veto;
    auto* inner = new UIPanGestureRecognizer(recorder(QStringLiteral("inner")));
    inner->setDelegate(&veto);
    addGestureRecognizer(child, inner);
    // The outer pan has no delegate, so in the last case the inner one's consent alone lets both
    // run.
    addGestureRecognizer(&window, new UIPanGestureRecognizer(recorder(QStringLiteral("outer"))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        veto.receive = c.receive;
        veto.begin = c.begin;
        veto.together = c.together;
        events.clear();
        // A single step goes straight to the end, so a pan begins on that one move and ends on the
        // release, with no changed state between them.
        drag(child, QPoint(20, 20), QPoint(120, 20), 1);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(GestureTest, ButtonsKeepTheirTapsButALongPressAboveCancelsThem) {
    auto* button = new QPushButton(QStringLiteral("按钮"), child);
    button->setGeometry(10, 10, 100, 40);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    addGestureRecognizer(child, new UILongPressGestureRecognizer(recorder(QStringLiteral("long"))));

    addGestureRecognizer(child, new UITapGestureRecognizer(recorder(QStringLiteral("tap"))));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "a quick tap reaches the button, not the tap recogniser above it";
    // This point lies outside the button, which covers x 10 to 109 and y 10 to 49 of the child, so
    // here the tap recognizer does get the touch.
    tap(child, QPoint(150, 150));
    EXPECT_EQ(events, QStringList({"tap:ended"}));
    events.clear();

    QTest::mousePress(button, Qt::LeftButton);
    Clock::advance(0.6);
    // The button is let go as soon as the long press begins, while the mouse is still down, so the
    // release that follows adds no click.
    EXPECT_FALSE(button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events, QStringList({"long:began", "long:ended"}));
}

// Remembers the touches it hears, as a view that drags by itself does.
class TouchLog : public QWidget {
public:
    using QWidget::QWidget;
    QList<QPoint> releases;
    int moves = 0;

protected:
    // Accepting the press keeps it from passing on to the parent widget, as the default handler
    // would let it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    void mouseReleaseEvent(QMouseEvent* event) override { releases.append(event->position().toPoint()); }
};

TEST_F(GestureTest, AViewLosingItsTouchHearsItEndWhereTheFingerIs) {
    auto* inner = new TouchLog(child);
    inner->setGeometry(0, 0, 200, 200);
    inner->show();
    addGestureRecognizer(&window, new UIPanGestureRecognizer(recorder(QStringLiteral("pan"))));
    QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(20, 20));
    // Five points from the press are too few to begin the pan, so the view still hears this move.
    // The next one, 25 points away, begins the pan, and the view gets its release there, at x =
    // 45, not at the real end at x = 90.
    QTest::mouseMove(inner, QPoint(25, 20));
    QTest::mouseMove(inner, QPoint(45, 20));
    QTest::mouseMove(inner, QPoint(90, 20));
    QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(90, 20));
    EXPECT_EQ(events.first(), QStringLiteral("pan:began"));
    EXPECT_EQ(inner->releases, QList<QPoint>({QPoint(45, 20)})) << "one end, where the pan took over";
    EXPECT_EQ(inner->moves, 1) << "the move that began the pan, and those after it, go to the pan alone";
}

TEST_F(GestureTest, PinchFollowsTwoFingersAndCtrlWheel) {
    double scale = 0.0;
    auto* pinch = new UIPinchGestureRecognizer([&](UIGestureRecognizer* r) {
        events.append(QStringLiteral("pinch:") + QLatin1String(stateName(r->state())));
        scale = static_cast<UIPinchGestureRecognizer*>(r)->scale();
    });
    addGestureRecognizer(child, pinch);
    QPointingDevice* device = QTest::createTouchDevice();
    // Each statement sends one touch event with both fingers, as the temporary sequence commits
    // when it is destroyed. The fingers start 40 points apart and move to 80, which gives the
    // scale of 2. With a single move there is no changed state.
    QTest::touchEvent(child, device).press(0, QPoint(80, 100), child).press(1, QPoint(120, 100), child);
    QTest::touchEvent(child, device).move(0, QPoint(60, 100), child).move(1, QPoint(140, 100), child);
    QTest::touchEvent(child, device).release(0, QPoint(60, 100), child).release(1, QPoint(140, 100), child);
    EXPECT_EQ(events, QStringList({"pinch:began", "pinch:ended"}));
    EXPECT_DOUBLE_EQ(scale, 2.0);

    events.clear();
    for (int i = 0; i < 2; ++i) {
        // An angle delta of 120 is one notch of a common wheel. Each notch multiplies the scale by
        // 1.1, so two give 1.21.
        QWheelEvent wheel(QPointF(100, 100), child->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(child, &wheel);
    }
    EXPECT_EQ(events, QStringList({"pinch:began", "pinch:changed"}));
    EXPECT_NEAR(scale, 1.21, 1e-9);
    // Wheel events without a scroll phase carry no end of their own, so the pinch ends once the
    // wheel has been idle long enough. It then returns to Possible, ready for the next gesture.
    Clock::advance(UIPinchGestureRecognizer::kWheelIdleSeconds + 0.01);
    EXPECT_EQ(events.last(), QStringLiteral("pinch:ended"));
    EXPECT_EQ(pinch->state(), State::Possible);
}

TEST_F(GestureTest, HitTestOverridesWidenTheTouchAreaOrPassTouchesOn) {
    auto* small = new QWidget(child);
    small->setGeometry(90, 90, 20, 20);
    small->show();
    addGestureRecognizer(small, new UITapGestureRecognizer(recorder(QStringLiteral("small"))));
    addGestureRecognizer(child, new UITapGestureRecognizer(recorder(QStringLiteral("child"))));
    // The small view answers for 30 points around itself.
    UIHitTest::setOverride(small, [](QWidget* view, const QPoint& point, QWidget* hit) {
        // An ordinary hit is kept as it is; only a miss is tested against the wider area. The tap
        // at (80, 80) in the child is (-10, -10) in the small view: outside its 20-point square
        // but inside the 30-point margin.
        return hit ? hit : (view->rect().adjusted(-30, -30, 30, 30).contains(point) ? view : nullptr);
    });
    tap(child, QPoint(80, 80));
    EXPECT_EQ(events, QStringList({"small:ended"}));

    events.clear();
    UIHitTest::setOverride(small, [](QWidget*, const QPoint&, QWidget*) { return nullptr; });
    // This point is (10, 10) in the small view, well inside it, so only the override makes the
    // touch pass it by.
    tap(child, QPoint(100, 100));
    EXPECT_EQ(events, QStringList({"child:ended"})) << "a pass-through view lets the touch reach its parent";
    UIHitTest::clearOverride(small);
}

TEST_F(GestureTest, DisablingARunningRecognizerCancelsIt) {
    auto* pan = new UIPanGestureRecognizer(recorder(QStringLiteral("pan")));
    addGestureRecognizer(child, pan);
    QTest::mousePress(child, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(child, QPoint(60, 10));
    // Disabling reports the cancellation at once, and the release that follows adds nothing. The
    // second drag shows that the recognizer starts afresh once it is enabled again.
    pan->setEnabled(false);
    QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(events, QStringList({"pan:began", "pan:cancelled"}));
    pan->setEnabled(true);
    events.clear();
    drag(child, QPoint(10, 10), QPoint(60, 10), 1);
    EXPECT_EQ(events, QStringList({"pan:began", "pan:ended"}));
}

// A press whose release never comes (its view went away while pressed) ends that touch: the
// next press begins a new one instead of being taken for part of the old.
TEST_F(GestureTest, APressWhoseReleaseNeverCameDoesNotDeafenTheNextTouch) {
    auto* gone = new QWidget(&window);
    gone->setGeometry(0, 300, 300, 100);
    gone->show();
    auto* stalePan = new UIPanGestureRecognizer(recorder(QStringLiteral("stale")));
    addGestureRecognizer(gone, stalePan);
    // The press is sent straight to the widget, which is then deleted, so no release can ever
    // reach it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), gone->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gone, &press);
    delete gone;

    auto* hold = new UILongPressGestureRecognizer(recorder(QStringLiteral("hold")));
    hold->setMinimumPressDuration(0.1);
    addGestureRecognizer(child, hold);
    QTest::mousePress(child, Qt::LeftButton, {}, QPoint(100, 100));
    // Longer than the minimum of 0.1 s set above, so the hold begins here, provided the press was
    // taken as a new touch.
    Clock::advance(0.15);
    QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(events, QStringList({"hold:began", "hold:ended"}));
}

} // namespace
