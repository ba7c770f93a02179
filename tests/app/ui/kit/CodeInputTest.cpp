/*
 * Drives the split code input with real key, mouse and clipboard events and checks its text,
 * cursor, editing state and calls to the delegate. The view must be in the active window and hold
 * the focus, because keys are sent to whichever widget has it. The fixture sets up four boxes and
 * starts editing with a click; the screenshot test builds its own view and reads pixels from it.
 */
#include "Clock.h"
#include "KTCodeSplitInputView.h"
#include "KTCodeSplitInputViewDelegate.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stores the text as it is at the moment of each call, so the list shows both the order and the
// number of notifications.
struct RecordingDelegate : KTCodeSplitInputViewDelegate {
    QStringList texts;
    void codeSplitInputViewTextChanged(KTCodeSplitInputView* view) override { texts.append(view->text()); }
};

class CodeInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setLength(4);
        view.setShowCursor(true);
        view.setDelegate(&delegate);
        view.resize(240, 50);
        view.show();
        view.activateWindow();
        // Focus needs an active window. A failed ASSERT in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 25)); // a tap anywhere opens the keyboard
        ASSERT_TRUE(view.isEditing());
    }
    // The delegate is declared after the view and so is destroyed first; detaching it keeps the
    // view from holding a dangling pointer.
    void TearDown() override { view.setDelegate(nullptr); }

    // The focus goes when editing ends, so use this only while the view is editing.
    QWidget* field() { return QApplication::focusWidget(); }

    KTCodeSplitInputView view;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(CodeInputTest, TypingAndDeletionMoveTheCursorAndTellTheDelegateEachTime) {
    // Box width floor((240 - 10 * 3) / 4) = 52; box i starts at 62 * i.
    EXPECT_EQ(view.boxWidth(), 52);
    EXPECT_TRUE(view.isCursorVisible());
    EXPECT_DOUBLE_EQ(view.cursorFrame().center().x(), 26 + 0.5 * 0); // over the first box

    QTest::keyClicks(field(), "12");
    EXPECT_EQ(view.text(), "12");
    // The cursor sits over the next empty box: after two digits that is box 2, centred at 26 + 124
    // = 150, and the deletion takes it back to 88.
    EXPECT_NEAR(view.cursorFrame().center().x(), 26 + 62 * 2, 1.0);
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(view.text(), "1");
    EXPECT_NEAR(view.cursorFrame().center().x(), 26 + 62, 1.0);
    EXPECT_EQ(delegate.texts, QStringList({"1", "12", "1"}));

    QTest::keyClicks(field(), "234");
    EXPECT_EQ(view.text(), "1234");
    // Filling the last box does not end editing; only a further key does.
    EXPECT_TRUE(view.isEditing());

    // One more key into a full view: nothing changes, the keyboard goes, the delegate hears it.
    delegate.texts.clear();
    QTest::keyClicks(field(), "5");
    EXPECT_EQ(view.text(), "1234");
    EXPECT_FALSE(view.isEditing());
    EXPECT_FALSE(view.isCursorVisible());
    EXPECT_EQ(delegate.texts, QStringList({"1234"}));
}

TEST_F(CodeInputTest, PastedCodesAreKeptToTheNumberOfBoxes) {
    struct Row {
        QString clipboard;
        QString expected;
        bool stillEditing;
    };
    const Row rows[] = {
        {"4821", "4821", true},    // a pasted 4-digit code fills every box
        {"123456", "1234", false}, // longer: the first four, and the keyboard goes
    };
    for (const auto& row : rows) {
        view.clearInput();
        view.becomeResponder();
        // Cleared after the view has been emptied and focused again, so that only calls caused by
        // the paste are counted.
        delegate.texts.clear();
        QApplication::clipboard()->setText(row.clipboard);
        QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(view.text(), row.expected) << qPrintable(row.clipboard);
        EXPECT_EQ(view.isEditing(), row.stillEditing) << qPrintable(row.clipboard);
        EXPECT_EQ(delegate.texts, QStringList({row.expected})) << "told exactly once";
    }
}

TEST_F(CodeInputTest, ClearInputEmptiesTheBoxesAndKeepsTheKeyboard) {
    QTest::keyClicks(field(), "98");
    // Emptying must also send the cursor back to the first box.
    view.clearInput();
    EXPECT_EQ(view.text(), "");
    EXPECT_TRUE(view.isEditing());
    EXPECT_NEAR(view.cursorFrame().center().x(), 26, 1.0);
}

TEST_F(CodeInputTest, CursorBlinksWithVirtualTime) {
    VirtualTimeScope time;
    // SetUp began editing before the virtual clock existed, so editing is restarted to tie the
    // blink to it.
    view.resignResponder();
    view.becomeResponder(); // the blink starts now, on the virtual clock
    EXPECT_DOUBLE_EQ(view.cursorOpacity(), 1.0);
    // The steps add up: half faded at 0.15 seconds, gone at 0.45, and full again at 1.0, when a
    // cycle is complete.
    Clock::advance(0.15);
    EXPECT_NEAR(view.cursorOpacity(), 0.5, 1e-6);
    Clock::advance(0.3);
    EXPECT_NEAR(view.cursorOpacity(), 0.0, 1e-6);
    Clock::advance(0.55);
    EXPECT_NEAR(view.cursorOpacity(), 1.0, 1e-6);
}

TEST(CodeInputScreens, FourDigitsWithTheCursorAndThePlaceholder) {
    KTCodeSplitInputView view;
    view.setShowCursor(true);
    view.setPlaceholderText("请输入验证码");
    view.resize(335, 60);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    testing_support::saveScreenshot(&view, "code_input_placeholder");
    view.becomeResponder();
    QTest::keyClicks(QApplication::focusWidget(), "4821");
    EXPECT_EQ(view.text(), "4821");
    EXPECT_TRUE(view.isCursorVisible()); // over the fifth of six boxes
    const QImage picture = view.grab().toImage();
    // The view's point serves directly as a pixel position, which holds while one point is one
    // pixel.
    EXPECT_EQ(picture.pixelColor(view.cursorFrame().center().toPoint()), QColor(Qt::black));
    testing_support::saveScreenshot(&view, "code_input_four_digits_cursor");

    view.setSecureTextEntry(true);
    const QImage secure = view.grab().toImage();
    // Here y0 is 60 - 2 - 10 = 48. The dot is 8 high and rests on it, so its centre is at 44.
    const double y0 = view.height() - 2 - 10; // above the line and the bottom space
    for (int i = 0; i < 4; ++i) {
        // An 8-point black dot centred over each filled box, whatever the text colour.
        EXPECT_EQ(secure.pixelColor(QPointF(view.boxX(i) + view.boxWidth() / 2, y0 - 4).toPoint()),
                  QColor(Qt::black))
            << i;
    }
    // 6 points from the centre is outside the dot's radius of 4, so the background must show; a
    // masked digit drawn wider would fail here.
    EXPECT_EQ(secure.pixelColor(QPointF(view.boxX(0) + view.boxWidth() / 2 + 6, y0 - 4).toPoint()),
              QColor(Qt::white));
    testing_support::saveScreenshot(&view, "code_input_secure");
}
