#include "PrivateScreenSaver.h"
#include "PrivateNotificationBus.h"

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
        const uint cookie = m_next++;
        held.insert(cookie);
        calls.append(QStringLiteral("Inhibit %1").arg(cookie) +
                     (application.isEmpty() ? QStringLiteral(" without an application") : QString()));
        return cookie;
    }
    void UnInhibit(uint cookie) {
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

PrivateScreenSaver::PrivateScreenSaver() : m_service(std::make_unique<Service>()) {
    m_error = PrivateNotificationBus::registerService(kConnectionName, kServiceName, kPath, m_service.get());
    m_up = m_error.isEmpty();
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
