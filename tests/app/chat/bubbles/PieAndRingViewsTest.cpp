/*
 * Paints two progress views and reads single pixels and angles back. Each view is 40 x 40 and
 * rendered into a transparent image, and the pie gets a pure colour for each part, so one pixel
 * tells which part covers it. The ring turns on a virtual clock, so the test moves time itself
 * instead of waiting.
 */
#include "Clock.h"
#include "RVRoundAnimationView.h"
#include "SBPieChartView.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage paintOf(QWidget& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background that render() paints by default, so
    // alpha 0 means the view drew nothing there.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The caller owns the view; the tests hold it in a unique_ptr.
SBPieChartView* pie(int type, double fraction) {
    auto* view = new SBPieChartView;
    view->resize(40, 40);
    view->setPieChartType(type);
    view->setProgressColor(Qt::red);
    view->setProgressBackgroundColor(Qt::blue);
    view->setCircleBackgroundColor(Qt::green);
    view->updateDownloadedBytes(fraction);
    return view;
}

} // namespace

TEST(PieChartViewTest, StylesDrawTheirParts) {
    std::unique_ptr<SBPieChartView> none(pie(0, 0.5));
    const QImage blank = paintOf(*none);
    EXPECT_EQ(blank.pixelColor(20, 10).alpha(), 0) << "no style, nothing drawn";

    // Style 3 at a quarter: the wedge covers 12 to 3 o'clock over the background disc.
    std::unique_ptr<SBPieChartView> quarter(pie(3, 0.25));
    const QImage q = paintOf(*quarter);
    // Each probe lies 8 points off the centre (20, 20) both ways, in the middle of its quarter.
    EXPECT_EQ(q.pixelColor(28, 12), QColor(Qt::red)) << "upper right";
    EXPECT_EQ(q.pixelColor(12, 12), QColor(Qt::blue)) << "upper left: background disc";
    EXPECT_EQ(q.pixelColor(12, 28), QColor(Qt::blue)) << "lower left";
    std::unique_ptr<SBPieChartView> empty(pie(3, 0));
    EXPECT_EQ(paintOf(*empty).pixelColor(28, 12), QColor(Qt::blue)) << "no wedge at 0";

    // Style 1: a progress ring 3 x radiusOffset wide around the centre disc.
    std::unique_ptr<SBPieChartView> ring(pie(1, 1.0));
    const QImage r = paintOf(*ring);
    EXPECT_EQ(r.pixelColor(20, 2), QColor(Qt::red)) << "inside the 9-point ring";
    EXPECT_EQ(r.pixelColor(20, 12), QColor(Qt::blue)) << "inside the centre disc";
}

TEST(RoundAnimationViewTest, ConfigureClampsTheArcAndTheRingTurnsOnTheClock) {
    VirtualTimeScope time;
    RVRoundAnimationView view;
    view.resize(40, 40);
    view.updateWithConfigure([](RVRoundAnimationViewConfigure& c) {
        c.inLineWidth = 4;
        c.outLineWidth = 1;
        c.strokeEnd = 0.8;
        c.duration = 2.0;
        c.position = 1;
    });
    EXPECT_DOUBLE_EQ(view.configure().inLineWidth, 1.0);
    EXPECT_DOUBLE_EQ(view.ringRadius(false), (40 - 1 - 0) * 0.5);
    EXPECT_TRUE(paintOf(view).pixelColor(20, 1).alpha() == 0) << "nothing before the start";

    view.show();
    view.startAnimation();
    Clock::advance(0.5);
    // A turn takes 2 seconds, so half a second is 0.5 / 2 x 360 = 90 degrees.
    EXPECT_NEAR(view.rotation(), 90, 4);
    view.pauseAnimation();
    view.pauseAnimation();
    const double paused = view.rotation();
    // Five seconds would be two and a half turns, so a ring still running would show half a turn
    // off.
    Clock::advance(5);
    EXPECT_DOUBLE_EQ(view.rotation(), paused);
    view.resumeAnimation();
    Clock::advance(0.5);
    EXPECT_NEAR(view.rotation(), paused + 90, 4) << "goes on from where it stopped";
    view.stopAnimation();
    EXPECT_FALSE(view.isStarted());
}
