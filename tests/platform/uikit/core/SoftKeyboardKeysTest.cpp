#include "Clock.h"
#include "SoftKeyboard.h"
#include "SoftKeyboardView.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

class SoftKeyboardKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The keyboard follows focus changes from when it is first asked for, as at start-up.
        SoftKeyboard::shared();
        window.setFixedSize(375, 812);
        field = new QLineEdit(&window);
        field->setGeometry(20, 100, 335, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        // A tap: the window's activation alone (which focuses its one field) brings nothing up.
        QTest::mouseClick(field, Qt::LeftButton);
        Clock::advance(1.0);
        keyboard = SoftKeyboard::shared().view();
    }
    void TearDown() override {
        field->clearFocus();
        Clock::advance(1.0);
    }
    void tap(const QString& caption) {
        for (const SoftKeyboardView::Key& key : keyboard->keys()) {
            if (key.caption == caption) {
                QTest::mouseClick(keyboard, Qt::LeftButton, {}, key.rect.center().toPoint());
                return;
            }
        }
        ADD_FAILURE() << "no key " << caption.toStdString();
    }

    VirtualTimeScope time;
    QWidget window;
    QLineEdit* field = nullptr;
    SoftKeyboardView* keyboard = nullptr;
};

TEST_F(SoftKeyboardKeysTest, TappedKeysTypeIntoTheFocusedFieldWhichKeepsTheFocus) {
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    for (const QString caption : {"h", "i", "空格", "1"}) {
        if (caption == QStringLiteral("1")) {
            tap(QStringLiteral("123"));
            EXPECT_TRUE(keyboard->showsSymbols());
        }
        tap(caption);
    }
    EXPECT_EQ(field->text(), "hi 1");
    tap(QStringLiteral("删除"));
    EXPECT_EQ(field->text(), "hi ");
    tap(QStringLiteral("ABC"));
    tap(QStringLiteral("q"));
    EXPECT_EQ(field->text(), "hi q");
    EXPECT_TRUE(field->hasFocus()) << "the keyboard never takes the focus";
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());

    // A press that slides off its key before the release types nothing.
    const QRectF rect = keyboard->keys().first().rect;
    QTest::mousePress(keyboard, Qt::LeftButton, {}, rect.center().toPoint());
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, rect.center().toPoint() + QPoint(0, 60));
    EXPECT_EQ(field->text(), "hi q");
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-keyboard-keys"));
}

TEST_F(SoftKeyboardKeysTest, EveryKeyIsAnAccessibleButtonNamedByItsCaptionThatTypes) {
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(keyboard);
    ASSERT_NE(panel, nullptr);
    QStringList names;
    QAccessibleInterface* keyW = nullptr;
    for (int i = 0; i < panel->childCount(); ++i) {
        QAccessibleInterface* key = panel->child(i);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->role(), QAccessible::Button);
        EXPECT_FALSE(key->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(key->parent(), panel);
        names << key->text(QAccessible::Name);
        if (key->text(QAccessible::Name) == QStringLiteral("w")) {
            keyW = key;
        }
    }
    EXPECT_EQ(names.size(), keyboard->keys().size());
    EXPECT_TRUE(names.contains("删除"));
    EXPECT_TRUE(names.contains("完成")) << "a one-line field's return key";
    ASSERT_NE(keyW, nullptr);
    EXPECT_TRUE(keyW->rect().contains(keyboard->mapToGlobal(keyboard->keys().at(1).rect.center().toPoint())));
    EXPECT_EQ(panel->childAt(keyW->rect().center().x(), keyW->rect().center().y()), keyW);
    keyW->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(field->text(), "w");
}

} // namespace

// A field for a phone number or an amount brings up a number pad, as its hints ask; a text
// field after it brings the letters back.
TEST_F(SoftKeyboardKeysTest, DigitFieldsGetANumberPad) {
    auto* phone = new QLineEdit(&window);
    phone->setInputMethodHints(Qt::ImhDigitsOnly);
    phone->setGeometry(20, 160, 335, 40);
    auto* amount = new QLineEdit(&window);
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amount->setGeometry(20, 220, 335, 40);
    phone->show();
    amount->show();
    const auto captions = [this] {
        QStringList all;
        for (const SoftKeyboardView::Key& key : keyboard->keys()) {
            all << key.caption;
        }
        return all.join(' ');
    };
    struct Case {
        QLineEdit* field;
        const char* keys;
    };
    for (const Case& c :
         {Case{phone, "1 2 3 4 5 6 7 8 9 0 删除"}, Case{amount, "1 2 3 4 5 6 7 8 9 . 0 删除"}}) {
        c.field->setFocus();
        Clock::advance(1.0);
        EXPECT_EQ(captions().toStdString(), c.keys);
    }
    tap(QStringLiteral("."));
    tap(QStringLiteral("5"));
    EXPECT_EQ(amount->text(), ".5");
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-keyboard-number-pad"));
    field->setFocus();
    Clock::advance(1.0);
    EXPECT_TRUE(captions().startsWith(QStringLiteral("q w e r t y")));
}

// The return key reads after the field's return key type and does what it says: a text area's
// default key breaks the line, a one-line field's ends the entry and closes the keyboard (the
// field keeps the focus), and a search or send key hands the field its Return to act on.
TEST_F(SoftKeyboardKeysTest, TheReturnKeyReadsAfterTheFieldsKindAndDoesWhatItSays) {
    auto* area = new QPlainTextEdit(&window);
    auto* search = new QLineEdit(&window);
    SoftKeyboard::setReturnKeyType(search, UIReturnKeyType::Search);
    auto* message = new QTextEdit(&window);
    SoftKeyboard::setReturnKeyType(message, UIReturnKeyType::Send);
    int y = 160;
    for (QWidget* w : std::initializer_list<QWidget*>{area, search, message}) {
        w->setGeometry(20, y, 335, 40);
        w->show();
        y += 50;
    }
    // Which Returns each field was given.
    struct ReturnCounter : QObject {
        int returns = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
                ++returns;
            }
            return false;
        }
    };
    struct Case {
        QWidget* input;
        const char* caption;
        bool keyboardStays;
    };
    const Case cases[] = {
        {area, "换行", true},
        {field, "完成", false},
        {search, "搜索", true},
        {message, "发送", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        c.input->setFocus();
        Clock::advance(1.0);
        ASSERT_TRUE(SoftKeyboard::shared().isVisible());
        ReturnCounter counter;
        c.input->installEventFilter(&counter);
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(keyboard);
        QStringList names;
        for (int i = 0; i < panel->childCount(); ++i) {
            names << panel->child(i)->text(QAccessible::Name);
        }
        EXPECT_TRUE(names.contains(QString::fromUtf8(c.caption))) << names.join(' ').toStdString();
        tap(QString::fromUtf8(c.caption));
        Clock::advance(1.0);
        c.input->removeEventFilter(&counter);
        EXPECT_EQ(counter.returns, 1);
        EXPECT_EQ(SoftKeyboard::shared().isVisible(), c.keyboardStays);
        EXPECT_TRUE(c.input->hasFocus());
    }
    EXPECT_EQ(area->toPlainText(), "\n") << "the text area's key breaks the line";

    // A tap on the one-line field that ended its entry brings the keyboard back.
    QTest::mouseClick(field, Qt::LeftButton);
    Clock::advance(1.0);
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_TRUE(field->hasFocus());
}
