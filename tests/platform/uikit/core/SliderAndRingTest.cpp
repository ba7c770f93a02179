#include "Clock.h"
#include "RingLoadingView.h"
#include "StepSlider.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(StepSliderTest, ATapOrADragLandsOnTheNearestStopAndReportsOnlyChanges) {
    QWidget window;
    window.resize(335, 60);
    StepSlider slider(&window);
    slider.setGeometry(0, 0, 335, 60);
    slider.setLabels(
        {QStringLiteral("小"), QStringLiteral("标准"), QStringLiteral("大"), QStringLiteral("超大")});
    slider.setIndex(1);
    slider.setTintColor(QColor(0xE5, 0xE5, 0xE5));
    slider.setSliderCircleColor(QColor(0x07, 0xC1, 0x60));
    window.show();
    QSignalSpy changes(&slider, &StepSlider::valueChanged);
    EXPECT_EQ(slider.maxCount(), 4);

    struct Case {
        int x;
        int index;
    };
    // Stops at 8, 114.3, 220.7 and 327: each tap goes to the nearest.
    for (const Case c : {Case{300, 3}, Case{230, 2}, Case{60, 0}, Case{0, 0}, Case{335, 3}}) {
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(c.x, 30));
        EXPECT_EQ(slider.index(), c.index) << "tap at " << c.x;
    }
    EXPECT_EQ(changes.size(), 4) << "a tap on the current stop reports nothing";
    EXPECT_EQ(changes.last().first().toInt(), 3);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(327, 30));
    QTest::mouseMove(&slider, QPoint(130, 30));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(130, 30));
    EXPECT_EQ(slider.index(), 1);
    testing_support::saveScreenshot(&slider, QStringLiteral("kit-core-step-slider"));

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&slider);
    EXPECT_EQ(face->role(), QAccessible::Slider);
    EXPECT_EQ(face->text(QAccessible::Name), "标准");
    QAccessibleInterface* largest = face->child(face->childCount() - 1);
    EXPECT_EQ(largest->text(QAccessible::Name), "超大");
    largest->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(slider.index(), 3);
    EXPECT_TRUE(largest->state().selected);
}

TEST(RingLoadingViewTest, SpinsOnVirtualTimeOnlyWhileShownAndDrawsProgressAsAnArc) {
    VirtualTimeScope time;
    QWidget window;
    window.resize(100, 100);
    auto* ring = new RingLoadingView(RingLoadingView::Style::Spinning, &window);
    ring->setGeometry(30, 30, 40, 40);
    window.show();
    ring->startAnimating();
    Clock::advance(RingLoadingView::kTurnSeconds / 4);
    EXPECT_NEAR(ring->rotation(), 90, 8);
    ring->hide();
    const double resting = ring->rotation();
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(ring->rotation(), resting) << "no ticks while hidden";
    ring->show();
    Clock::advance(RingLoadingView::kTurnSeconds / 4);
    EXPECT_GT(ring->rotation(), resting);
    ring->stopAnimating();

    RingLoadingView progress(RingLoadingView::Style::Progress);
    progress.resize(40, 40);
    progress.setStrokeColor(Qt::red);
    progress.setProgress(1.7);
    EXPECT_DOUBLE_EQ(progress.progress(), 1.0);
    progress.setProgress(0.25);
    QImage quarter(40, 40, QImage::Format_ARGB32_Premultiplied);
    quarter.fill(Qt::transparent);
    progress.render(&quarter, QPoint(), QRegion(), QWidget::RenderFlags());
    // The arc runs clockwise from the top: drawn on the right, not on the left.
    EXPECT_GT(quarter.pixelColor(29, 11).alpha(), 200);
    EXPECT_LT(quarter.pixelColor(20 - 13, 20).alpha(), 120) << "only the faint track on the left";
}

} // namespace
