// The doodle's brushes, snapshot history and canvas: smoothing and thresholds, the eraser, the
// numbered PNG history on its queue, the picture's fitting, pinch zoom, the export size and the
// copy saved to the photo library.
#include "DeviceProfile.h"
#include "Paths.h"
#include "PhotoLibrary.h"
#include "UIPanGestureRecognizer.h"
#include "UIPinchGestureRecognizer.h"
#include "WQBaseBrust.h"
#include "WQEraserBrust.h"
#include "WQPaintImageManager.h"
#include "WQPaintScrollView.h"
#include "WQPaintView.h"
#include "WQPencilBrust.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The flat, opaque fill makes every later pixel check simple: red is 40 where nothing was drawn
// and 255 under the default red pencil.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    return image;
}

// The snapshot history and the current device are shared by the whole process, so each test must
// leave both as it found them. Otherwise the next one would start with a wrong history index or
// screen scale.
class DoodleCanvas : public ::testing::Test {
protected:
    void TearDown() override {
        WQPaintImageManager::sharedImageManger().removeAllImages();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    // One stroke through the layer, in its own coordinates.
    static void stroke(WQPaintLayer* layer, QList<QPointF> points) {
        // The list is passed by value, so taking its first point leaves the caller's list alone.
        // It must hold at least one point.
        layer->panGestureAction(WQPaintLayer::Phase::Began, points.takeFirst());
        for (const QPointF& p : points) {
            layer->panGestureAction(WQPaintLayer::Phase::Changed, p);
        }
        // A single point leaves the list empty here, so a tap is Began followed directly by Ended
        // at (0, 0), with no Changed between them.
        layer->panGestureAction(WQPaintLayer::Phase::Ended, points.isEmpty() ? QPointF() : points.last());
    }
    static std::shared_ptr<WQPaintBrustProtocal> pencil(double width, QColor colour = Qt::red) {
        auto brush = WQBaseBrust::brushWithType(WQBaseBrust::Pencil);
        brush->setLineWidth(width);
        brush->setLineColor(colour);
        return brush;
    }

    // As a member it is destroyed after TearDown has run, so the temporary home still exists while
    // the snapshots are removed.
    TempHome home;
};

} // namespace

TEST_F(DoodleCanvas, BrushFactoryAndPencilThresholds) {
    EXPECT_TRUE(dynamic_cast<WQPencilBrust*>(WQBaseBrust::brushWithType(0).get()));
    EXPECT_TRUE(dynamic_cast<WQEraserBrust*>(WQBaseBrust::brushWithType(1).get()));
    // Type 2 need only give some brush. Type 3 is past the last one and must give a null pointer,
    // not a default brush.
    EXPECT_TRUE(WQBaseBrust::brushWithType(2));
    EXPECT_FALSE(WQBaseBrust::brushWithType(3));

    WQPencilBrust brush;
    brush.setLineWidth(6);
    brush.beginAtPoint({10, 10});
    // The distance is compared squared: 2.9 x 2.9 = 8.41 stays under 36 x 0.25 = 9, so the move is
    // ignored.
    brush.moveToPoint({12.9, 10}); // 2.9 points: less than half the width
    EXPECT_FALSE(brush.needsDraw());
    brush.moveToPoint({13, 10}); // 3 points: 9 is not less than 36 x 0.25
    EXPECT_TRUE(brush.needsDraw());
    // The first accepted move runs straight to the midpoint.
    EXPECT_EQ(brush.currentMiddlePoint(), QPointF(11.5, 10));
    // The rectangle reaches the raw point, not just the midpoint where the path stops: x from 10
    // to 13 and y at 10, grown by half the width, 3, on every side. That gives 7 to 16 across and
    // 7 to 13 down.
    EXPECT_EQ(brush.redrawRect(), QRectF(7, 7, 9, 6));
    brush.end();
    // Ending drops the path as well as the pending redraw, so the next stroke cannot join on to
    // this one.
    EXPECT_FALSE(brush.needsDraw());
    EXPECT_FALSE(brush.path());
}

