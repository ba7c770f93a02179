#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace dispatch {

[[nodiscard]] bool isMainThread();

// Queues fn on the main thread, never running it inside this call. With a context, fn is
// dropped when the context is destroyed before the main loop reaches it.
void mainAsync(std::function<void()> fn, const QObject* context = nullptr);

// Start-up. While the client's first frame is being made, work handed to the main thread with
// afterFirstFrame waits for that frame, so answers the frame does not show cannot delay it. Only
// the client's entry holds the gate; elsewhere (tests, tools) afterFirstFrame is mainAsync.
void holdUntilFirstFrame();
// Queues what waited on the main thread, oldest first, and lets later work through at once.
void openFirstFrameGate();
[[nodiscard]] bool isFirstFrameGateHeld();
// Like mainAsync, but waits for the first frame while the gate is held. Work handed over this
// way keeps its order among itself.
void afterFirstFrame(std::function<void()> fn, const QObject* context = nullptr);

// Runs fn at once when called on the main thread, else queues it there (for work that may be
// reported from any thread but must touch main-thread state).
void onMain(std::function<void()> fn);

// Perform-after-delay on the main thread, through the Clock (so tests control time).
quint64 mainAfter(double seconds, std::function<void()> fn, const QObject* owner = nullptr);
void cancel(quint64 taskId);
void cancelAll(const QObject* owner);

// Runs fn on the global thread pool.
void globalAsync(std::function<void()> fn);

// One worker thread running its items first in, first out.
class SerialQueue {
public:
    explicit SerialQueue(QString label = {});
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> fn);
    // Runs fn on the queue and waits for it; runs it at once when called from the queue itself.
    void sync(const std::function<void()>& fn);
    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] const QString& label() const { return m_label; }

private:
    void run();
    bool enqueue(std::function<void()> fn);

    QString m_label;
    std::mutex m_mutex; // guards m_items and m_stopping
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_items;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace dispatch
