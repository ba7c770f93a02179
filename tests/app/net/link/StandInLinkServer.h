#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

class QTcpSocket;

// A server in place of the platform's link endpoint, on a free loopback port of the main thread.
// It speaks WebSocket by hand, so that it can answer as no sound server would. The upgrade is
// answered by the mode of when the connection came, a request ("t":"req") by the mode of when
// it comes: with a success envelope, after whatever the mode sends first.
class StandInLinkServer : public QObject {
public:
    enum class Mode {
        Good,
        Silent,               // takes the upgrade request and answers nothing
        WrongAccept,          // answers the upgrade with a Sec-WebSocket-Accept of another key
        OversizedMessage,     // before the reply: one push one byte past the client's bound
        OversizedFrameHeader, // before the reply: a text frame that announces kOffered bytes
        EndlessFragments,     // before the reply: 64 KiB fragments of one message, kOffered in all
        // The reply's head and half its payload, then nothing more on that connection, as a
        // server whose thread stalls mid-frame; the server is Good again from there on.
        StallMidReply,
        // Closes the connection with 4409 instead of replying, as the platform's server does
        // when another client signs the account in from the same device id.
        CloseAsReplaced,
    };
    // What a hostile mode offers at most: far past the client's bound, so a client that took it
    // all shows.
    static constexpr qint64 kOffered = 160 * 1024 * 1024;

    StandInLinkServer();
    ~StandInLinkServer() override;

    void setMode(Mode mode) { m_mode = mode; }
    // The server's base address, as the client is configured with it.
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] int connections() const { return m_connections; }
    [[nodiscard]] int closedConnections() const { return m_closed; }
    // Text messages that came in more than one frame (the server answers none of them).
    [[nodiscard]] int fragmentedMessages() const { return m_fragmented; }
    // How many requests ("t":"req") of the interface have come so far, on any connection.
    [[nodiscard]] int requestsOf(const QString& cmd) const;
    // Bytes the system has taken from the server for its clients so far.
    [[nodiscard]] qint64 bytesWritten() const { return m_written; }
    // The hellos that came so far, on any connection, oldest first.
    [[nodiscard]] const std::vector<QJsonObject>& hellos() const { return m_hellos; }

private:
    struct Peer {
        Mode mode = Mode::Good; // when it came
        QByteArray input;
        bool upgraded = false;
        qint64 streamLeft = 0;   // filler still to send before the reply
        bool fragments = false;  // the filler goes as continuation frames
        QByteArray pendingReply; // sent once the filler has gone
    };

    void onConnection(QTcpSocket* socket);
    void onReadyRead(QTcpSocket* socket);
    void onUpgradeRequest(QTcpSocket* socket, Peer& peer, const QByteArray& head);
    void onText(QTcpSocket* socket, Peer& peer, const QByteArray& text);
    // Writes the filler while the client takes it, then the reply.
    void stream(QTcpSocket* socket);

    QTcpServer m_listener;
    std::map<QTcpSocket*, Peer> m_peers;
    Mode m_mode = Mode::Good;
    int m_connections = 0;
    int m_closed = 0;
    int m_fragmented = 0;
    qint64 m_written = 0;
    std::map<QString, int> m_requests; // by interface
    std::vector<QJsonObject> m_hellos;
};
