// The doodle editor as a person uses it: strokes, undo, the cancel alert, tools, colours and
// widths, send, the picker's hook, and its look on both phones.
#include "DeviceProfile.h"
#include "RVButton.h"
#include "RVPaintEditorScreen.h"
#include "RVPhotoPickerScreens.h"
#include "RVScreenRegistry.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "WQBaseBrust.h"
#include "WQEraserBrust.h"
#include "WQPaintBtn.h"
#include "WQPaintControllerView.h"
#include "WQPaintImageManager.h"
#include "WQPaintMainController.h"
#include "WQPaintScrollView.h"
#include "WQPaintView.h"
#include "WQPencilBrust.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Fitted to 375 x 250 points the photo shrinks to a quarter, so the blue block covers x 50 to 200
// and y 50 to 150. The rest stays one flat colour, which later pixel checks rely on.
QImage photo() {
    QImage image(1500, 1000, QImage::Format_RGB32);
    image.fill(QColor(230, 225, 210));
    QPainter painter(&image);
    painter.fillRect(QRect(200, 200, 600, 400), QColor(60, 120, 200));
    return image;
}

// Each test drives the real page in a window on virtual time, so transitions finish through
// settle() and not by waiting.
class DoodleEditor : public ::testing::Test {
protected:
    // open() creates the page by its registered name, so registration has to come first.
    void SetUp() override { WQPaintMainController::registerScreen(); }
    void TearDown() override {
        // The window goes first, so the canvas is already down when the history is removed. The
        // extra virtual second lets timers it left behind run out.
        window.reset();
        processEvents();
        Clock::advance(1);
        processEvents();
        WQPaintImageManager::sharedImageManger().removeAllImages();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    // Pushes the editor by name, as the browser's share sheet does.
    WQPaintMainController* open(const QImage& image = photo()) {
        // A second open() in one test replaces the window, so pointers kept from the first one
        // must not be used afterwards.
        window = std::make_unique<UIWindow>();
        root = new UIViewController;
        navigation = new UINavigationController(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UIViewController* page = RVScreenRegistry::create(QStringLiteral("WQPaintMainController"));
        auto* editor = dynamic_cast<RVPaintEditorScreen*>(page);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(editor);
        editor->setEditImage(image);
        // Every send adds one image to the list, so tests can count the sends as well as look at
        // the pictures.
        editor->setDidClickSendPaintedImageBlock([this](const QImage& painted) { sent << painted; });
        navigation->pushViewController(page, true);
        settle();
        return static_cast<WQPaintMainController*>(page);
    }
    // The first round of events lets queued work start its timers, advancing the clock brings
    // those due, and the second round delivers what they posted.
    void settle(double seconds = 1.0) {
        processEvents();
        Clock::advance(seconds);
        processEvents();
    }
    static WQPaintView* canvas(WQPaintMainController* page) {
        return page->paintControllerView()->paintingScrollView()->paintingView();
    }
    // A finger's stroke across the picture, in the canvas's points.
    static void draw(WQPaintMainController* page, QPoint from, QPoint to) {
        WQPaintView* view = canvas(page);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i) {
            // Eight even steps, the last one exactly on `to`. From (40, 40) to (300, 60) each is
            // about 32 points across.
            QTest::mouseMove(view, from + (to - from) * i / 8);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
    // Gives null when nothing is presented or when it is not an alert, so callers check it before
    // use.
    UIAlertController* alert(WQPaintMainController* page) {
        return dynamic_cast<UIAlertController*>(page->presentedViewController());
    }

    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window's timers never outlive virtual time.
    VirtualTimeScope time;
    std::unique_ptr<UIWindow> window;
    UIViewController* root = nullptr;
    UINavigationController* navigation = nullptr;
    QList<QImage> sent;
};

} // namespace

TEST_F(DoodleEditor, ThreeStrokesUndoneToBlankAndExportedAtTheDeviceScale) {
    const DeviceProfile phones[] = {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()};
    for (const auto& phone : phones) {
        DeviceProfile::setCurrent(phone);
        // Emptied for each phone, so the counts of 1 and 2 below hold on both passes.
        sent.clear();
        auto* page = open();
        WQPaintControllerView* editor = page->paintControllerView();
        EXPECT_FALSE(editor->undoBtn()->isEnabled());
        draw(page, {40, 40}, {300, 60});
        draw(page, {40, 120}, {300, 140});
        draw(page, {40, 200}, {300, 220});
        EXPECT_TRUE(editor->undoBtn()->isEnabled());
        saveScreenshot(window.get(), QStringLiteral("doodle_editor_%1").arg(phone.name));
        // The audit returns its findings as text, so an empty string means it has nothing to
        // report, and a failure prints the findings.
        EXPECT_EQ(UIAccessibilityAudit::report(page->view()).toStdString(), "");

        editor->sendBtn()->click();
        ASSERT_EQ(sent.size(), 1);
        const QSize expected = (QSizeF(375, 250) * phone.scale).toSize();
        EXPECT_EQ(sent.first().size(), expected);
        // Kept for comparison with the second send, made after all three strokes are undone.
        const QImage drawn = sent.first();

        for (int i = 0; i < 3; ++i) {
            editor->undoBtn()->click();
        }
        EXPECT_FALSE(editor->undoBtn()->isEnabled());
        // A null bitmap is the blank state, as distinct from a transparent image left over from
        // drawing.
        EXPECT_TRUE(canvas(page)->paintingLayer()->bitmap().isNull());
        editor->sendBtn()->click();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent.last().size(), expected);
        // Blank again: the bare picture, unlike the drawn one.
        EXPECT_NE(sent.last(), drawn);
        const QImage bare = photo().scaled(expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The corner was never drawn on, so it checks the scaling alone.
        EXPECT_EQ(sent.last().pixelColor(expected.width() - 5, 5), bare.pixelColor(expected.width() - 5, 5));
        // Point (150, 45) lies beside the first stroke, which passes x = 150 at about y = 48.5,
        // and just above the blue block. Matching the bare photo there shows that the undone
        // stroke is gone from the export.
        EXPECT_EQ(sent.last().pixelColor(int(150 * phone.scale), int(45 * phone.scale)),
                  bare.pixelColor(int(150 * phone.scale), int(45 * phone.scale)));
        editor->cancelBtn()->click(); // nothing to undo: leaves at once
        settle();
        EXPECT_EQ(navigation->topViewController(), root);
        // Taken down before the next phone is set, so no live view sees the profile change under
        // it.
        window.reset();
        processEvents();
    }
}

TEST_F(DoodleEditor, CancelAsksBeforeLosingDrawing) {
    auto* page = open();
    // With nothing drawn, cancel leaves at once and no alert is expected.
    page->paintControllerView()->cancelBtn()->click();
    settle();
    EXPECT_EQ(navigation->topViewController(), root);

    page = open();
    draw(page, {40, 40}, {300, 60});
    page->paintControllerView()->cancelBtn()->click();
    settle();
    UIAlertController* question = alert(page);
    ASSERT_TRUE(question);
    // The title says that the edit has not been saved and asks whether to leave. The two buttons
    // are Cancel and Leave, in that order, and the clicks below depend on it.
    EXPECT_EQ(question->title(), QStringLiteral("编辑尚未保存，确定要退出吗？"));
    ASSERT_EQ(question->actions().size(), 2);
    EXPECT_EQ(question->actions()[0]->title(), QStringLiteral("取消"));
    EXPECT_EQ(question->actions()[1]->title(), QStringLiteral("退出"));
    // The first button only closes the alert: the editor must still be on top, with its drawing,
    // so that the next cancel asks again.
    question->buttonForAction(question->actions()[0].get())->click();
    settle();
    EXPECT_EQ(navigation->topViewController(), page);

    page->paintControllerView()->cancelBtn()->click();
    settle();
    // Looked up again, since the alert answered above has been dismissed and its pointer must not
    // be reused.
    question = alert(page);
    ASSERT_TRUE(question);
    question->buttonForAction(question->actions()[1].get())->click();
    settle();
    EXPECT_EQ(navigation->topViewController(), root);
    // Taking the canvas down forgot its drawing.
    EXPECT_EQ(WQPaintImageManager::sharedImageManger().imageIndex(), -1);
}

TEST_F(DoodleEditor, ToolsColoursAndWidths) {
    auto* page = open();
    WQPaintControllerView* editor = page->paintControllerView();
    // A disabled button marks the current choice, so the editor opens with the pencil picked and
    // the brush tools showing.
    EXPECT_FALSE(editor->paintBtn()->isEnabled());
    EXPECT_FALSE(editor->brustBtn()->isEnabled());
    EXPECT_TRUE(editor->brustScrollView()->isVisible());

    editor->colorBtn()->click();
    EXPECT_TRUE(editor->colorBgView()->isVisible());
    EXPECT_FALSE(editor->brustScrollView()->isVisible());
    editor->colorButtons()[3]->click(); // blue
    EXPECT_EQ(canvas(page)->paintBrush()->lineColor(), QColor(24, 180, 237));
    EXPECT_FALSE(editor->colorButtons()[3]->isEnabled());
    EXPECT_TRUE(editor->colorButtons()[0]->isEnabled());
    editor->colorBtn()->click(); // twice: back to the tools
    EXPECT_TRUE(editor->brustScrollView()->isVisible());
    EXPECT_FALSE(editor->colorBgView()->isVisible());

    editor->eraserBtn()->click();
    // This shared pointer is kept across the next clicks. Besides its own width of 15, the eraser
    // takes over the blue chosen for the pencil.
    auto brush = canvas(page)->paintBrush();
    EXPECT_TRUE(dynamic_cast<WQEraserBrust*>(brush.get()));
    EXPECT_EQ(brush->lineWidth(), 15);
    EXPECT_EQ(brush->lineColor(), QColor(24, 180, 237));
    editor->colorBtn()->click();
    editor->sizeButtons()[5]->click();
    // Read through the pointer taken earlier, so a new width has to be set on the brush in use,
    // not on a replacement.
    EXPECT_EQ(brush->lineWidth(), 21);
    editor->brustBtn()->click();
    editor->paintBtn()->click();
    // Changing tools installs another brush, so it is fetched again. The width picked with the
    // eraser, 21, carries over to the pencil.
    brush = canvas(page)->paintBrush();
    EXPECT_FALSE(dynamic_cast<WQEraserBrust*>(brush.get()));
    EXPECT_EQ(brush->lineWidth(), 21);
    EXPECT_FALSE(editor->paintBtn()->isEnabled());
    EXPECT_TRUE(editor->eraserBtn()->isEnabled());
}

TEST_F(DoodleEditor, PhotoPickerOpensTheEditorThroughItsMaker) {
    const auto& maker = RVPhotoPickerScreens::paintEditorMaker();
    ASSERT_TRUE(maker);
    QImage painted;
    // The block writes to a local by reference, while the page lives in the window until TearDown.
    // Nothing may trigger a send after the test body returns.
    UIViewController* page = maker(photo(), [&](const QImage& image) { painted = image; });
    ASSERT_TRUE(dynamic_cast<WQPaintMainController*>(page));
    window = std::make_unique<UIWindow>();
    navigation = new UINavigationController(new UIViewController);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(page, false);
    settle();
    // The plain cast relies on the checked one above, which has already stopped the test if the
    // maker returned another kind of page.
    static_cast<WQPaintMainController*>(page)->paintControllerView()->sendBtn()->click();
    EXPECT_EQ(painted.size(), (QSizeF(375, 250) * DeviceProfile::current().scale).toSize());
    EXPECT_EQ(navigation->topViewController(), page); // it never closes itself
}
