// An answer's time ends on the thread of the answer's owner, once, and never after it was stopped.
#include "AnswerClock.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using testing_support::processEvents;
using testing_support::waitFor;

namespace {

// An owner on a thread of its own, as the request layer's session is.
struct OwnerThread {
    OwnerThread() {
        thread.start();
        owner.moveToThread(&thread);
    }
    ~OwnerThread() {
        thread.quit();
        thread.wait();
    }
    // Runs fn on the owner's thread and waits for it.
    void run(const std::function<void()>& fn) {
        QMetaObject::invokeMethod(&owner, fn, Qt::BlockingQueuedConnection);
    }
    QThread thread;
    QObject owner;
};

} // namespace

TEST(AnswerClock, EndsOnceOnItsOwnersThreadUnlessStoppedFirst) {
    VirtualTimeScope time;
    OwnerThread owner;
    std::unique_ptr<AnswerClock> clock;
    std::atomic<int> ends{0};
    std::atomic<QThread*> endedOn{nullptr};
    owner.run([&] {
        clock = std::make_unique<AnswerClock>(&owner.owner);
        clock->start(10.0, [&] {
            endedOn = QThread::currentThread();
            ++ends;
        });
        clock->start(1.0, [&] { ends += 100; }); // an answer's time starts once
    });
    Clock::advance(9.9);
    processEvents();
    EXPECT_EQ(ends, 0);
    Clock::advance(0.2);
    ASSERT_TRUE(waitFor([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endedOn, &owner.thread);
    EXPECT_EQ(Clock::pendingCount(), 0);

    // Stopped before its end: nothing runs, nothing waits.
    std::atomic<bool> stoppedEnded{false};
    owner.run([&] {
        clock = std::make_unique<AnswerClock>(&owner.owner);
        clock->start(5.0, [&] { stoppedEnded = true; });
    });
    EXPECT_EQ(Clock::pendingCount(), 1);
    owner.run([&] { clock.reset(); });
    EXPECT_EQ(Clock::pendingCount(), 0);
    Clock::advance(10.0);
    processEvents();
    EXPECT_FALSE(stoppedEnded);
}
