#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>

// Runs a QObject on a thread of its own and calls into it there.
class WorkerThread {
public:
    WorkerThread() {
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~WorkerThread() {
        m_thread.quit();
        m_thread.wait();
    }
    void runAndWait(const std::function<void()>& fn) {
        QMetaObject::invokeMethod(&m_context, fn, Qt::BlockingQueuedConnection);
    }
    void run(std::function<void()> fn) { QMetaObject::invokeMethod(&m_context, std::move(fn)); }

private:
    QThread m_thread;
    QObject m_context;
};
