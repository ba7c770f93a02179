// The countdown button on virtual time.
#include "Clock.h"
#include "RVCountDownButton.h"

#include <gtest/gtest.h>

TEST(CountDownButton, TitlesEachSecondLeftThenTheFinishTitleAndStopsEarlyOnRequest) {
    VirtualTimeScope time;
    RVCountDownButton button;
    int finishes = 0;
    button.setTitleForSecond([](int seconds) { return QStringLiteral("剩余%1秒").arg(seconds); });
    // Counts the calls as well as giving the text, so the test can tell that each ending asks for
    // the title once.
    button.setFinishTitle([&] {
        ++finishes;
        return QStringLiteral("点击重新获取");
    });
    button.startCountDownWithSecond(60);
    EXPECT_EQ(button.currentTitle(), "剩余60秒");
    // The title changes on the full second, not before: 60 stays up through 0.999 seconds. After
    // 59 seconds it reads 1, and the 60th brings the finish title, with no title for 0.
    Clock::advance(0.999);
    EXPECT_EQ(button.currentTitle(), "剩余60秒");
    Clock::advance(0.001);
    EXPECT_EQ(button.currentTitle(), "剩余59秒");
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
    // Stopping early ends the same way as running out. No later tick may finish it a second time.
    button.stopCountDown();
    EXPECT_EQ(button.currentTitle(), "点击重新获取");
    EXPECT_EQ(finishes, 2);
    Clock::advance(60);
    EXPECT_EQ(finishes, 2);
    button.stopCountDown(); // not counting: nothing happens
    EXPECT_EQ(finishes, 2);
}
