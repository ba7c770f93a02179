#pragma once

#include "MultimediaBackend.h"

#include <QCameraDevice>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

typedef struct _GMainContext GMainContext;

// Qt Multimedia's list of cameras, first made off the main thread.
//
// The first question about cameras makes Qt Multimedia start GStreamer and a device monitor,
// seconds on a cold start (GStreamer rebuilds its plugin registry), and it holds whatever thread
// asks. Qt 6.4 lets another thread ask: the backend is made under its own lock and its plugin
// object moves to the main thread; but the monitor's bus watch joins the asking thread's default
// GLib context and then adds and removes cameras in a list that has no lock. Asked on a pooled
// thread, whose context nobody runs afterwards, cameras that come and go would never be heard of;
// asked on a plain thread, the watch would change the list on the main loop while the look still
// fills it. So the look gives the watch a context of its own, and that context is run on the main
// thread right before the list is read there: cameras still come and go, and the list changes
// only on the main thread, under this object's lock, which every reader here takes.
//
// Reporting a camera also makes Qt Multimedia's list of sound devices (a QObject and the sound
// server's connection) where it is not made yet: prepare() makes it first, on the main thread.
class QtCameraDirectory {
public:
    // Main thread, before a look elsewhere.
    void prepare();
    // Any thread; the first call looks (seconds), later ones return at once.
    void look();
    [[nodiscard]] bool hasLooked() const { return m_looked; }
    // Any thread; looks first when no look has. Off the main thread, while Qt Multimedia's
    // monitor reports to the main loop, the list last read on the main thread.
    [[nodiscard]] std::vector<CameraInput> cameras();
    // Runs `use` with the camera of that id, or none, while the list holds still (a QCamera
    // looks its device up in it as it is made). Main thread.
    void withCamera(const QByteArray& id, const std::function<void(const QCameraDevice* camera)>& use);
    // Something else starts Qt Multimedia on the main thread (a player): a monitor made then
    // reports to the main loop. Main thread.
    void noteStartOnMainThread();

private:
    enum class Monitor { None, OwnContext, MainLoop };

    void lookLocked();
    // Hands the cameras that came or went since the last read to Qt Multimedia's list.
    void followMonitorLocked();
    [[nodiscard]] QList<QCameraDevice> readLocked();

    mutable std::mutex m_mutex; // guards what follows and Qt Multimedia's camera list
    Monitor m_monitor = Monitor::None;
    GMainContext* m_monitorContext = nullptr; // kept for the life of the process, as the monitor is
    std::vector<CameraInput> m_lastRead;
    std::atomic<bool> m_looked{false};
};
