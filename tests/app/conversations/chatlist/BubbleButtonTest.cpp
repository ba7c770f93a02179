// The draggable unread badge: its look for a count, the drag's three endings, and the neck.
#include "Clock.h"
#include "ImageSequenceView.h"
#include "TestSupport.h"
#include "UIFontCustomFont.h"
#include "WQBubbleAnimationView.h"
#include "WQBubbleButton.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(BubbleButton, TheDotFollowsTheCount) {
    struct Case {
        double height;
        int count;
        bool shown;
        int width;
        QString text;
        int fontSize;
    };
    const Case cases[] = {
        {18, 0, false, 18, "", 12},     {18, 7, true, 18, "7", 12},   {18, 42, true, 27, "42", 12},
        {18, 128, true, 27, "99+", 10}, {14, 42, true, 14, "42", 10}, {14, 100, true, 27, "99+", 10},
        {18, -3, false, 18, "", 12},
    };
    for (const Case& c : cases) {
        QWidget host;
        host.resize(200, 100);
        auto* badge = new WQBubbleButton(QPointF(100, 50), c.height, c.count, {}, &host);
        host.show();
        EXPECT_EQ(badge->isVisible(), c.shown) << c.count;
        if (!c.shown) {
            continue;
        }
        EXPECT_EQ(badge->dotView()->width(), c.width) << c.count;
        EXPECT_EQ(badge->dotView()->height(), int(c.height));
        EXPECT_EQ(badge->bagdeNumLabel()->text(), c.text);
        EXPECT_EQ(badge->bagdeNumLabel()->font(), UIFontCustomFont::systemFontOfSize(c.fontSize));
        EXPECT_EQ(badge->geometry(), QRect(80, 30, 40, 40));
    }
}

TEST(BubbleButton, ARecountedBadgeStaysOnItsCentre) {
    // A reused row goes between one- and two-digit counts many times over.
    QWidget host;
    auto* badge = new WQBubbleButton(QPointF(100, 50), 18, 3, {}, &host);
    const QRect narrow = badge->dotView()->geometry();
    badge->setBagdeNumber(25);
    const QRect wide = badge->dotView()->geometry();
    for (int round = 0; round < 20; ++round) {
        badge->setBagdeNumber(round % 2 ? 3 : 25);
    }
    badge->setBagdeNumber(25);
    EXPECT_EQ(badge->dotView()->geometry(), wide);
    badge->setBagdeNumber(3);
    EXPECT_EQ(badge->dotView()->geometry(), narrow);
    EXPECT_EQ(narrow.center(), QRect(0, 0, WQBubbleButton::kSize, WQBubbleButton::kSize).center());
}

class BubbleDrag : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(375, 400);
        badge = new WQBubbleButton(QPointF(300, 100), 18, 5, nullptr, &window);
        badge->setMoveBeginBlock([this] { events << "begin"; });
        badge->setMoveCancelBlock([this](WQBubbleButton*) { events << "cancel"; });
        badge->setDismissCallBackBlock([this](WQBubbleButton* button) {
            events << "dismiss";
            button->setBagdeNumber(0);
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Presses on the badge's centre and moves the finger through the points, then lets go.
    void drag(const QList<QPoint>& path) {
        const QPoint start(20, 20);
        QTest::mousePress(badge, Qt::LeftButton, {}, start);
        for (const QPoint& point : path) {
            Clock::advance(0.02);
            QTest::mouseMove(badge, start + point);
            processEvents(1);
        }
        QTest::mouseRelease(badge, Qt::LeftButton, {}, start + path.last());
        processEvents();
    }
    VirtualTimeScope time;
    QWidget window;
    WQBubbleButton* badge = nullptr;
    QStringList events;
};

// The drag begins once the finger has moved 12 points; distances count from there.
TEST_F(BubbleDrag, ReleasedBeyondEightRadiiItBurstsWhereTheFingerLeft) {
    drag({{-12, 0}, {-40, 0}, {-92, 0}});
    EXPECT_EQ(events, QStringList({"begin", "dismiss"}));
    EXPECT_FALSE(badge->isVisible());
    ASSERT_NE(badge->bombImageView(), nullptr);
    EXPECT_TRUE(badge->bombImageView()->isAnimating());
    EXPECT_EQ(QRectF(badge->bombImageView()->geometry()).center(), QPointF(300 - 92, 100));
    EXPECT_FALSE(badge->bubbleAnimationView()->isVisible());
    Clock::advance(0.3);
    EXPECT_FALSE(badge->bombImageView()->isAnimating());
}

TEST_F(BubbleDrag, ReleasedWithinTheDistanceItReturns) {
    drag({{-12, 0}, {-40, 0}, {-84, 0}});
    EXPECT_EQ(events, QStringList({"begin", "cancel"}));
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->bagdeNumber(), 5);
    EXPECT_FALSE(badge->bubbleAnimationView()->isVisible());
}

