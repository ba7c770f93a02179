#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QHttpServer;

// The local platform server: business interfaces over the IM link, the HTTP API, files and
// the control API that tests and demos drive. Runs as its own program or inside a process.
class PlatformServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString seed = QStringLiteral("demo"); // "demo" or "empty"
        QString dataDir;                       // where uploaded files go; a temporary folder when empty
    };

    explicit PlatformServer(Options options, QObject* parent = nullptr);
    ~PlatformServer() override;

    // Listens on the loopback address; port 0 picks a free one. False when it cannot listen.
    bool listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QUrl baseUrl() const;

private:
    void installControlRoutes();

    Options m_options;
    std::unique_ptr<QHttpServer> m_http;
    quint16 m_port = 0;
};
