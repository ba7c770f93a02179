/*
 * Checks that an input bar handed to a KeyboardTracker moves with the soft keyboard, stopping on
 * its top edge when up and at the resting inset when down, and that without a tracker the whole
 * screen is lifted instead. Focus on the field starts the movement, the clock plays it out, and
 * the tracker's handler records frame and direction in a list that the test reads.
 */
#include "KeyboardTracker.h"
#include "Clock.h"
#include "KeyboardManager.h"
#include "SoftKeyboard.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// A chat-like screen: an input bar resting 34 points above the bottom (the home indicator).
class KeyboardTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardManager::shared();
        window.setFixedSize(375, 812);
        screen = new QWidget(&window);
        screen->setGeometry(window.rect());
        bar = new QWidget(screen);
        bar->setGeometry(0, 812 - 34 - 53, 375, 53);
        field = new QLineEdit(bar);
        field->setGeometry(10, 8, 300, 37);
        tracker = new KeyboardTracker(screen);
        tracker->setTrackedBar(bar);
        tracker->setRestingBottomInset(34);
        tracker->setHandler([this](const QRect& frame, bool opening, bool closing) {
            calls.append({frame, opening, closing});
        });
        window.show();
        QApplication::setActiveWindow(&window);
        // Activation focuses the only field; each test starts with the keyboard down.
        field->clearFocus();
        Clock::advance(1.0);
        calls.clear();
    }
    // Closes the keyboard while the recorded list still exists: calls is declared after window and
    // so destroyed before it, and the handler writes into it.
    void TearDown() override {
        field->clearFocus();
        Clock::advance(1.0);
    }
    // QRect::bottom() is the last row inside, so 1 is added: at rest 725 + 53 = 778, which is 812
    // - 34.
    [[nodiscard]] int barBottom() const { return bar->geometry().bottom() + 1; }

    struct Call {
        QRect frame;
        bool opening;
        bool closing;
    };
    VirtualTimeScope time;
    QWidget window;
    QWidget* screen = nullptr;
    QWidget* bar = nullptr;
    QLineEdit* field = nullptr;
    KeyboardTracker* tracker = nullptr;
    QList<Call> calls;
};

TEST_F(KeyboardTrackerTest, TheInputBarRidesOnTopOfTheKeyboardAndComesBackDown) {
    const int keyboardTop = 812 - SoftKeyboard::kDefaultHeight;
    field->setFocus();
    Clock::advance(SoftKeyboard::kDuration / 2);
    EXPECT_LT(barBottom(), 812 - 34) << "the bar slides with the keyboard";
    EXPECT_GT(barBottom(), keyboardTop);
    Clock::advance(SoftKeyboard::kDuration);
    EXPECT_EQ(barBottom(), keyboardTop);
    EXPECT_EQ(screen->y(), 0) << "the keyboard manager leaves a tracking screen in place";
    // The whole slide makes one call, with the keyboard's final frame, not one call per step.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].opening);
    EXPECT_FALSE(calls[0].closing);
    EXPECT_EQ(calls[0].frame, QRect(0, keyboardTop, 375, SoftKeyboard::kDefaultHeight));
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-keyboard-tracking"));

    SoftKeyboard::shared().setHeight(335);
    Clock::advance(1.0);
    EXPECT_EQ(barBottom(), 812 - 335) << "a taller keyboard pushes the bar up";
    SoftKeyboard::shared().setHeight(SoftKeyboard::kDefaultHeight);
    Clock::advance(1.0);

    field->clearFocus();
    Clock::advance(1.0);
    EXPECT_EQ(barBottom(), 812 - 34);
    EXPECT_TRUE(calls.last().closing);
    EXPECT_FALSE(calls.last().opening);
    EXPECT_TRUE(tracker->keyboardFrame().isEmpty());
}

TEST_F(KeyboardTrackerTest, WithoutATrackerTheScreenIsLiftedInstead) {
    delete tracker;
    const int restingTop = bar->y();
    field->setFocus();
    Clock::advance(1.0);
    // bar->y() is relative to the screen, so lifting the screen leaves it unchanged; only the
    // screen's own y turns negative.
    EXPECT_EQ(bar->y(), restingTop);
    EXPECT_LT(screen->y(), 0) << "the keyboard manager lifts the screen";
}

} // namespace
