/*
 * Checks when and where a posted notification reaches its observers: at once when the post comes
 * from the observer's own thread, through that thread's event queue when it comes from another,
 * and not at all once the observer is deleted or removed. The QObject passed to addObserver
 * decides both the thread of delivery and how long the registration lasts. Every test builds its
 * own center, so registrations don't carry over between them.
 */
#include "NotificationCenter.h"
#include "Dispatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testing_support::processEvents;
using testing_support::waitFor;

namespace {
const QString kName = QStringLiteral("TestDidSomethingNoti");
}

TEST(NotificationCenter, PostFromAWorkerThreadReachesTheObserverOnItsThread) {
    NotificationCenter center;
    QObject observer;
    std::atomic<bool> onMain = false;
    QVariantMap received;
    QVariant object;
    center.addObserver(kName, &observer, [&](const Notification& n) {
        onMain = dispatch::isMainThread();
        received = n.userInfo;
        object = n.object;
    });
    std::thread worker([&] { center.post(kName, 42, {{"key", "value"}}); });
    worker.join();
    // The join only ends the post; the callback runs later on this thread, so received and object
    // are written and read here without a lock.
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(received.value("key").toString(), "value");
    EXPECT_EQ(object.toInt(), 42);
}

TEST(NotificationCenter, PostOnTheObserversThreadIsDeliveredAtOnce) {
    NotificationCenter center;
    QObject observer;
    int calls = 0;
    center.addObserver(kName, &observer, [&](const Notification&) { ++calls; });
    center.post(kName);
    EXPECT_EQ(calls, 1);
    // A post under another name leaves the count at 1, so delivery goes by name and not to every
    // observer of the center.
    center.post(QStringLiteral("OtherNoti"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverDeletedBeforeThePostIsNeverCalled) {
    NotificationCenter center;
    int calls = 0;
    auto* observer = new QObject;
    center.addObserver(kName, observer, [&](const Notification&) { ++calls; });
    delete observer;
    center.post(kName);
    EXPECT_EQ(calls, 0);
    // Deleting the observer drops the registration itself and doesn't merely skip the call, so the
    // count falls to 0.
    EXPECT_EQ(center.observerCount(kName), 0);
}

TEST(NotificationCenter, ObserverDeletedWhileAWorkerPostIsQueuedIsNotCalled) {
    NotificationCenter center;
    std::atomic<int> calls = 0;
    auto* observer = new QObject;
    center.addObserver(kName, observer, [&](const Notification&) { ++calls; });
    std::thread worker([&] { center.post(kName); });
    worker.join();
    delete observer; // the queued delivery is still in the event queue
    processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, RemovingByContextAndNameLeavesTheOthers) {
    NotificationCenter center;
    QObject observer;
    QStringList seen;
    center.addObserver(kName, &observer, [&](const Notification& n) { seen << n.name; });
    center.addObserver(QStringLiteral("Second"), &observer, [&](const Notification& n) { seen << n.name; });
    center.removeObserver(&observer, kName);
    center.post(kName);
    center.post(QStringLiteral("Second"));
    EXPECT_EQ(seen, QStringList({"Second"}));
    center.removeObserver(&observer);
    center.post(QStringLiteral("Second"));
    EXPECT_EQ(seen.size(), 1);
}
