#include "Clock.h"
#include "KeyboardManager.h"
#include "NotificationCenter.h"
#include "SoftKeyboard.h"
#include "TestSupport.h"
#include "UIKeyboard.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A plain view that counts the touches it gets.
class TapTarget : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

// A field drawn by a view over a hidden editor, as the code boxes are: a press gives the editor
// the focus and goes on to the view's parents, as a plain widget's press does.
class DrawnField : public QWidget {
public:
    explicit DrawnField(QWidget* parent) : QWidget(parent), editor(new QLineEdit(this)) {
        editor->setGeometry(0, 0, 1, 1);
        setFocusProxy(editor);
    }
    QLineEdit* editor;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QWidget::mousePressEvent(event);
        editor->setFocus(Qt::OtherFocusReason);
    }
};

// A window with a screen view holding a field near the bottom and a button near the top.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardManager::shared().setShouldResignOnTouchOutside(true);
        window.setFixedSize(375, 812);
        screen = new QWidget(&window);
        screen->setGeometry(window.rect());
        field = new QLineEdit(screen);
        field->setGeometry(20, 700, 335, 40);
        button = new QPushButton(QStringLiteral("按钮"), screen);
        button->setGeometry(20, 100, 100, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        button->setFocus();
        for (const QString& name :
             {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, UIKeyboardWillHideNotification,
              UIKeyboardDidHideNotification, UIKeyboardWillChangeFrameNotification}) {
            NotificationCenter::defaultCenter().addObserver(name, &context, [this](const Notification& n) {
                posted.append(n.name);
                last = n.userInfo;
            });
        }
    }
    void TearDown() override {
        // While the observers' lists still exist: the window goes after them.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        Clock::advance(1.0);
        KeyboardManager::shared().setShouldResignOnTouchOutside(false);
    }

    VirtualTimeScope time;
    QObject context;
    QWidget window;
    QWidget* screen = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    QStringList posted;
    QVariantMap last;
};

TEST_F(KeyboardTest, FocusBringsTheKeyboardUpWithItsNotificationsAndLiftsTheScreen) {
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(posted,
              QStringList({"UIKeyboardWillChangeFrameNotification", "UIKeyboardWillShowNotification"}));
    const QRect end = last.value(UIKeyboardFrameEndUserInfoKey).toRect();
    EXPECT_EQ(end, QRect(0, 812 - SoftKeyboard::kDefaultHeight, 375, SoftKeyboard::kDefaultHeight));
    EXPECT_EQ(last.value(UIKeyboardFrameBeginUserInfoKey).toRect().top(), 812);
    EXPECT_DOUBLE_EQ(last.value(UIKeyboardAnimationDurationUserInfoKey).toDouble(), SoftKeyboard::kDuration);

    Clock::advance(SoftKeyboard::kDuration + 0.05);
    EXPECT_EQ(posted.last(), QStringLiteral("UIKeyboardDidShowNotification"));
    const int fieldBottom = field->mapTo(&window, QPoint(0, field->height())).y();
    EXPECT_EQ(fieldBottom + KeyboardManager::shared().keyboardDistanceFromTextField(), end.top());
    QTest::keyClicks(field, QStringLiteral("hello"));
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    QWidget* panel = window.findChild<QWidget*>(QStringLiteral("softKeyboard"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), end);
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-keyboard"));

    posted.clear();
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(300, 300));
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->hasFocus()) << "a touch outside ends editing";
    EXPECT_EQ(posted,
              QStringList({"UIKeyboardWillChangeFrameNotification", "UIKeyboardWillHideNotification"}));
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    EXPECT_EQ(screen->y(), 0);
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
}

// A view that rides above the keyboard and goes down with it (a row, a tappable label) takes
// the touch that closes the keyboard, where the user saw it.
TEST_F(KeyboardTest, ATouchOutsideActsOnItsTargetBeforeEditingEnds) {
    field->setGeometry(20, 100, 335, 40);
    auto* row = new TapTarget(screen);
    row->setGeometry(20, 812 - SoftKeyboard::kDefaultHeight - 50, 335, 44);
    row->show();
    NotificationCenter::defaultCenter().addObserver(UIKeyboardWillHideNotification, &context,
                                                    [row](const Notification&) { row->move(20, 760); });
    QTest::mouseClick(field, Qt::LeftButton);
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());

    // Through the window, as a real touch: it finds its target where it is at each event.
    const QPoint at = row->geometry().center();
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(row->presses, 1);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(row->releases, 1) << "one touch acts";
    EXPECT_FALSE(field->hasFocus());
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(row->y(), 760);
}

