// The countdown button on virtual time.
#include "Clock.h"
#include "RVCountDownButton.h"
#include "TestSupport.h"

#include <QAccessible>

#include <gtest/gtest.h>

TEST(CountDownButton, TitlesEachSecondLeftThenTheFinishTitleAndStopsEarlyOnRequest) {
    // Set up before the countdown starts, so that its seconds pass through Clock::advance and the
    // test does not wait.
    VirtualTimeScope time;
    RVCountDownButton button;
    int finishes = 0;
    button.setTitleForSecond([](int seconds) { return QStringLiteral("剩余%1秒").arg(seconds); });
    button.setFinishTitle([&] {
        ++finishes;
        return QStringLiteral("点击重新获取");
    });
    button.startCountDownWithSecond(60);
    EXPECT_EQ(button.currentTitle(), "剩余60秒");
    Clock::advance(0.999);
    EXPECT_EQ(button.currentTitle(), "剩余60秒");
    // 0.999 + 0.001 completes the first second; the title changes on the whole second, not before
    // it.
    Clock::advance(0.001);
    EXPECT_EQ(button.currentTitle(), "剩余59秒");
    // 59 of the 60 seconds are now gone, so the last title before the finish shows.
    Clock::advance(58);
    EXPECT_EQ(button.currentTitle(), "剩余1秒");
    EXPECT_TRUE(button.isCounting());
    Clock::advance(1);
    EXPECT_EQ(button.currentTitle(), "点击重新获取");
    EXPECT_FALSE(button.isCounting());
    EXPECT_EQ(finishes, 1);

    button.startCountDownWithSecond(60); // a new request starts it again
    Clock::advance(10);
    EXPECT_EQ(button.secondsLeft(), 50);
    // Stopping with 50 seconds left takes the finish path too: the finish block runs and supplies
    // the title.
    button.stopCountDown();
    EXPECT_EQ(button.currentTitle(), "点击重新获取");
    EXPECT_EQ(finishes, 2);
    // Goes past the moment, 50 seconds on, when the stopped countdown would have ended. A tick
    // left running would raise the count to 3.
    Clock::advance(60);
    EXPECT_EQ(finishes, 2);
    button.stopCountDown(); // not counting: nothing happens
    EXPECT_EQ(finishes, 2);
}

TEST(CountDownButton, ReadsItsSecondsLeftToAScreenReaderAndReachesZeroOnVirtualTime) {
    VirtualTimeScope time;
    RVCountDownButton button;
    button.resize(110, 32);
    button.setTitleForSecond([](int seconds) { return QStringLiteral("%1s后重新获取").arg(seconds); });
    button.setFinishTitle([] { return QStringLiteral("获取验证码"); });
    button.show();
    button.startCountDownWithSecond(60);
    Clock::advance(3);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), "57s后重新获取");
    testing_support::saveScreenshot(&button, QStringLiteral("gallery-17-countdown"));
    // 3 + 57 makes the full 60. The interface fetched earlier now gives the finish title, so the
    // name is read from the button on request.
    Clock::advance(57);
    EXPECT_EQ(button.secondsLeft(), 0);
    EXPECT_EQ(face->text(QAccessible::Name), "获取验证码");
}
