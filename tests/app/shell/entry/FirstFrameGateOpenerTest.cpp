/*
 * Work that should wait for the first frame is held behind a process-wide gate, and an opener tied
 * to a window releases it. The gate opens when the window paints, when a time limit passes without
 * a paint, or when the opener is destroyed, so held work cannot wait forever.
 */
#include "FirstFrameGateOpener.h"

#include "Clock.h"
#include "Dispatch.h"
#include "TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Work handed over while the gate is held, and whether it has run.
struct Waiting {
    Waiting() {
        dispatch::holdUntilFirstFrame();
        dispatch::afterFirstFrame([this] { ran = true; });
    }
    bool ran = false;
};

} // namespace

TEST(FirstFrameGate, OpensOnceTheWindowHasPaintedItsFirstFrame) {
    Waiting waiting;
    QWidget window;
    window.resize(120, 80);
    FirstFrameGateOpener opener(&window);
    processEvents();
    EXPECT_FALSE(waiting.ran) << "nothing painted yet";

    window.show();
    ASSERT_TRUE(waitFor([&] { return waiting.ran; }));
    EXPECT_FALSE(dispatch::isFirstFrameGateHeld());
}

TEST(FirstFrameGate, AWindowNeverDrawnStillOpensItAfterAFewSeconds) {
    VirtualTimeScope time;
    Waiting waiting;
    QWidget hidden;
    FirstFrameGateOpener opener(&hidden);
    // Half a second short of the limit the gate is still shut; the next half second reaches it
    // exactly.
    Clock::advance(FirstFrameGateOpener::kLatestOpenSeconds - 0.5);
    processEvents();
    EXPECT_FALSE(waiting.ran);
    Clock::advance(0.5);
    ASSERT_TRUE(waitFor([&] { return waiting.ran; }));
}

TEST(FirstFrameGate, AnOpenerThatGoesLeavesTheGateOpen) {
    Waiting waiting;
    {
        QWidget window;
        FirstFrameGateOpener opener(&window);
    }
    // The gate is open as soon as the opener is gone, while the work itself may run a little
    // later.
    EXPECT_FALSE(dispatch::isFirstFrameGateHeld());
    ASSERT_TRUE(waitFor([&] { return waiting.ran; }));
}
