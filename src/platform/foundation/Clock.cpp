#include "Clock.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <map>
#include <mutex>

namespace {

struct Task {
    qint64 dueMs = 0;
    quint64 seq = 0;
    std::function<void()> fn;
    const QObject* owner = nullptr;
    QPointer<const QObject> ownerGuard;
    QTimer* timer = nullptr; // real mode only
};

struct ClockState {
    std::recursive_mutex mutex; // guards everything below
    bool virtualMode = false;
    quint64 epoch = 1;
    qint64 virtualNowMs = 0;
    quint64 nextId = 1;
    std::map<quint64, Task> tasks;
};

ClockState& state() {
    static ClockState s;
    return s;
}

QObject* mainContext() {
    return QCoreApplication::instance();
}

void runTask(quint64 id) {
    auto& s = state();
    std::function<void()> fn;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.tasks.find(id);
        if (it == s.tasks.end()) {
            return;
        }
        const bool ownerGone = it->second.owner && !it->second.ownerGuard;
        fn = std::move(it->second.fn);
        if (it->second.timer) {
            it->second.timer->deleteLater();
        }
        s.tasks.erase(it);
        if (ownerGone) {
            return;
        }
    }
    if (fn) {
        fn();
    }
}

void startRealTimer(quint64 id, qint64 delayMs) {
    // Timers must be created on the main thread; hop there first when needed.
    auto create = [id, delayMs] {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        auto it = s.tasks.find(id);
        if (it == s.tasks.end() || s.virtualMode) {
            return;
        }
        auto* timer = new QTimer(mainContext());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, mainContext(), [id] { runTask(id); });
        it->second.timer = timer;
        timer->start(int(std::max<qint64>(0, delayMs)));
    };
    if (QThread::currentThread() == mainContext()->thread()) {
        create();
    } else {
        QMetaObject::invokeMethod(mainContext(), create, Qt::QueuedConnection);
    }
}

// Cancelling may happen on any thread, the timer lives on the main one: only there can it be
// stopped, and elsewhere its deletion stops it (a timeout in between finds its task gone).
void dropTimer(QTimer* timer) {
    if (!timer) {
        return;
    }
    if (timer->thread() == QThread::currentThread()) {
        timer->stop();
    }
    timer->deleteLater();
}

} // namespace

qint64 Clock::nowMs() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.virtualMode ? s.virtualNowMs : QDateTime::currentMSecsSinceEpoch();
}

double Clock::nowSeconds() {
    return double(nowMs()) / 1000.0;
}

QDateTime Clock::now() {
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

Clock::TaskId Clock::schedule(double seconds, std::function<void()> fn, const QObject* owner) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const qint64 delayMs = qint64(std::max(0.0, seconds) * 1000.0 + 0.5);
    const quint64 id = s.nextId++;
    Task task;
    task.dueMs = (s.virtualMode ? s.virtualNowMs : QDateTime::currentMSecsSinceEpoch()) + delayMs;
    task.seq = id;
    task.fn = std::move(fn);
    task.owner = owner;
    task.ownerGuard = owner;
    s.tasks.emplace(id, std::move(task));
    if (!s.virtualMode && mainContext()) {
        startRealTimer(id, delayMs);
    }
    return id;
}

void Clock::cancel(TaskId id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.tasks.find(id);
    if (it == s.tasks.end()) {
        return;
    }
    dropTimer(it->second.timer);
    s.tasks.erase(it);
}

void Clock::cancelAll(const QObject* owner) {
    if (!owner) {
        return;
    }
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto it = s.tasks.begin(); it != s.tasks.end();) {
        if (it->second.owner == owner) {
            dropTimer(it->second.timer);
            it = s.tasks.erase(it);
        } else {
            ++it;
        }
    }
}

int Clock::pendingCount() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return int(s.tasks.size());
}

void Clock::setVirtual(bool on, qint64 startMs) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.virtualMode == on) {
        if (on) {
            s.virtualNowMs = startMs;
        }
        return;
    }
    // Tasks never cross between the two time bases.
    for (auto& [id, task] : s.tasks) {
        dropTimer(task.timer);
    }
    s.tasks.clear();
    ++s.epoch;
    s.virtualMode = on;
    s.virtualNowMs = startMs;
}

quint64 Clock::epoch() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.epoch;
}

bool Clock::isVirtual() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.virtualMode;
}

void Clock::advance(double seconds) {
    auto& s = state();
    qint64 target = 0;
    {
        std::lock_guard lock(s.mutex);
        if (!s.virtualMode) {
            return;
        }
        target = s.virtualNowMs + qint64(std::max(0.0, seconds) * 1000.0 + 0.5);
    }
    for (;;) {
        quint64 nextId = 0;
        {
            std::lock_guard lock(s.mutex);
            qint64 bestDue = target + 1;
            quint64 bestSeq = 0;
            for (const auto& [id, task] : s.tasks) {
                if (task.dueMs < bestDue || (task.dueMs == bestDue && task.seq < bestSeq)) {
                    bestDue = task.dueMs;
                    bestSeq = task.seq;
                    nextId = id;
                }
            }
            if (!nextId) {
                s.virtualNowMs = target;
                return;
            }
            s.virtualNowMs = std::max(s.virtualNowMs, bestDue);
        }
        runTask(nextId);
        // Work that the task queued for the main loop belongs to the same instant.
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents();
        }
    }
}
