#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class PlatformServer;
enum class DataFault; // PlatformServer.h

// The platform server the client runs in-process on its home's server-data folder, listening.
// When the folder's data cannot be opened, the person is told why; when its database is damaged,
// found at the start or by a request later, they may move it aside and start afresh. The
// client's own store (Documents/) is another folder and stays as it is.
class EmbeddedServer {
public:
    struct Alerts {
        // Whether to move the damaged data aside (to asideFolder) and start afresh.
        std::function<bool(const QString& asideFolder)> offerFreshStart;
        std::function<void(DataFault fault, const QString& reason)> tellCannotStart;
    };
    // The alerts a person sees: modal message boxes, before the window is there or over it.
    [[nodiscard]] static Alerts messageBoxes();

    // The started server; nullptr (with the reason) when it could not start.
    static std::unique_ptr<EmbeddedServer> start(const QString& dataDir, Alerts alerts, QString* error);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // The server now running (after a fresh start, another one on the same port); nullptr once
    // a fresh start failed.
    [[nodiscard]] PlatformServer* server() { return m_server.get(); }
    // Called when the server stops for good while the client runs (damage met later that the
    // person did not move aside, or a fresh start that failed), with the reason.
    void whenStopped(std::function<void(const QString& reason)> stopped) { m_stopped = std::move(stopped); }

    // Where damaged data of dataDir is moved: beside it, named by the time, never over another.
    [[nodiscard]] static QString asideFolder(const QString& dataDir);

private:
    EmbeddedServer(QString dataDir, Alerts alerts);
    // Moves the damaged data aside and opens a server on a fresh folder; false (with the reason)
    // when it cannot.
    bool startAfresh(const QString& aside, QString* error);
    bool listen(quint16 port, QString* error);
    void damagedWhileRunning(const QString& reason);
    void stop(const QString& reason);

    QString m_dataDir;
    Alerts m_alerts;
    std::unique_ptr<PlatformServer> m_server;
    std::function<void(const QString& reason)> m_stopped;
    QObject m_receiver; // of the server's news: the server it came from may be replaced in answer
};
