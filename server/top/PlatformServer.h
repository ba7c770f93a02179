#pragma once

#include "DataFault.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class HttpServer;
class LinkHub;
class CommandRegistry;
class ServerDatabase;
struct ServerContext;

// The local platform server: business interfaces over the IM link (ws://HOST:PORT/link), file
// upload and download, and the control API that tests and demos drive. Runs as its own program
// or inside a process; everything runs on the thread that created it.
class PlatformServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString seed = QStringLiteral("demo"); // "demo" or "empty", for a new data folder only
        // Where the data (server.sqlite) and uploaded files are kept across restarts; a
        // temporary folder, removed with the server, when empty.
        QString dataDir;
        // With the demo seed: every demo user starts with one notice of every card template.
        bool demoNotices = false;
        // No other server can ever open the data folder (the client's own, on the home the client
        // holds): where its file system takes no locks, the data opens without them. Any other
        // server refuses such a folder, as it cannot know whether another holds it.
        bool aloneOnTheFolder = false;
    };

    explicit PlatformServer(Options options, QObject* parent = nullptr);
    ~PlatformServer() override;

    // Listens on the loopback address; port 0 picks a free one. False when it cannot listen.
    bool listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] QUrl linkUrl() const;
    // False when the data folder or the seed could not be loaded (the reason is in seedError()).
    [[nodiscard]] bool seeded() const { return m_seedError.isEmpty(); }
    [[nodiscard]] const QString& seedError() const { return m_seedError; }
    // What kept the data folder from opening (Damaged: its database is broken, and only moving it
    // aside lets a server start there); None when it opened, or only the seed failed.
    [[nodiscard]] DataFault startFault() const { return m_startFault; }

signals:
    // Once, when a request met damage in the data after the start: the server refuses every
    // change and read from then on, as a start on that data would be refused (startFault()
    // Damaged). Emitted on the next turn of the event loop, outside the request.
    void dataDamaged(const QString& reason);

public:
    // Where domains and tests add interfaces.
    [[nodiscard]] CommandRegistry& commands();
    [[nodiscard]] ServerContext& context() { return *m_context; }
    [[nodiscard]] HttpServer& http() { return *m_http; }

private:
    bool openData(const QString& dataDir);

    Options m_options;
    std::unique_ptr<QObject> m_tempDirHolder;
    std::unique_ptr<ServerDatabase> m_database; // outlives the context, whose stores write to it
    std::unique_ptr<ServerContext> m_context;
    std::unique_ptr<LinkHub> m_link;
    std::unique_ptr<HttpServer> m_http;
    QString m_seedError;
    DataFault m_startFault = DataFault::None;
    quint16 m_port = 0;
    bool m_demoNoticesSeeded = false;
};