TEST_F(BubbleDrag, ASnappedNeckStaysSnappedWhenTheFingerComesBack) {
    QTest::mousePress(badge, Qt::LeftButton, {}, QPoint(20, 20));
    for (const QPoint& point : {QPoint(-12, 0), QPoint(-100, 0), QPoint(-20, 0)}) {
        Clock::advance(0.02);
        QTest::mouseMove(badge, QPoint(20, 20) + point);
    }
    EXPECT_TRUE(badge->bubbleAnimationView()->isVisible());
    EXPECT_EQ(badge->bubbleAnimationView()->currentState(), WQBubbleAnimationView::kSnapped);
    QTest::mouseRelease(badge, Qt::LeftButton, {}, QPoint(0, 20));
    processEvents();
    EXPECT_EQ(events, QStringList({"begin", "cancel"}));
}

TEST_F(BubbleDrag, WithoutADismissBlockAFarReleaseOnlyShowsTheBadgeAgain) {
    badge->setDismissCallBackBlock({});
    drag({{-12, 0}, {-50, 0}, {-90, 0}});
    EXPECT_EQ(events, QStringList({"begin"}));
    EXPECT_TRUE(badge->isVisible());
    EXPECT_FALSE(badge->bombImageView()->isAnimating());
}

TEST(BubbleNeck, SizesShrinkWithDistanceAndTheOutlineCoversBothEnds) {
    WQBubbleAnimationView view;
    view.setRadius(9);
    EXPECT_FLOAT_EQ(view.maxDistance(), 72);
    view.setOringinCenter(QPointF(100, 100));
    view.setCurrentMovingPoint(QPointF(100 + 72, 100));
    EXPECT_NEAR(view.fromRadius(), 9 * 0.28, 1e-4);
    EXPECT_NEAR(view.toRadius(), 9 * 0.6, 1e-4);
    EXPECT_NEAR(view.viscosity(), 0, 1e-6);
    EXPECT_EQ(view.currentState(), WQBubbleAnimationView::kAttached);

    // Equal radii: two half circles facing away, joined by sides that run straight at full
    // viscosity and pinch towards the middle as it falls.
    const QPainterPath path = WQBubbleAnimationView::bezierPathWithFromPoint({0, 0}, {40, 0}, 5, 5, 1);
    EXPECT_TRUE(path.contains(QPointF(-4, 0)));
    EXPECT_TRUE(path.contains(QPointF(44, 0)));
    EXPECT_TRUE(path.contains(QPointF(20, 4)));
    EXPECT_NEAR(path.boundingRect().height(), 10, 0.01);
    const QPainterPath pinched = WQBubbleAnimationView::bezierPathWithFromPoint({0, 0}, {40, 0}, 5, 5, 0);
    EXPECT_TRUE(pinched.contains(QPointF(20, 0)));
    EXPECT_FALSE(pinched.contains(QPointF(20, 4)));
    // One circle inside the other: a single circle.
    const QPainterPath inside = WQBubbleAnimationView::bezierPathWithFromPoint({0, 0}, {1, 0}, 9, 2, 1);
    EXPECT_NEAR(inside.boundingRect().width(), 18, 0.5);
}