TEST_F(DoodleCanvas, ATapLeavesADotAndTheEraserClearsOnlyTheDrawing) {
    WQPaintLayer layer;
    layer.setBounds({100, 100});
    layer.setPaintBrush(pencil(10, Qt::blue));
    stroke(&layer, {{50, 50}});
    const double scale = DeviceProfile::current().scale;
    // The layer's contents are held in device pixels while strokes are given in points, so a point
    // is multiplied by the screen scale before it is read.
    const auto pixel = [&](QPointF p) { return layer.contents().pixelColor((p * scale).toPoint()); };
    EXPECT_EQ(pixel({50, 50}).blue(), 255);
    // A width of 10 gives the dot a radius of 5: 3 points from the centre is inside it, 8 points
    // is outside.
    EXPECT_EQ(pixel({50, 53}).alpha(), 255);
    EXPECT_EQ(pixel({50, 58}).alpha(), 0);
    EXPECT_TRUE(layer.canUndo());
    EXPECT_FALSE(layer.canRedo());

    auto eraser = WQBaseBrust::brushWithType(WQBaseBrust::Eraser);
    eraser->setLineWidth(15);
    // The eraser is given a colour on purpose. If it painted with that colour instead of clearing,
    // the alpha and green checks below would both fail.
    eraser->setLineColor(Qt::green);
    layer.setPaintBrush(eraser);
    // At 15 wide this pass covers y from 42.5 to 57.5, which takes in the whole dot, 45 to 55.
    stroke(&layer, {{20, 50}, {40, 50}, {60, 50}, {80, 50}});
    EXPECT_EQ(pixel({50, 50}).alpha(), 0);
    EXPECT_EQ(pixel({50, 50}).green(), 0);
}

TEST_F(DoodleCanvas, SnapshotsUndoToBlankAndANewStrokeDropsRedo) {
    auto& manager = WQPaintImageManager::sharedImageManger();
    WQPaintLayer layer;
    layer.setBounds({100, 100});
    layer.setPaintBrush(pencil(6));
    for (int i = 0; i < 3; ++i) {
        // Three separate vertical lines at x = 10, 30 and 50, so each snapshot differs from the
        // one before it.
        stroke(&layer, {{10.0 + 20 * i, 10}, {10.0 + 20 * i, 90}});
    }
    // Snapshots are written on the manager's queue. Without waiting for it, the files checked
    // below might not exist yet.
    manager.flush();
    EXPECT_EQ(manager.imageIndex(), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(QFile::exists(WQPaintImageManager::filePath(i)));
    }
    // Loaded now because the history changes later in the test. It shows the first two strokes,
    // which is what one undo from index 2 must bring back.
    const QImage second(WQPaintImageManager::filePath(1));
    layer.undo();
    EXPECT_EQ(layer.bitmap(), second);
    // These two steps take the index from 1 to 0 and then to -1, the blank state that has no file
    // of its own.
    layer.undo();
    layer.undo();
    EXPECT_TRUE(layer.bitmap().isNull()); // the bare picture
    EXPECT_FALSE(layer.canUndo());
    EXPECT_TRUE(layer.canRedo());
    EXPECT_TRUE(manager.imageForUndo().isNull()); // at -1: nothing changes
    EXPECT_EQ(manager.imageIndex(), -1);

    // The index walks -1, 0, 1, 0, -1, 0. Stopping at 0 leaves two later snapshots that could
    // still be redone when the new stroke arrives.
    layer.redo();
    layer.redo();
    layer.undo();
    layer.undo();
    layer.redo(); // at 0
    stroke(&layer, {{50, 10}, {50, 90}});
    // The new stroke takes index 1 and the old snapshots 1 and 2 are forgotten, so the total is 2
    // rather than 4 and nothing is left to redo.
    EXPECT_EQ(manager.imageIndex(), 1);
    EXPECT_EQ(manager.totalOfImages(), 2u);
    EXPECT_FALSE(layer.canRedo());

    layer.clear();
    EXPECT_EQ(manager.imageIndex(), -1);
    // There is no flush before this check, so the folder has to be empty by the time clear
    // returns.
    EXPECT_TRUE(QDir(WQPaintImageManager::folderPath()).isEmpty());
    layer.clear(); // no drawing: the history is left alone
    stroke(&layer, {{50, 10}, {50, 90}});
    manager.flush();
    // Numbering starts again at 0 after a clear, and the second, idle clear must not have stopped
    // the new file from being written.
    EXPECT_TRUE(QFile::exists(WQPaintImageManager::filePath(0)));
}

TEST_F(DoodleCanvas, PictureIsFittedAndCentred) {
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    // A small picture keeps its size: (375 - 200) / 2 = 87.5 and (667 - 100) / 2 = 283.5. A wide
    // one is limited by the width, 375 x 250. A tall one is limited by the height: 667 / 3 is cut
    // to 222 in the view, and the canvas, 567 high, gives 189.
    const struct {
        QSizeF picture;
        QRectF inView;
        QSizeF canvas;
    } cases[] = {
        {{200, 100}, {87.5, 283.5, 200, 100}, {200, 100}},
        {{1500, 1000}, {0, 208.5, 375, 250}, {375, 250}},
        {{1000, 3000}, {76.5, 0, 222, 667}, {189, 567}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WQPaintView::imageFrameFor(c.picture, {375, 667}), c.inView);
        EXPECT_EQ(WQPaintScrollView::fittedSize(c.picture), c.canvas);
    }
}

