#pragma once

#include <QString>

#include <functional>

class QObject;
class QThread;

// A thread of its own for one long-lived object (the link, the file transfer). start() moves the
// object there and runs the thread. join() runs `stop` on that thread, so the object can delete
// what it made there, hands the object back to no thread, and joins; it runs by itself at exit,
// from a post routine, while the application object still exists.
class ObjectThread {
public:
    ObjectThread() = default;
    ~ObjectThread();
    ObjectThread(const ObjectThread&) = delete;
    ObjectThread& operator=(const ObjectThread&) = delete;

    void start(QObject* object, const QString& name, std::function<void()> stop);
    // Later calls, and the one at exit after a call, do nothing. Not from the object's thread.
    void join();
    [[nodiscard]] bool isRunning() const;

private:
    static void joinAllAtExit();

    QObject* m_object = nullptr;
    QThread* m_thread = nullptr;
    std::function<void()> m_stop;
};
