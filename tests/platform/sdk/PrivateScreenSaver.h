#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// A freedesktop screen saver service on the private session bus of PrivateNotificationBus
// (startSessionBus() first; registered through it), recording each Inhibit and UnInhibit call as a desktop's
// service takes them.
class PrivateScreenSaver {
public:
    // The service, registered on first use (needs the application object).
    static PrivateScreenSaver& shared();

    [[nodiscard]] bool isUp() const { return m_up; }
    // Why the service is not up.
    [[nodiscard]] QString error() const { return m_error; }
    // "Inhibit <cookie>" and "UnInhibit <cookie>", oldest first; a call without an application
    // name or with a cookie never given says so after the cookie.
    [[nodiscard]] QStringList calls() const;
    // The cookies given and not released yet.
    [[nodiscard]] QSet<uint> held() const;
    // Forgets the calls (not the cookies held).
    void clear();
    // The service ends, as its process would: it leaves the bus, which tells its watchers, and
    // what it held is gone. It then comes back on a connection of its own, holding nothing.
    // False, with the reason in error(), when it does not come back.
    [[nodiscard]] bool restart();

private:
    PrivateScreenSaver();
    class Service;
    std::unique_ptr<Service> m_service;
    QString m_connectionName;
    int m_restarts = 0;
    bool m_up = false;
    QString m_error;
};
