#include "Clock.h"
#include "UIView.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Fades out on its own and hides itself at the end, capturing a bare this as a caller may.
class SelfHidingView : public QWidget {
public:
    SelfHidingView(QWidget* parent, int* completions) : QWidget(parent), m_completions(completions) {}
    void fadeOut() {
        UIView::animate(
            0.3, [this] { UIView::setAlpha(this, 0.0); },
            [this](bool) {
                ++*m_completions;
                hide();
            });
    }

private:
    int* m_completions;
};

class ViewAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(400, 400);
        view = new QWidget(&parent);
        view->setGeometry(0, 0, 100, 100);
        parent.show();
    }

    VirtualTimeScope time;
    QWidget parent;
    QWidget* view = nullptr;
};

TEST_F(ViewAnimationTest, CurvesDelayAndCompletion) {
    struct Case {
        UIViewAnimationCurve curve;
        double halfway; // progress at half the duration
    };
    const std::vector<Case> cases = {
        {UIViewAnimationCurve::Linear, 0.5},
        {UIViewAnimationCurve::EaseIn, 0.25},
        {UIViewAnimationCurve::EaseOut, 0.75},
        {UIViewAnimationCurve::EaseInOut, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.curve));
        view->move(0, 0);
        QList<bool> completions;
        UIView::animate(
            1.0, 0.5, c.curve, [&] { UIView::setFrame(view, QRect(200, 0, 100, 100)); },
            [&](bool finished) { completions.append(finished); });
        Clock::advance(0.5);
        EXPECT_EQ(view->x(), 0) << "nothing moves during the delay";
        Clock::advance(0.5);
        EXPECT_NEAR(view->x(), 200 * c.halfway, 8) << "within a frame";
        EXPECT_TRUE(completions.isEmpty());
        Clock::advance(0.6);
        EXPECT_EQ(view->x(), 200);
        EXPECT_EQ(completions, QList<bool>({true}));
    }
}

TEST_F(ViewAnimationTest, ZeroDurationAndSettersOutsideABlockApplyAtOnce) {
    bool done = false;
    UIView::animate(
        0.0, [&] { UIView::setAlpha(view, 0.3); }, [&](bool) { done = true; });
    EXPECT_DOUBLE_EQ(UIView::alpha(view), 0.3);
    EXPECT_TRUE(done);
    UIView::setFrame(view, QRect(5, 6, 7, 8));
    EXPECT_EQ(view->geometry(), QRect(5, 6, 7, 8));
    UIView::animate(1.0, [&] { UIView::performWithoutAnimation([&] { UIView::setAlpha(view, 1.0); }); });
    EXPECT_DOUBLE_EQ(UIView::alpha(view), 1.0);
}

TEST_F(ViewAnimationTest, ANewAnimationTakesOverFromWhereTheOldOneIs) {
    bool firstDone = false;
    UIView::animate(
        1.0, 0.0, UIViewAnimationCurve::Linear, [&] { UIView::setFrame(view, QRect(200, 0, 100, 100)); },
        [&](bool) { firstDone = true; });
    Clock::advance(0.5);
    const int midway = view->x();
    UIView::animate(1.0, 0.0, UIViewAnimationCurve::Linear,
                    [&] { UIView::setFrame(view, QRect(0, 0, 100, 100)); });
    Clock::advance(0.02);
    EXPECT_LE(view->x(), midway) << "no jump back to the first animation's path";
    Clock::advance(2.0);
    EXPECT_EQ(view->x(), 0);
    EXPECT_TRUE(firstDone);
}

TEST_F(ViewAnimationTest, SpringsOvershootWhenLightlyDampedAndSettleOnTime) {
    for (const double damping : {0.3, 1.0}) {
        SCOPED_TRACE(damping);
        view->move(0, 0);
        int furthest = 0;
        UIView::animateWithSpring(1.0, 0.0, damping, 0.0,
                                  [&] { UIView::setFrame(view, QRect(100, 0, 100, 100)); });
        for (int frame = 0; frame < 70; ++frame) {
            Clock::advance(1.0 / 60.0);
            furthest = std::max(furthest, view->x());
        }
        EXPECT_EQ(view->x(), 100);
        if (damping < 1.0) {
            EXPECT_GT(furthest, 105);
        } else {
            EXPECT_LE(furthest, 100);
        }
    }
}

TEST_F(ViewAnimationTest, KeyframesRunInTheirOwnWindows) {
    UIView::animateKeyframes(1.0, 0.0, [&] {
        UIView::addKeyframe(0.0, 0.5, [&] { UIView::setFrame(view, QRect(100, 0, 100, 100)); });
        UIView::addKeyframe(0.5, 0.5, [&] { UIView::setFrame(view, QRect(100, 200, 100, 100)); });
        UIView::addKeyframe(0.5, 0.25, [&] { UIView::setAlpha(view, 0.0); });
    });
    Clock::advance(0.25);
    EXPECT_NEAR(view->x(), 50, 2);
    EXPECT_EQ(view->y(), 0);
    EXPECT_DOUBLE_EQ(UIView::alpha(view), 1.0);
    Clock::advance(0.5);
    EXPECT_EQ(view->x(), 100);
    EXPECT_NEAR(view->y(), 100, 8);
    EXPECT_NEAR(UIView::alpha(view), 0.0, 0.05);
    Clock::advance(0.3);
    EXPECT_EQ(view->geometry(), QRect(100, 200, 100, 100));
}

TEST_F(ViewAnimationTest, AViewFreedDuringItsAnimationIsNotTouchedWhenItEnds) {
    int completions = 0;
    auto* host = new QWidget(&parent);
    auto* badge = new SelfHidingView(host, &completions);
    badge->fadeOut();
    Clock::schedule(0.05, [host] { delete host; });
    Clock::advance(1.0);
    EXPECT_EQ(completions, 0) << "the completion would hide a freed view";

    // While one of its views lives, a run still completes (a transition whose outgoing view
    // went still has to finish), and so does a run that animated no view at all.
    QPointer<QWidget> gone = new QWidget(&parent);
    bool bothDone = false;
    UIView::animate(
        0.3,
        [&] {
            UIView::setFrame(view, QRect(50, 0, 100, 100));
            UIView::setAlpha(gone, 0.0);
        },
        [&](bool) { bothDone = true; });
    bool emptyDone = false;
    UIView::animate(
        0.3, [] {}, [&](bool) { emptyDone = true; });
    Clock::advance(0.1);
    delete gone.data();
    Clock::advance(1.0);
    EXPECT_TRUE(bothDone);
    EXPECT_TRUE(emptyDone);
    EXPECT_EQ(view->x(), 50);
}

TEST_F(ViewAnimationTest, ASnapshotLooksLikeTheView) {
    auto* label = new QLabel(QStringLiteral("快照"), view);
    label->setStyleSheet(QStringLiteral("background: #FF8800; color: white;"));
    label->setGeometry(view->rect());
    label->show();
    QWidget* snapshot = UIView::snapshotView(view, &parent);
    EXPECT_EQ(snapshot->geometry(), view->geometry());
    EXPECT_EQ(snapshot->grab().toImage(), view->grab().toImage());
    label->setStyleSheet(QStringLiteral("background: #0088FF; color: white;"));
    EXPECT_NE(snapshot->grab().toImage(), view->grab().toImage()) << "a snapshot keeps the old picture";
}

} // namespace
