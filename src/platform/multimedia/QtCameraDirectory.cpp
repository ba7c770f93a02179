/*
 * Lists the cameras Qt Multimedia knows, with one mutex held around the reads of that list. The
 * monitor state decides how: it leaves None once, by a first look here or by a start noted on the
 * main thread, and does not change afterwards. Methods ending in Locked expect the caller to hold
 * the mutex.
 */
#include "QtCameraDirectory.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

#include <glib.h>

namespace {

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

CameraInput inputOf(const QCameraDevice& camera, bool isDefault) {
    CameraInput input{camera.id(), CameraFacing::Unspecified, isDefault};
    if (camera.position() == QCameraDevice::BackFace) {
        input.facing = CameraFacing::Back;
    } else if (camera.position() == QCameraDevice::FrontFace) {
        input.facing = CameraFacing::Front;
    }
    return input;
}

// The default camera is the one that says so, else the first, as QMediaDevices::defaultVideoInput
// has it.
std::vector<CameraInput> inputsOf(const QList<QCameraDevice>& cameras) {
    // Index 0 stands unless a camera says it is the default: of three where only the last says so,
    // preferred becomes 2. An empty list runs neither loop and gives an empty result.
    qsizetype preferred = 0;
    for (qsizetype i = 0; i < cameras.size(); ++i) {
        if (cameras[i].isDefault()) {
            preferred = i;
            break;
        }
    }
    std::vector<CameraInput> inputs;
    for (qsizetype i = 0; i < cameras.size(); ++i) {
        inputs.push_back(inputOf(cameras[i], i == preferred));
    }
    return inputs;
}

} // namespace

void QtCameraDirectory::prepare() {
    (void)QMediaDevices::audioInputs();
    // A look under way elsewhere answers for itself: never wait for it here.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    // Refreshes the copy that cameras() hands to other threads while the monitor reports to the
    // main loop. In the other states nothing is read here.
    if (lock.owns_lock() && m_monitor == Monitor::MainLoop) {
        m_lastRead = inputsOf(readLocked());
    }
}

void QtCameraDirectory::look() {
    std::lock_guard lock(m_mutex);
    if (m_monitor == Monitor::None) {
        lookLocked();
    }
}

std::vector<CameraInput> QtCameraDirectory::cameras() {
    std::lock_guard lock(m_mutex);
    if (m_monitor == Monitor::None) {
        lookLocked();
    }
    if (m_monitor == Monitor::MainLoop && !onMainThread()) {
        return m_lastRead;
    }
    m_lastRead = inputsOf(readLocked());
    return m_lastRead;
}

void QtCameraDirectory::withCamera(const QByteArray& id,
                                   const std::function<void(const QCameraDevice* camera)>& use) {
    std::lock_guard lock(m_mutex);
    if (m_monitor == Monitor::None) {
        lookLocked();
    }
    // The callback runs once in either case, with the mutex held: it must not call back into this
    // object's locking methods, or it would deadlock. The pointer is good only during the call.
    for (const QCameraDevice& camera : readLocked()) {
        if (camera.id() == id) {
            use(&camera);
            return;
        }
    }
    use(nullptr);
}

void QtCameraDirectory::noteStartOnMainThread() {
    std::lock_guard lock(m_mutex);
    if (m_monitor == Monitor::None) {
        m_monitor = Monitor::MainLoop;
        // Counts as a look although no list is read here, so later calls do not make a monitor
        // context of their own.
        m_looked = true;
    }
}

void QtCameraDirectory::lookLocked() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    (void)QMediaDevices::videoInputs();
    g_main_context_pop_thread_default(context);
    m_monitorContext = context;
    m_monitor = Monitor::OwnContext;
    m_looked = true;
}

void QtCameraDirectory::followMonitorLocked() {
    if (m_monitor != Monitor::OwnContext || !onMainThread()) {
        return;
    }
    // FALSE keeps each turn from blocking; the loop ends once nothing more is ready to dispatch.
    while (g_main_context_iteration(m_monitorContext, FALSE)) {
    }
}

QList<QCameraDevice> QtCameraDirectory::readLocked() {
    followMonitorLocked();
    return QMediaDevices::videoInputs();
}