TEST_F(DoodleCanvas, ExportIsThePicturesOnScreenSizeAtTheScreenScale) {
    DeviceProfile profile = DeviceProfile::iPhone8();
    // Changing a copy of the profile alters the scale and keeps the phone's layout size, so 375 x
    // 250 points must export as 1125 x 750 pixels.
    profile.scale = 3;
    DeviceProfile::setCurrent(profile);
    WQPaintScrollView canvas;
    canvas.resize(375, 567);
    canvas.setContentImage(picture({1500, 1000}));
    EXPECT_EQ(canvas.paintingView()->getPaintedImage().size(), QSize(1125, 750));
    canvas.paintingView()->setPaintBrush(pencil(12));
    stroke(canvas.paintingView()->paintingLayer(), {{10, 10}, {300, 200}});
    const QImage painted = canvas.paintingView()->getPaintedImage();
    EXPECT_EQ(painted.size(), QSize(1125, 750));
    // Pixel (30, 30) is point (10, 10), where the stroke starts. Pixel (1100, 30) is near the
    // right edge, far from the stroke, and must still show the picture.
    EXPECT_EQ(painted.pixelColor(30, 30).red(), 255);
    EXPECT_EQ(painted.pixelColor(1100, 30), QColor(40, 90, 160));
}

TEST_F(DoodleCanvas, PanStartingOutsideThePictureDrawsNothing) {
    WQPaintView view;
    view.resize(375, 667);
    view.show();
    view.setBackgroundImage(picture({200, 100}));
    view.setPaintBrush(pencil(6));
    // The picture lies at x 87.5 to 287.5 and y 283.5 to 383.5. This press misses it, and although
    // the moves then cross it from x = 100 on, the starting point decides and nothing is drawn.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
    for (int x = 20; x <= 200; x += 20) {
        QTest::mouseMove(&view, QPoint(x, 300));
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(200, 300));
    EXPECT_FALSE(view.canUndo());
    // This press lands inside the picture, so the same kind of drag now leaves a step to undo.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 300));
    for (int x = 100; x <= 260; x += 20) {
        QTest::mouseMove(&view, QPoint(x, 320));
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(260, 320));
    EXPECT_TRUE(view.canUndo());
}

TEST_F(DoodleCanvas, MaximumZoomFollowsThePicturesDetail) {
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    const struct {
        QSizeF picture;
        double maximum;
    } cases[] = {
        {{1500, 1000}, 6}, // shown 375 x 250: 3 x 1500 / 375 = 12, halved
        {{200, 100}, 3},   // small and wide: 667 / 100 = 6.67 wins, truncated, then halved
        {{600, 400}, 2},   // 4.8 halves to 2 by whole numbers, not to 2.4
        {{300, 600}, 2},   // 3 x 300 / 300: not above 4, so the default
        {{1000, 3000}, 4}, // a long picture shown full width: 3 x 1000 / 375 = 8
    };
    for (const auto& c : cases) {
        // The widths in the table all differ, so printing the width is enough to tell which case
        // failed.
        EXPECT_EQ(WQPaintScrollView::maximumZoomScaleFor(c.picture), c.maximum) << c.picture.width();
    }
}

