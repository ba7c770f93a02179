/*
 * Runs an object on a thread of its own and takes that thread down in a fixed order: the stop
 * function, detaching the object, then quitting and deleting the thread. Started instances are
 * listed under a mutex so that a Qt post routine can join them at exit.
 */
#include "ObjectThread.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_startedMutex;            // guards g_started and g_exitRoutineAdded
std::vector<ObjectThread*> g_started; // joined at exit, the last started first
bool g_exitRoutineAdded = false;

void forget(ObjectThread* thread) {
    std::lock_guard lock(g_startedMutex);
    g_started.erase(std::remove(g_started.begin(), g_started.end(), thread), g_started.end());
}

} // namespace

ObjectThread::~ObjectThread() {
    join();
}

void ObjectThread::start(QObject* object, const QString& name, std::function<void()> stop) {
    m_object = object;
    m_stop = std::move(stop);
    m_thread = new QThread();
    m_thread->setObjectName(name);
    // Qt refuses to move an object that has a parent.
    object->moveToThread(m_thread);
    m_thread->start();
    std::lock_guard lock(g_startedMutex);
    g_started.push_back(this);
    if (!g_exitRoutineAdded) {
        g_exitRoutineAdded = true;
        qAddPostRoutine(&ObjectThread::joinAllAtExit);
    }
}

void ObjectThread::join() {
    forget(this);
    if (!isRunning()) {
        return;
    }
    // Blocks until the object's event loop has run the lambda; called from that same thread, it
    // would wait for itself.
    QMetaObject::invokeMethod(
        m_object,
        [this] {
            if (m_stop) {
                m_stop();
            }
            // An object can be moved away only from the thread it lives in, so this has to happen
            // here.
            m_object->moveToThread(nullptr);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool ObjectThread::isRunning() const {
    return m_thread && m_thread->isRunning();
}

void ObjectThread::joinAllAtExit() {
    std::vector<ObjectThread*> started;
    {
        std::lock_guard lock(g_startedMutex);
        // Emptied before joining, because each join calls forget, which takes the same mutex.
        started.swap(g_started);
        g_exitRoutineAdded = false; // Qt drops its post routines once it has run them
    }
    std::for_each(started.rbegin(), started.rend(), [](ObjectThread* thread) { thread->join(); });
}
