// The scan preview's geometry: the crop window, its rect of interest in the camera's landscape
// space, the corner marks against the border, and the scanning line.
#include "Clock.h"
#include "TestSupport.h"
#include "YFScanPreviewView.h"
#include "YFScanningLineAnimation.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Where a screen point falls in a 1920 x 1080 landscape picture shown upright with aspect fill,
// worked out from the picture's placement rather than from the preview's formulas.
QPointF framePoint(const QSizeF& view, const QPointF& point) {
    // Aspect fill takes the larger scale, so one axis overflows and its left or top goes negative.
    // For 375 x 812 the scale is 812 / 1920 = 0.4229, the picture is 456.75 wide and left is
    // -40.875, so screen x 60 lies 100.875 / 456.75 = 0.2209 of the way across.
    const double scale = std::max(view.width() / 1080.0, view.height() / 1920.0);
    const double shownWidth = 1080.0 * scale;
    const double shownHeight = 1920.0 * scale;
    const double left = (view.width() - shownWidth) / 2;
    const double top = (view.height() - shownHeight) / 2;
    // The axes swap: the picture's long side runs down the screen, so its x comes from the
    // screen's y and its y from the screen's x.
    return {(point.y() - top) / shownHeight, (point.x() - left) / shownWidth};
}

// The two sides reach the same value by different arithmetic, so rounding may part them in the
// last digits; an exact compare would be brittle.
void expectNear(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(ScanPreview, CropWindowFollowsMarginRatioAndOffset) {
    struct Case {
        const char* name;
        double ratio;
        double offset;
        QRectF crop;
    };
    // Each width is 375 less 60 on either side. Ratio is width over height: 1 gives 255 high at
    // (812 - 255) / 2 = 278.5, and 2 gives 127.5 at 342.25 before the offset. Ratio 0 means no
    // ratio, and the height is inset by 60 at both ends: 812 - 120 = 692.
    for (const Case& c : {Case{"square", 1.0, 0, {60, 278.5, 255, 255}},
                          Case{"full inset height", 0.0, 0, {60, 60, 255, 692}},
                          Case{"wide and lower", 2.0, 10, {60, 342.25 + 10, 255, 127.5}}}) {
        SCOPED_TRACE(c.name);
        auto config = YFScanPreviewViewConfiguration::defaultConfiguration();
        config->scanCropAspectRatio = c.ratio;
        config->scanCropCenterYOffset = c.offset;
        expectNear(YFScanPreviewView::scanCropRect(QRectF(0, 0, 375, 812), *config), c.crop);
    }
}

TEST(ScanPreview, RectOfInterestIsTheWindowInTheCameraPicture) {
    // Taller than 16:9, exactly 16:9 and wider than it: both branches and the edge between.
    for (const QSizeF size : {QSizeF(375, 812), QSizeF(360, 640), QSizeF(375, 667), QSizeF(414, 600)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QRectF crop = YFScanPreviewView::scanCropRect(
            QRectF(QPointF(), size), *YFScanPreviewViewConfiguration::defaultConfiguration());
        const QPointF topLeft = framePoint(size, crop.topLeft());
        const QPointF bottomRight = framePoint(size, crop.bottomRight());
        // Both axes keep their direction through the swap, so the top left stays the top left. A
        // mirrored axis would give this rect a negative width or height.
        expectNear(YFScanPreviewView::rectOfInterest(size, crop), QRectF(topLeft, bottomRight));
    }
}

TEST(ScanPreview, CornerMarksSitAgainstTheBorderByAttachment) {
    struct Case {
        int attachment;
        double offset; // E: how far the marks' outer corner lies inside the crop corner
    };
    // A negative offset puts the mark outside the window. With a border of 1 and a line of 4,
    // attachment 0 gives -3, so the mark's inner edge falls 1 inside the crop corner; 2 goes half
    // as far out, at -1.5. The value 7 is none of the others and leaves the mark flush with the
    // crop corner.
    for (const Case& c : {Case{0, 1 - 4}, Case{1, -0.5}, Case{2, (1 - 4) / 2.0}, Case{7, 0}}) {
        SCOPED_TRACE(c.attachment);
        auto config = YFScanPreviewViewConfiguration::defaultConfiguration();
        config->angleAttachment = c.attachment;
        config->scanCropBorderWidth = 1;
        config->angleLineWidth = 4;
        config->angleLineHeight = 50;
        YFScanPreviewView preview(nullptr, config);
        preview.resize(375, 812);
        const QRectF crop = preview.getScanCropRect();
        const double e = c.offset;
        expectNear(preview.cornerMarkPath(YFScanPreviewView::Corner::TopLeft).boundingRect(),
                   QRectF(crop.x() + e, crop.y() + e, 50, 50));
        // On the right and bottom the offset counts back from the far edge, then 50 more to the
        // mark's near side. With the crop's right at 315 and e at -3, the mark spans 268 to 318.
        expectNear(preview.cornerMarkPath(YFScanPreviewView::Corner::TopRight).boundingRect(),
                   QRectF(crop.right() - e - 50, crop.y() + e, 50, 50));
        expectNear(preview.cornerMarkPath(YFScanPreviewView::Corner::BottomRight).boundingRect(),
                   QRectF(crop.right() - e - 50, crop.bottom() - e - 50, 50, 50));
        expectNear(preview.cornerMarkPath(YFScanPreviewView::Corner::BottomLeft).boundingRect(),
                   QRectF(crop.x() + e, crop.bottom() - e - 50, 50, 50));
        // An L, not a square: the inside of the corner is empty.
        EXPECT_FALSE(preview.cornerMarkPath(YFScanPreviewView::Corner::TopLeft)
                         .contains(QPointF(crop.x() + e + 25, crop.y() + e + 25)));
    }
}

TEST(ScanPreview, WithoutTheBorderTheMarksAndMaskStay) {
    auto config = YFScanPreviewViewConfiguration::defaultConfiguration();
    config->scanCropBorderWidth = 2;
    QWidget parent;
    parent.resize(375, 812);
    auto* preview = new YFScanPreviewView(&parent, config);
    EXPECT_EQ(preview->geometry(), parent.rect()); // joins with its parent's bounds
    const QRectF crop = preview->getScanCropRect();
    // The middle of the top edge, clear of the corner marks, so only the border can turn it white.
    // These points serve as image pixels too, which holds at a device pixel ratio of 1.
    const QPoint onBorder(int(crop.center().x()), int(crop.y()));
    const QPoint onMark(int(crop.x()), int(crop.y()) + 10);
    const QPoint masked(5, 5);
    QImage drawn = preview->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(onBorder), QColor(Qt::white));
    // Changed on the config the preview was built with, with no setter call: the next grab has to
    // pick it up.
    config->showScanCropBorder = false;
    drawn = preview->grab().toImage();
    EXPECT_NE(drawn.pixelColor(onBorder), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(onMark), QColor(0, 255, 0));
    // Outside the window the mask dims; inside nothing is drawn.
    EXPECT_NE(drawn.pixelColor(masked), drawn.pixelColor(crop.center().toPoint()));
}

TEST(ScanPreview, LineRestartsFromTheTopAndIsAddedOnce) {
    VirtualTimeScope time;
    QWidget view;
    view.resize(375, 812);
    auto line = YFScanningLineAnimation::defaultScanningLineAnimation();
    const QRectF limit(60, 278.5, 255, 255);
    line->startAnimationInView(&view, limit);
    QWidget* lineView = line->lineView();
    ASSERT_NE(lineView, nullptr);
    // The line is 4 narrower than its 255 limit.
    EXPECT_EQ(lineView->width(), 251);
    Clock::advance(0.4);
    // A loose bound: it shows that the line has left the top, whatever its exact pace.
    EXPECT_GT(lineView->y(), int(limit.y()) + 20);
    line->startAnimationInView(&view, limit);
    EXPECT_EQ(line->lineView(), lineView);
    // The top is 278.5 + 1 = 279.5, but a widget sits on whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(lineView->y(), limit.y() + 1, 1.0);
    EXPECT_EQ(view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).count(lineView), 1);
    // Down to the bottom and back to the top each second; type 1 comes back up.
    EXPECT_NEAR(line->positionAt(0.999).y(), limit.y() + 1 + limit.height() - 1, 1.0);
    line->setLineAnimationType(1);
    line->startAnimationInView(&view, limit);
    // Type 1 fits both ways into the same second, so the bottom, 279.5 + 254 = 533.5, comes at the
    // half and the top again at the end.
    EXPECT_NEAR(line->positionAt(0.5).y(), limit.y() + 1 + limit.height() - 1, 1e-6);
    EXPECT_NEAR(line->positionAt(0.999).y(), limit.y() + 1, 1.0);
    line->stopAnimation();
    EXPECT_FALSE(line->isAnimating());
    // Stopping takes the line out of the view without deleting it, so the pointer can still be
    // read here.
    EXPECT_EQ(lineView->parent(), nullptr);
}

TEST(ScanPreview, ALineViewGivenBeforeTheStartIsUsedAsItIs) {
    VirtualTimeScope time;
    QWidget view;
    view.resize(375, 812);
    auto line = YFScanningLineAnimation::defaultScanningLineAnimation();
    auto* own = new QWidget;
    own->setAutoFillBackground(true);
    QPalette palette = own->palette();
    palette.setColor(QPalette::Window, Qt::magenta);
    own->setPalette(palette);
    // A size unlike the 251 width of the line made by default, so a resize at the start would
    // show.
    own->resize(100, 3);
    line->setLineView(own);
    line->startAnimationInView(&view, QRectF(60, 100, 255, 255));
    EXPECT_EQ(line->lineView(), own);
    EXPECT_EQ(own->palette().color(QPalette::Window), QColor(Qt::magenta));
    EXPECT_EQ(own->size(), QSize(100, 3));
    // Only the position is set by the start: the line is centred, 60 + 77.5 = 137.5, give or take
    // the whole pixel.
    EXPECT_NEAR(own->x(), 60 + (255 - 100) / 2.0, 1.0);
}

} // namespace