TEST_F(DoodleCanvas, TwoFingersZoomTheCanvasWithinItsScalesAndStrokesStayOnThePicture) {
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    WQPaintScrollView canvas;
    canvas.resize(375, 567);
    canvas.show();
    canvas.setContentImage(picture({600, 400})); // 375 x 250, maximum zoom 2
    canvas.paintingView()->setPaintBrush(pencil(6));
    WQPaintView* view = canvas.paintingView();
    // Centring gives (567 - 250) / 2 = 158.5, which whole-number widget geometry holds as 158.
    EXPECT_EQ(view->geometry(), QRect(0, 158, 375, 250));
    EXPECT_EQ(canvas.minimumZoomScale(), 0.5);
    EXPECT_EQ(canvas.maximumZoomScale(), 2.0);

    QPointingDevice* device = QTest::createTouchDevice();
    // Fingers on the middle of what is in sight, spread from 40 to `to` points apart.
    const auto pinch = [&](int to) {
        // Worked out afresh for each pinch, because the view's size and place change with the
        // zoom.
        const QPoint centre = view->mapFrom(&canvas, QPoint(187, 283));
        QTest::touchEvent(view, device)
            .press(0, centre - QPoint(20, 0), view)
            .press(1, centre + QPoint(20, 0), view);
        for (int step = 1; step <= 4; ++step) {
            // Half the spread goes from 20 to half of `to` in four whole-number steps, for example
            // 22, 25, 27, 30 for 60. The zoom factor is the final spread over the first, 60 / 40 =
            // 1.5.
            const int half = 20 + (to / 2 - 20) * step / 4;
            QTest::touchEvent(view, device)
                .move(0, centre - QPoint(half, 0), view)
                .move(1, centre + QPoint(half, 0), view);
        }
        QTest::touchEvent(view, device)
            .release(0, centre - QPoint(to / 2, 0), view)
            .release(1, centre + QPoint(to / 2, 0), view);
        processEvents();
    };

    pinch(60); // 1.5 times
    EXPECT_DOUBLE_EQ(canvas.zoomScale(), 1.5);
    EXPECT_EQ(canvas.contentSize(), QSizeF(view->size()));
    EXPECT_EQ(view->size(), (QSizeF(375, 250) * 1.5).toSize());
    // Wider than the view: centred in the content, which now scrolls to keep the middle in sight.
    EXPECT_EQ(view->pos(), QPoint(0, 96));
    // The zoomed width is really 562.5, so the offset is allowed one point for rounding.
    EXPECT_NEAR(canvas.contentOffset().x(), (562 - 375) / 2.0, 1);
    EXPECT_FALSE(view->canUndo()) << "a pinch draws nothing";

    pinch(200); // a new pinch goes on from the zoom it found, and stops at the maximum
    // The fingers ask for 200 / 40 = 5 times the current 1.5, which is 7.5, and the maximum of 2
    // caps it.
    EXPECT_DOUBLE_EQ(canvas.zoomScale(), 2.0);
    EXPECT_EQ(view->size(), QSize(750, 500));

    // One finger still draws, in the picture's own points whatever the zoom.
    const QPoint shown = view->mapFrom(&canvas, QPoint(187, 283));
    QTest::mousePress(view, Qt::LeftButton, {}, shown);
    for (int dy = 4; dy <= 40; dy += 4) {
        QTest::mouseMove(view, shown + QPoint(0, dy));
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, shown + QPoint(0, 40));
    EXPECT_TRUE(view->canUndo());
    const QImage painted = view->getPaintedImage();
    EXPECT_EQ(painted.size(), QSize(750, 500)) << "the export ignores the zoom";
    // Dividing by the zoom turns view coordinates into the picture's points, and the screen scale
    // turns those into export pixels.
    const QPointF pictureStart = QPointF(shown) / canvas.zoomScale() * DeviceProfile::current().scale;
    // The 40-point drag at zoom 2 is 20 picture points, or 40 export pixels, so 20 pixels down is
    // the middle of the stroke. The line is 12 pixels wide, so 40 pixels to the side is bare
    // picture.
    EXPECT_EQ(painted.pixelColor((pictureStart + QPointF(0, 20)).toPoint()).red(), 255);
    EXPECT_EQ(painted.pixelColor((pictureStart + QPointF(40, 20)).toPoint()), QColor(40, 90, 160));

    pinch(4); // pinched together: no smaller than the minimum, and centred in the view again
    // 4 / 40 of the current zoom 2 would be 0.2, which is raised to the minimum.
    EXPECT_DOUBLE_EQ(canvas.zoomScale(), 0.5);
    EXPECT_EQ(view->size(), (QSizeF(375, 250) * 0.5).toSize());
    const QPointF middle = view->mapTo(&canvas, QPointF(view->width(), view->height()) / 2);
    EXPECT_NEAR(middle.x(), 375 / 2.0, 1);
    EXPECT_NEAR(middle.y(), 567 / 2.0, 1);
}

TEST_F(DoodleCanvas, SavedToThePhotoLibraryAtTheExportSize) {
    DeviceProfile profile = DeviceProfile::iPhone8();
    profile.scale = 3;
    DeviceProfile::setCurrent(profile);
    // The library must point into the temporary home before anything is saved, so that the count
    // below starts from an empty folder.
    PhotoLibrary::shared().setRoot(home.path() + QStringLiteral("/PhotoLibrary"));
    WQPaintScrollView canvas;
    canvas.resize(375, 567);
    canvas.setContentImage(picture({1500, 1000}));
    canvas.paintingView()->setPaintBrush(pencil(12));
    stroke(canvas.paintingView()->paintingLayer(), {{10, 10}, {300, 200}});
    canvas.setZoomScale(2); // what is saved does not depend on the zoom

    canvas.paintingView()->saveToPhotosAlbum();
    // The save finishes later, so the test waits for the asset. It has to stop here on failure,
    // because taking the first of an empty list is not allowed.
    ASSERT_TRUE(waitFor([] { return PhotoLibrary::shared().assets().size() == 1; }));
    const PhotoAsset saved = PhotoLibrary::shared().assets().first();
    EXPECT_EQ(saved.mediaType, PhotoAsset::MediaType::Image);
    const QImage image(saved.filePath);
    EXPECT_EQ(image.size(), QSize(1125, 750));
    // The limits are looser than the exact 255 and 40 of the in-memory export, which leaves room
    // for small colour changes in the saved file.
    EXPECT_GT(image.pixelColor(30, 30).red(), 200);
    EXPECT_LT(image.pixelColor(1100, 30).red(), 80);
}
