#include "Clock.h"
#include "Dispatch.h"
#include "TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testing_support::processEvents;
using testing_support::waitFor;

TEST(Clock, DelayedCallsFireInTimeOrderOnVirtualTime) {
    VirtualTimeScope time;
    QStringList fired;
    dispatch::mainAfter(2.0, [&] { fired << "b"; });
    dispatch::mainAfter(0.5, [&] { fired << "a"; });
    dispatch::mainAfter(2.0, [&] { fired << "c"; }); // same instant: scheduling order
    dispatch::mainAfter(60.0, [&] { fired << "late"; });

    Clock::advance(1.0);
    EXPECT_EQ(fired, QStringList({"a"}));
    Clock::advance(1.0);
    EXPECT_EQ(fired, QStringList({"a", "b", "c"}));
    EXPECT_EQ(Clock::nowMs(), 1'700'000'002'000);
    Clock::advance(58.0);
    EXPECT_EQ(fired.last(), "late");
}

TEST(Clock, TaskScheduledByATaskRunsWithinTheSameAdvance) {
    VirtualTimeScope time;
    qint64 innerRanAt = 0;
    dispatch::mainAfter(1.0, [&] { dispatch::mainAfter(1.0, [&] { innerRanAt = Clock::nowMs(); }); });
    Clock::advance(5.0);
    EXPECT_EQ(innerRanAt, 1'700'000'002'000);
    EXPECT_EQ(Clock::nowMs(), 1'700'000'005'000);
}

TEST(Clock, CancelAllRemovesExactlyThatOwnersCalls) {
    VirtualTimeScope time;
    QObject a;
    QObject b;
    QStringList fired;
    dispatch::mainAfter(
        1.0, [&] { fired << "a1"; }, &a);
    dispatch::mainAfter(
        1.0, [&] { fired << "b1"; }, &b);
    dispatch::mainAfter(
        2.0, [&] { fired << "a2"; }, &a);
    dispatch::mainAfter(2.0, [&] { fired << "none"; });
    const auto single = dispatch::mainAfter(
        3.0, [&] { fired << "cancelled"; }, &b);

    dispatch::cancelAll(&a);
    dispatch::cancel(single);
    Clock::advance(10.0);
    EXPECT_EQ(fired, QStringList({"b1", "none"}));
}

TEST(Clock, OwnerDestroyedBeforeTheDelayDropsItsCall) {
    VirtualTimeScope time;
    bool fired = false;
    auto* owner = new QObject;
    dispatch::mainAfter(
        1.0, [&] { fired = true; }, owner);
    delete owner;
    Clock::advance(2.0);
    EXPECT_FALSE(fired);
    EXPECT_EQ(Clock::pendingCount(), 0);
}

TEST(Clock, RealModeRunsOnTheMainLoop) {
    std::atomic<bool> fired = false;
    const auto start = Clock::nowMs();
    dispatch::mainAfter(0.05, [&] { fired = true; });
    EXPECT_FALSE(fired);
    ASSERT_TRUE(waitFor([&] { return fired.load(); }));
    EXPECT_GE(Clock::nowMs() - start, 45);
}

TEST(Dispatch, MainAsyncNeverRunsInsideTheCallAndComesBackToTheMainThread) {
    bool ranInside = true;
    bool done = false;
    dispatch::mainAsync([&] { done = true; });
    ranInside = done;
    EXPECT_FALSE(ranInside);

    std::atomic<bool> onMain = false;
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        dispatch::mainAsync([&] {
            onMain = dispatch::isMainThread();
            finished = true;
        });
    });
    worker.join();
    ASSERT_TRUE(waitFor([&] { return finished.load(); }));
    EXPECT_TRUE(onMain);
}

TEST(Dispatch, MainAsyncWithADestroyedContextIsDropped) {
    bool fired = false;
    auto* context = new QObject;
    dispatch::mainAsync([&] { fired = true; }, context);
    delete context;
    processEvents();
    EXPECT_FALSE(fired);
}

TEST(Dispatch, SerialQueueRunsItemsInOrderOnOneThread) {
    dispatch::SerialQueue queue(QStringLiteral("test"));
    std::vector<int> order;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
    }
    bool inside = false;
    queue.sync([&] {
        inside = queue.isCurrent();
        queue.sync([] {}); // re-entrant sync must not deadlock
    });
    EXPECT_TRUE(inside);
    ASSERT_EQ(order.size(), 200u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(Dispatch, GlobalAsyncRunsOffTheMainThread) {
    std::atomic<bool> offMain = false;
    std::atomic<bool> done = false;
    dispatch::globalAsync([&] {
        offMain = !dispatch::isMainThread();
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_TRUE(offMain);
}

TEST(Dispatch, OnMainRunsAtOnceOnTheMainThreadAndQueuesFromOthers) {
    bool ranInline = false;
    dispatch::onMain([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    std::atomic<bool> ranInsideWorker = false;
    std::atomic<bool> onMain = false;
    std::thread worker([&] {
        dispatch::onMain([&] { onMain = dispatch::isMainThread(); });
        ranInsideWorker = onMain.load();
    });
    worker.join();
    EXPECT_FALSE(ranInsideWorker);
    ASSERT_TRUE(waitFor([&] { return onMain.load(); }));
}

// The start-up gate: work handed over with afterFirstFrame while it is held waits, in order,
// and a destroyed context still drops its work; open, it is mainAsync.
TEST(Dispatch, AfterFirstFrameWaitsWhileTheGateIsHeldAndKeepsItsOrder) {
    QStringList ran;
    {
        QObject gone;
        dispatch::holdUntilFirstFrame();
        dispatch::afterFirstFrame([&] { ran << "main"; });
        std::thread([&] { dispatch::afterFirstFrame([&] { ran << "worker"; }); }).join();
        dispatch::afterFirstFrame([&] { ran << "dropped"; }, &gone);
    }
    dispatch::afterFirstFrame([&] { ran << "last"; });
    processEvents();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(dispatch::isFirstFrameGateHeld());

    dispatch::openFirstFrameGate();
    EXPECT_TRUE(ran.isEmpty()) << "never inside the call that opens";
    dispatch::afterFirstFrame([&] { ran << "after opening"; });
    ASSERT_TRUE(waitFor([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, QStringList({"main", "worker", "last", "after opening"}));
    EXPECT_FALSE(dispatch::isFirstFrameGateHeld());
}
