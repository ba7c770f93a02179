/*
 * Checks how a workshop runs picture jobs on other threads and hands results back through
 * callbacks. Each call to run names a source, a key, the work and a callback; the return value
 * says whether the job was accepted. A gate holds the work in progress, so the tests can look at
 * what overlaps before letting it finish. Counters touched by workers are atomic, while the
 * callbacks' plain variables rely on delivery on the test's own thread.
 */
#include "PictureWorkshop.h"
#include "TestSupport.h"
#include "WorkerGate.h"

#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(PictureWorkshop, WorkRunsOffTheCallersThreadOneJobPerSourceAtATime) {
    PictureWorkshop workshop(16);
    WorkerGate gate;
    std::atomic<int> runningOnA{0};
    std::atomic<int> mostOnA{0};
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> onCallersThread{false};
    QThread* const caller = QThread::currentThread();
    QStringList answers;
    // The work may run after this call has returned, so sourceA and result are copied into it; the
    // counters stay references to the test's locals.
    const auto job = [&](bool sourceA, const QByteArray& result) {
        return [&, sourceA, result] {
            onCallersThread = onCallersThread || QThread::currentThread() == caller;
            const int now = ++running;
            most = std::max(most.load(), now);
            if (sourceA) {
                mostOnA = std::max(mostOnA.load(), ++runningOnA);
            }
            gate.pass();
            if (sourceA) {
                --runningOnA;
            }
            --running;
            return result;
        };
    };
    // The source is the same but the keys differ, so these three queue behind each other instead
    // of merging.
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "a" + QByteArray::number(i);
        ASSERT_TRUE(workshop.run(
            QStringLiteral("a.jpg"), QString::fromLatin1(name), job(true, name),
            [&answers](const PictureWorkshop::Made& made) { answers << QString::fromLatin1(made.bytes); }));
    }
    ASSERT_TRUE(workshop.run(
        QStringLiteral("b.jpg"), QStringLiteral("b"), job(false, "b"),
        [&answers](const PictureWorkshop::Made& made) { answers << QString::fromLatin1(made.bytes); }));
    // One of a.jpg's jobs and b.jpg's run together; the caller's loop is free meanwhile.
    ASSERT_TRUE(waitFor([&] { return running.load() == 2; }));
    // Both running jobs still wait at the gate, so handling events here must deliver nothing.
    processEvents();
    EXPECT_TRUE(answers.isEmpty());
    gate.open();
    ASSERT_TRUE(waitFor([&] { return answers.size() == 4; }));
    EXPECT_FALSE(onCallersThread.load());
    EXPECT_EQ(mostOnA.load(), 1);
    EXPECT_EQ(most.load(), 2);
    // a.jpg's jobs in the order asked.
    answers.removeAll(QStringLiteral("b"));
    // Where b lands among the answers depends on timing, hence its removal before comparing.
    EXPECT_EQ(answers, (QStringList{QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")}));
}

TEST(PictureWorkshop, EqualJobsShareOneRunAndTheQueueHasABound) {
    PictureWorkshop workshop(2);
    WorkerGate gate;
    std::atomic<int> runs{0};
    const auto work = [&] {
        ++runs;
        gate.pass();
        return QByteArray("made");
    };
    int answered = 0;
    const auto done = [&answered](const PictureWorkshop::Made& made) {
        answered += made.bytes == "made" ? 1 : 0;
    };
    ASSERT_TRUE(workshop.run(QStringLiteral("s"), QStringLiteral("same"), work, done));
    ASSERT_TRUE(workshop.run(QStringLiteral("s"), QStringLiteral("same"), work, done));
    ASSERT_TRUE(workshop.run(QStringLiteral("t"), QStringLiteral("other"), work, done));
    // The two "same" requests take one place and "other" the second, which fills the bound of 2.
    EXPECT_FALSE(workshop.run(QStringLiteral("u"), QStringLiteral("third"), work, done));
    gate.open();
    ASSERT_TRUE(waitFor([&] { return answered == 3; }));
    EXPECT_EQ(runs.load(), 2);
    // Finished jobs give their places back, so the key refused above is now accepted.
    EXPECT_EQ(workshop.jobCount(), 0);
    EXPECT_TRUE(workshop.run(QStringLiteral("u"), QStringLiteral("third"), work, done));
    ASSERT_TRUE(waitFor([&] { return answered == 4; }));
}
