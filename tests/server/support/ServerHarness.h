#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

class PlatformServer;
class QNetworkAccessManager;

namespace testing_support {

// A platform server started in-process on a free port, with blocking helpers for its control
// API and plain HTTP. Calls run the event loop until the answer is in.
class ServerHarness {
public:
    struct HttpResult {
        int status = 0;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        [[nodiscard]] QJsonObject json() const;
        [[nodiscard]] QByteArray header(const QByteArray& name) const;
    };

    // dataDir: the folder the server keeps its data in (a temporary one when empty).
    explicit ServerHarness(const QString& seed = QStringLiteral("demo"), const QString& dataDir = {},
                           bool demoNotices = false);
    // The helpers for a server running elsewhere (a lanxu-server process); server() is not there.
    struct Remote {
        QUrl baseUrl;
    };
    explicit ServerHarness(const Remote& remote);
    ~ServerHarness();

    [[nodiscard]] PlatformServer& server() { return *m_server; }
    [[nodiscard]] QUrl baseUrl() const;

    // POST /control/<path> with a JSON body; the answer's JSON.
    QJsonObject post(const QString& controlPath, const QJsonObject& body = {});
    // The same for many bodies sent at once, so a long series does not wait out each round trip
    // in turn; the answers in the bodies' order.
    QList<QJsonObject> postAll(const QString& controlPath, const QList<QJsonObject>& bodies);
    QJsonObject get(const QString& controlPathAndQuery);
    QString issueSession(qint64 uid);

    HttpResult http(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                    const QList<QPair<QByteArray, QByteArray>>& headers = {});

private:
    std::unique_ptr<PlatformServer> m_server;
    QUrl m_remoteUrl;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace testing_support