// The tap that opens such a field, and each tap on it while it edits, leaves it editing.
TEST_F(KeyboardTest, ATapOnAFieldDrawnOverAHiddenEditorKeepsItEditing) {
    auto* drawn = new DrawnField(screen);
    drawn->setGeometry(20, 300, 335, 47);
    drawn->show();
    QTest::mouseClick(field, Qt::LeftButton);
    for (const char* when : {"from another field", "while it edits"}) {
        QTest::mouseClick(drawn, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(drawn->editor->hasFocus()) << when;
        EXPECT_TRUE(SoftKeyboard::shared().isVisible()) << when;
    }
}

TEST_F(KeyboardTest, AFieldAlreadyAboveTheKeyboardStaysWhereItIs) {
    field->move(20, 200);
    field->setFocus();
    Clock::advance(1.0);
    EXPECT_EQ(screen->y(), 0);
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
}

TEST_F(KeyboardTest, ANewKeyboardHeightPostsAChangeOfFrame) {
    field->setFocus();
    Clock::advance(1.0);
    posted.clear();
    SoftKeyboard::shared().setHeight(335);
    EXPECT_EQ(posted.first(), QStringLiteral("UIKeyboardWillChangeFrameNotification"));
    EXPECT_EQ(last.value(UIKeyboardFrameEndUserInfoKey).toRect().height(), 335);
    SoftKeyboard::shared().setHeight(SoftKeyboard::kDefaultHeight);
    Clock::advance(1.0);
}

} // namespace

// A button that takes no focus (an input bar's panel buttons) acts on the first tap with the
// keyboard up: the touch does not end editing first.
TEST_F(KeyboardTest, ATapOnAButtonWithoutFocusActsAndLeavesEditingToIt) {
    auto* panelButton = new QPushButton(QStringLiteral("表情"), screen);
    panelButton->setFocusPolicy(Qt::NoFocus);
    panelButton->setGeometry(20, 160, 100, 40);
    panelButton->show();
    int taps = 0;
    QObject::connect(panelButton, &QPushButton::clicked, [&taps] { ++taps; });
    QTest::mouseClick(field, Qt::LeftButton);
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());

    QTest::mouseClick(panelButton, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(field->hasFocus()) << "the button decides whether editing ends";
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
}

// On a desktop the window is left for another one and come back to, each time moving the focus:
// the keyboard stays as it was either way, up or down, and the screen does not move.
TEST_F(KeyboardTest, LeavingTheWindowAndComingBackLeaveTheKeyboardAsItWas) {
    QWidget other;
    other.resize(200, 100);
    other.show();
    for (const bool up : {true, false}) {
        QTest::mouseClick(field, Qt::LeftButton);
        if (!up) {
            SoftKeyboard::shared().hide();
        }
        Clock::advance(SoftKeyboard::kDuration + 0.05);
        ASSERT_EQ(SoftKeyboard::shared().isVisible(), up);
        const int screenY = screen->y();
        posted.clear();

        QApplication::setActiveWindow(&other);
        Clock::advance(SoftKeyboard::kDuration + 0.05);
        EXPECT_FALSE(field->hasFocus());
        QApplication::setActiveWindow(&window);
        Clock::advance(SoftKeyboard::kDuration + 0.05);
        EXPECT_TRUE(field->hasFocus()) << "up: " << up;
        EXPECT_EQ(SoftKeyboard::shared().isVisible(), up);
        EXPECT_EQ(posted, QStringList()) << "up: " << up;
        EXPECT_EQ(screen->y(), screenY) << "up: " << up;
    }
    // Down, a tap on the field that has the focus brings it up.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
}

// A desktop dialog (a file chooser) is typed into on the desktop's keyboard: opening it takes
// the keyboard down, its fields never bring it up, and its closing leaves it down.
TEST_F(KeyboardTest, ADesktopDialogHasTheKeyboardDown) {
    QTest::mouseClick(field, Qt::LeftButton);
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());

    QDialog dialog(&window);
    auto* name = new QLineEdit(&dialog);
    name->setGeometry(10, 10, 200, 30);
    dialog.resize(300, 200);
    dialog.open();
    QApplication::setActiveWindow(&dialog);
    name->setFocus(Qt::OtherFocusReason);
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    QTest::mouseClick(name, Qt::LeftButton);
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    EXPECT_TRUE(name->hasFocus());
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "a tap on the dialog's field";
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("softKeyboard")), nullptr);

    dialog.close();
    QApplication::setActiveWindow(&window);
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(screen->y(), 0);
}
