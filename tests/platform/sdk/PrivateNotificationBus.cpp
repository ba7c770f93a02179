/*
 * Runs a session bus for the test process and answers on it as the desktop's notification service.
 * startSessionBus() starts the daemon, reads its address and process id from its output and
 * exports the address; until that has succeeded, registerService() only returns the stored start
 * error. The shared object registers a recording Service through registerService(), which other
 * test services can use with names of their own. Incoming calls land in the Service's lists, and
 * its signals go out over the same named connection.
 */
#include "PrivateNotificationBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace {

const QString kConnectionName = QStringLiteral("lanxu-test-notification-service");
const QString kServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Function statics: startSessionBus() runs from other files' static initialisers.
pid_t& daemonPid() {
    // Zero means there is no daemon to stop: the state before a start and again after
    // stopDaemon().
    static pid_t pid = 0;
    return pid;
}
QString& startError() {
    // Not empty from the outset, so registerService() refuses to connect until a successful start
    // clears it.
    static QString error = QStringLiteral("not started");
    return error;
}

// Ends the daemon this process started, by its id.
void stopDaemon() {
    // kill() with zero or a negative id would signal a whole group of processes, so only a
    // positive id gets through.
    if (daemonPid() > 0) {
        ::kill(daemonPid(), SIGTERM);
        daemonPid() = 0;
    }
}

QString readLine(FILE* stream) {
    // A line over 511 bytes would come back in pieces. At the end of the stream the result is a
    // null string, which fails both checks in startSessionBus().
    char buffer[512] = {};
    return std::fgets(buffer, sizeof buffer, stream) ? QString::fromUtf8(buffer).trimmed() : QString();
}

} // namespace

class PrivateNotificationBus::Service : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<Call> calls;
    QList<uint> closed;
    QStringList capabilities = defaultCapabilities();
    static QStringList defaultCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        (void)replacesId;
        (void)icon;
        (void)timeout;
        // The id is the call's place in the list plus one: after two recorded calls the next gets
        // 3. Once clear() has emptied the list, ids start at 1 again.
        const uint id = uint(calls.size()) + 1;
        calls.append({id, appName, summary, body, actions, hints});
        return id;
    }
    QStringList GetCapabilities() { return capabilities; }
    void CloseNotification(uint id) {
        closed.append(id);
        // Reason 3: closed by a call to CloseNotification.
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
        signal << id << uint(3);
        // The connection is looked up by its name, since the Service keeps no connection of its
        // own.
        QDBusConnection(kConnectionName).send(signal);
    }
};

QString PrivateNotificationBus::startSessionBus() {
    // --fork returns once the bus listens; its address and process id come first on stdout.
    FILE* out = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>&1", "r");
    if (!out) {
        return startError() = QStringLiteral("dbus-daemon could not be run");
    }
    // With stderr merged into the stream, a daemon that fails puts its message where the address
    // belongs, and the error below quotes it.
    const QString address = readLine(out);
    const QString pid = readLine(out);
    ::pclose(out);
    // toInt() gives 0 for text that is not a number, so a missing or garbled id fails here too.
    if (!address.startsWith(QLatin1String("unix:")) || pid.toInt() <= 0) {
        return startError() = QStringLiteral("dbus-daemon did not start: %1").arg(address);
    }
    daemonPid() = pid_t(pid.toInt());
    // The forked daemon does not end with pclose(); without this handler it would outlive the test
    // process.
    std::atexit(stopDaemon);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    startError().clear();
    return {};
}

PrivateNotificationBus& PrivateNotificationBus::shared() {
    static PrivateNotificationBus bus;
    return bus;
}

QString PrivateNotificationBus::registerService(const QString& connectionName, const QString& service,
                                                const QString& path, QObject* object) {
    if (!startError().isEmpty()) {
        return startError();
    }
    QDBusConnection connection =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), connectionName);
    if (!connection.isConnected()) {
        return connection.lastError().message();
    }
    // The object goes on the connection before the name is taken, so a client that sees the name
    // finds the slots already there.
    if (!connection.registerObject(path, object, QDBusConnection::ExportAllSlots)) {
        return QStringLiteral("the service object could not be registered");
    }
    if (!connection.registerService(service)) {
        return connection.lastError().message();
    }
    return {};
}

PrivateNotificationBus::PrivateNotificationBus() : m_service(std::make_unique<Service>()) {
    m_error = registerService(kConnectionName, kServiceName, kPath, m_service.get());
    m_up = m_error.isEmpty();
}

QList<PrivateNotificationBus::Call> PrivateNotificationBus::calls() const {
    return m_service->calls;
}

QList<uint> PrivateNotificationBus::closed() const {
    return m_service->closed;
}

void PrivateNotificationBus::clear() {
    m_service->calls.clear();
    m_service->closed.clear();
    m_service->capabilities = Service::defaultCapabilities();
}

void PrivateNotificationBus::setCapabilities(const QStringList& capabilities) {
    m_service->capabilities = capabilities;
}

void PrivateNotificationBus::invokeAction(uint id, const QString& key) const {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    // The signal carries the id first and the action's key second. The id is not checked against
    // the recorded calls.
    signal << id << key;
    QDBusConnection(kConnectionName).send(signal);
}

#include "PrivateNotificationBus.moc"
