#include "Clock.h"
#include "KTCodeSplitInputView.h"
#include "KTCodeSplitInputViewDelegate.h"
#include "SoftKeyboard.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 25)); // a tap anywhere opens the keyboard
        ASSERT_TRUE(view.isEditing());
    }
    void TearDown() override { view.setDelegate(nullptr); }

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
    EXPECT_NEAR(view.cursorFrame().center().x(), 26 + 62 * 2, 1.0);
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(view.text(), "1");
    EXPECT_NEAR(view.cursorFrame().center().x(), 26 + 62, 1.0);
    EXPECT_EQ(delegate.texts, QStringList({"1", "12", "1"}));

    QTest::keyClicks(field(), "234");
    EXPECT_EQ(view.text(), "1234");
    EXPECT_TRUE(view.isEditing());

    // One more key into a full view: nothing changes, the keyboard goes, the delegate hears it.
    delegate.texts.clear();
    QWidget* hiddenField = field();
    QTest::keyClicks(field(), "5");
    EXPECT_EQ(view.text(), "1234");
    EXPECT_FALSE(view.isEditing());
    EXPECT_FALSE(view.isCursorVisible());
    EXPECT_EQ(delegate.texts, QStringList({"1234"}));

    // The focus stays with the boxes: BackSpace mends the code, and a tap brings the keyboard back.
    EXPECT_EQ(field(), hiddenField);
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(view.text(), "123");
    EXPECT_TRUE(view.isCursorVisible());
    view.resignResponder();
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 25));
    EXPECT_TRUE(view.isEditing());
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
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
    view.clearInput();
    EXPECT_EQ(view.text(), "");
    EXPECT_TRUE(view.isEditing());
    EXPECT_NEAR(view.cursorFrame().center().x(), 26, 1.0);
}

TEST_F(CodeInputTest, OnlyDigitsAreTakenFromKeysAndPastes) {
    QTest::keyClicks(field(), "1a2 b-3");
    EXPECT_EQ(view.text(), "123");
    EXPECT_EQ(delegate.texts, QStringList({"1", "12", "123"})) << "refused keys tell nobody";

    struct Row {
        QString clipboard;
        QString expected;
        bool stillEditing;
        QStringList told;
    };
    const Row rows[] = {
        {"验证码：4821", "4821", true, {"4821"}},
        {" 48 21 ", "4821", true, {"4821"}},
        {"48-21-77", "4821", false, {"4821"}}, // six digits: the first four, and the keyboard goes
        {"abcd", "", true, {}},
        {"４８２１", "", true, {}}, // full-width digits are not the code's digits
    };
    for (const auto& row : rows) {
        view.clearInput();
        view.becomeResponder();
        delegate.texts.clear();
        QApplication::clipboard()->setText(row.clipboard);
        QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(view.text(), row.expected) << qPrintable(row.clipboard);
        EXPECT_EQ(view.isEditing(), row.stillEditing) << qPrintable(row.clipboard);
        EXPECT_EQ(delegate.texts, row.told) << qPrintable(row.clipboard);
    }
}

// The cursor is lit or dark, switching twice a second; nothing repaints in between.
TEST_F(CodeInputTest, TheCursorBlinkRepaintsOnlyWhenItSwitches) {
    VirtualTimeScope time;
    // On a phone-sized screen: the soft keyboard, once an earlier test made it, comes up below the
    // boxes, not over them.
    QWidget screen;
    screen.resize(375, 812);
    auto* boxes = new KTCodeSplitInputView(&screen);
    boxes->setLength(4);
    boxes->setShowCursor(true);
    boxes->setGeometry(0, 0, 240, 50);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    boxes->becomeResponder(); // the blink starts now, on the virtual clock
    testing_support::processEvents();

    // The hidden field's own caret runs on the toolkit's real-time timer and draws nothing
    // visible; the view and its cursor are counted.
    struct PaintCounter : QObject {
        QWidget* root = nullptr;
        QWidget* hiddenField = nullptr;
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && widget && widget != hiddenField &&
                (widget == root || root->isAncestorOf(widget))) {
                ++paints;
            }
            return false;
        }
    } counter;
    counter.root = boxes;
    counter.hiddenField = QApplication::focusWidget();
    qApp->installEventFilter(&counter);

    QString lit; // the cursor every 0.05 s over two seconds: 1 lit, 0 dark
    for (int step = 1; step <= 40; ++step) {
        Clock::advance(0.05);
        testing_support::processEvents();
        lit += boxes->cursorOpacity() > 0 ? QLatin1Char('1') : QLatin1Char('0');
    }
    qApp->removeEventFilter(&counter);
    // Lit until 0.15 s, dark until 0.75 s, lit until 1.15 s, dark until 1.75 s.
    EXPECT_EQ(lit,
              QStringLiteral("11") + QString(12, '0') + QString(8, '1') + QString(12, '0') + QString(6, '1'));
    EXPECT_TRUE(boxes->isCursorVisible());
    // Four switches, each repainting the cursor and what lies under it at most.
    EXPECT_GT(counter.paints, 0);
    EXPECT_LE(counter.paints, 8);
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
    // Empty, the cursor stands before the placeholder, not in the middle of its words.
    EXPECT_TRUE(view.isCursorVisible());
    EXPECT_LE(view.cursorFrame().right(), 2.0);
    testing_support::saveScreenshot(&view, "code_input_placeholder_cursor");
    QTest::keyClicks(QApplication::focusWidget(), "4821");
    EXPECT_EQ(view.text(), "4821");
    EXPECT_TRUE(view.isCursorVisible()); // over the fifth of six boxes
    const QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixelColor(view.cursorFrame().center().toPoint()), QColor(Qt::black));
    testing_support::saveScreenshot(&view, "code_input_four_digits_cursor");

    view.setSecureTextEntry(true);
    const QImage secure = view.grab().toImage();
    const double y0 = view.height() - 2 - 10; // above the line and the bottom space
    for (int i = 0; i < 4; ++i) {
        // An 8-point black dot centred over each filled box, whatever the text colour.
        EXPECT_EQ(secure.pixelColor(QPointF(view.boxX(i) + view.boxWidth() / 2, y0 - 4).toPoint()),
                  QColor(Qt::black))
            << i;
    }
    EXPECT_EQ(secure.pixelColor(QPointF(view.boxX(0) + view.boxWidth() / 2 + 6, y0 - 4).toPoint()),
              QColor(Qt::white));
    testing_support::saveScreenshot(&view, "code_input_secure");
}
