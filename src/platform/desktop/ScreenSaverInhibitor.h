#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QDBusServiceWatcher;

// Keeps the desktop from blanking and locking the screen while the application's idle timer is
// disabled (a voice recording or playback, a media page on screen), by holding an inhibition of
// the freedesktop screen saver service on the session bus. Only with the real device sources;
// without the service the screen simply locks as usual. The service drops an inhibition when
// the process goes, so nothing is left behind by a crash; and a service that goes and comes
// back (restarted) has dropped the one it held, so it is asked again. Main thread only.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    inline static const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

    static ScreenSaverInhibitor& shared();

    // Follows the application's idle-timer flag from now on, starting with its present value.
    void start();
    // Stops following and releases a held inhibition.
    void stop();

    // Whether the service has granted an inhibition that is not released yet.
    [[nodiscard]] bool holds() const { return m_cookie.has_value(); }

private:
    ScreenSaverInhibitor() = default;
    void setWanted(bool wanted);
    void inhibit();
    void release();
    // The service's owner on the bus changed: what the old one held is gone.
    void serviceOwnerChanged(const QString& oldOwner, const QString& newOwner);

    bool m_started = false;
    bool m_wanted = false;
    bool m_asking = false;        // an Inhibit call has no reply yet
    std::optional<uint> m_cookie; // the service's handle of the inhibition held
    quint64 m_ownerChanges = 0;   // an answer from an owner since gone is not a hold
    QDBusServiceWatcher* m_watcher = nullptr;
};
