#include "ObjectThread.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

// The object works on its own thread, and the join lets it delete what it made there before the
// thread goes: the link's socket and the transfer's network manager depend on that.
TEST(ObjectThread, StopRunsOnTheObjectsThreadThenTheThreadIsJoinedOnce) {
    QObject worker;
    QThread* workerThread = nullptr;
    QPointer<QObject> madeThere;
    QThread* stoppedOn = nullptr;
    int stops = 0;
    {
        ObjectThread thread;
        thread.start(&worker, QStringLiteral("worker"), [&] {
            stoppedOn = QThread::currentThread();
            ++stops;
            delete madeThere.data();
        });
        ASSERT_TRUE(thread.isRunning());
        workerThread = worker.thread();
        EXPECT_NE(workerThread, QThread::currentThread());
        EXPECT_EQ(workerThread->objectName(), "worker");
        QMetaObject::invokeMethod(
            &worker, [&] { madeThere = new QObject(&worker); }, Qt::BlockingQueuedConnection);
        ASSERT_TRUE(madeThere);

        thread.join();
        EXPECT_FALSE(thread.isRunning());
        EXPECT_EQ(stoppedOn, workerThread);
        EXPECT_FALSE(madeThere);
        EXPECT_EQ(worker.thread(), nullptr) << "handed back to no thread, so any thread may take it";
        thread.join();
    } // the destructor joins too
    EXPECT_EQ(stops, 1);
}
