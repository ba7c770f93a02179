#include "Dispatch.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <vector>

namespace dispatch {

bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void mainAsync(std::function<void()> fn, const QObject* context) {
    auto* app = QCoreApplication::instance();
    if (!app || !fn) {
        return;
    }
    if (context) {
        QPointer<const QObject> guard(context);
        QMetaObject::invokeMethod(
            app,
            [guard, fn = std::move(fn)] {
                if (guard) {
                    fn();
                }
            },
            Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

namespace {

struct FirstFrameGate {
    std::mutex mutex; // guards both below
    bool held = false;
    std::vector<std::function<void()>> waiting;
};

FirstFrameGate& firstFrameGate() {
    static FirstFrameGate gate;
    return gate;
}

} // namespace

void holdUntilFirstFrame() {
    auto& gate = firstFrameGate();
    std::lock_guard lock(gate.mutex);
    gate.held = true;
}

void openFirstFrameGate() {
    auto& gate = firstFrameGate();
    // Queued under the lock, so work handed over meanwhile on another thread comes after it.
    std::lock_guard lock(gate.mutex);
    gate.held = false;
    for (auto& fn : gate.waiting) {
        mainAsync(std::move(fn));
    }
    gate.waiting.clear();
}

bool isFirstFrameGateHeld() {
    auto& gate = firstFrameGate();
    std::lock_guard lock(gate.mutex);
    return gate.held;
}

void afterFirstFrame(std::function<void()> fn, const QObject* context) {
    if (!fn) {
        return;
    }
    auto& gate = firstFrameGate();
    std::unique_lock lock(gate.mutex);
    if (!gate.held) {
        lock.unlock();
        mainAsync(std::move(fn), context);
        return;
    }
    if (context) {
        QPointer<const QObject> guard(context);
        fn = [guard, fn = std::move(fn)] {
            if (guard) {
                fn();
            }
        };
    }
    gate.waiting.push_back(std::move(fn));
}

void onMain(std::function<void()> fn) {
    if (isMainThread()) {
        fn();
    } else {
        mainAsync(std::move(fn));
    }
}

quint64 mainAfter(double seconds, std::function<void()> fn, const QObject* owner) {
    return Clock::schedule(seconds, std::move(fn), owner);
}

void cancel(quint64 taskId) {
    Clock::cancel(taskId);
}

void cancelAll(const QObject* owner) {
    Clock::cancelAll(owner);
}

void globalAsync(std::function<void()> fn) {
    QThreadPool::globalInstance()->start(std::move(fn));
}

SerialQueue::SerialQueue(QString label) : m_label(std::move(label)), m_thread([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SerialQueue::async(std::function<void()> fn) {
    enqueue(std::move(fn));
}

bool SerialQueue::enqueue(std::function<void()> fn) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return false;
        }
        m_items.push_back(std::move(fn));
    }
    m_wake.notify_one();
    return true;
}

void SerialQueue::sync(const std::function<void()>& fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    const bool queued = enqueue([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_one();
    });
    if (!queued) {
        return; // the queue is shutting down; nothing runs on it any more
    }
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> item;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty()) {
                return; // stopping, and everything queued before has run
            }
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        if (item) {
            item();
        }
    }
}

} // namespace dispatch
