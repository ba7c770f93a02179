/*
 * Answers Inhibit and UnInhibit on the private bus, keeps the cookies still held and logs each
 * call as text. Registration goes through PrivateNotificationBus::registerService(), so the bus
 * has to be started first. restart() registers the same Service object again on a new connection,
 * so the call log and the cookie counter carry on across a restart while the held cookies do not.
 */
#include "PrivateScreenSaver.h"
#include "PrivateNotificationBus.h"

#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>

namespace {

const QString kConnectionName = QStringLiteral("lanxu-test-screen-saver");
const QString kServiceName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

class PrivateScreenSaver::Service : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    QSet<uint> held;

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason) {
        (void)reason;
        // Cookies count up from 41 and are not given twice, not even after a restart: 41, 42, 43.
        const uint cookie = m_next++;
        held.insert(cookie);
        calls.append(QStringLiteral("Inhibit %1").arg(cookie) +
                     (application.isEmpty() ? QStringLiteral(" without an application") : QString()));
        return cookie;
    }
    void UnInhibit(uint cookie) {
        // remove() tells whether the cookie was held, so releasing 41 twice logs the second time
        // as "never given".
        calls.append(QStringLiteral("UnInhibit %1").arg(cookie) +
                     (held.remove(cookie) ? QString() : QStringLiteral(" never given")));
    }

private:
    uint m_next = 41;
};

PrivateScreenSaver& PrivateScreenSaver::shared() {
    static PrivateScreenSaver saver;
    return saver;
}

PrivateScreenSaver::PrivateScreenSaver()
    : m_service(std::make_unique<Service>()), m_connectionName(kConnectionName) {
    m_error = PrivateNotificationBus::registerService(m_connectionName, kServiceName, kPath, m_service.get());
    m_up = m_error.isEmpty();
}

bool PrivateScreenSaver::restart() {
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_service->held.clear();
    // The service's own connection has just been closed, so the process's ordinary session
    // connection is the one to ask.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Registering again while the bus still lists the old owner could fail, as the name would
    // still be taken.
    if (!bus || !testing_support::waitFor([&] { return !bus->isServiceRegistered(kServiceName).value(); })) {
        m_error = QStringLiteral("the screen saver service did not leave the bus");
        m_up = false;
        return false;
    }
    // The first restart appends 1 to the base name, the second 2, so each one opens a connection
    // of its own.
    m_connectionName = kConnectionName + QString::number(++m_restarts);
    m_error = PrivateNotificationBus::registerService(m_connectionName, kServiceName, kPath, m_service.get());
    m_up = m_error.isEmpty();
    return m_up;
}

QStringList PrivateScreenSaver::calls() const {
    return m_service->calls;
}

QSet<uint> PrivateScreenSaver::held() const {
    return m_service->held;
}

void PrivateScreenSaver::clear() {
    m_service->calls.clear();
}

#include "PrivateScreenSaver.moc"
