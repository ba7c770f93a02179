#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

// The one source of "now" and of delayed work in the system. In real mode it follows the
// wall clock and Qt timers; in virtual mode (tests) time stands still until advance() moves
// it, and due tasks run in time order inside advance(), on the calling (main) thread.
class Clock {
public:
    using TaskId = quint64;

    [[nodiscard]] static qint64 nowMs();
    [[nodiscard]] static double nowSeconds();
    [[nodiscard]] static QDateTime now();

    // Runs fn on the main thread after the delay. A task with an owner is dropped when the
    // owner is destroyed, and cancelAll(owner) removes exactly that owner's tasks.
    static TaskId schedule(double seconds, std::function<void()> fn, const QObject* owner = nullptr);
    static void cancel(TaskId id);
    static void cancelAll(const QObject* owner);
    [[nodiscard]] static int pendingCount();

    static void setVirtual(bool on, qint64 startMs = 1'700'000'000'000);
    [[nodiscard]] static bool isVirtual();
    // Grows each time the time base changes, which drops every pending task: work that keeps
    // its own schedule compares it to know its task is gone.
    [[nodiscard]] static quint64 epoch();
    // Moves virtual time forward, running every task that falls due on the way.
    static void advance(double seconds);
};

// Switches the clock to virtual time for the lifetime of a test.
class VirtualTimeScope {
public:
    explicit VirtualTimeScope(qint64 startMs = 1'700'000'000'000) { Clock::setVirtual(true, startMs); }
    ~VirtualTimeScope() { Clock::setVirtual(false); }
    VirtualTimeScope(const VirtualTimeScope&) = delete;
    VirtualTimeScope& operator=(const VirtualTimeScope&) = delete;
};
