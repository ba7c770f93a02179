#pragma once

#include "Clock.h"
#include "HttpRequest.h"

#include <QObject>

#include <memory>

class BodySink;
class HttpReply;
class HttpServer;
class QTcpSocket;

// Reads the HTTP/1.1 requests of one connection with bounded memory: a head of at most
// kMaxHeadBytes, a whole body only up to kMaxBufferedBodyBytes (larger bodies go piece by piece
// to a streaming route, or are refused with 413 before they are read). Time is bounded too, on
// the foundation clock: a head must be in whole kHeadSeconds after its first byte, however slowly
// it trickles; a body that stops arriving is dropped after kBodyStallSeconds; a connection with
// no request under way closes after kKeepAliveSeconds. Whole bodies draw on the server's shared
// budget, so many connections together stay bounded too. A WebSocket upgrade for the link path
// is handed over unread.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 32 * 1024;
    static constexpr qint64 kMaxBufferedBodyBytes = 8 * 1024 * 1024;
    static constexpr double kHeadSeconds = 10.0;
    static constexpr double kBodyStallSeconds = 30.0;
    static constexpr double kKeepAliveSeconds = 60.0;

    HttpConnection(QTcpSocket* socket, HttpServer& server);
    ~HttpConnection() override;

    // No request under way: nothing of a body to read, no answer to come or still being sent.
    // A head that is still arriving counts as idle.
    [[nodiscard]] bool idle() const;
    // Clock seconds since which it has had no request under way (or since it was opened).
    [[nodiscard]] double idleSince() const { return m_idleSince; }
    // Closes an idle connection at once, freeing its slot for a new one.
    void giveWay();

private:
    enum class State { Head, Body, Stream, Closed };

    void onReadyRead();
    // Each returns false when nothing more can be read now.
    bool readHead();
    bool readBody();
    bool readStream();
    void startRequest(HttpRequest request);
    void refuse(int status, const QString& why);
    void close();
    // headBytes: the upgrade request, still unread.
    void handOverWebSocket(qint64 headBytes);
    // When what the connection waits for (head, body or the next request) has waited too long.
    [[nodiscard]] double deadline();
    // Arms the one timer for the deadline.
    void rearmTimer();
    void timeOut();
    [[nodiscard]] HttpReply reply();
    void releaseReservation();

    QTcpSocket* m_socket;
    HttpServer& m_server;
    State m_state = State::Head;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    QByteArray m_body;
    qint64 m_reserved = 0; // of the server's budget for whole bodies
    std::unique_ptr<BodySink> m_sink;
    Clock::TaskId m_timer = 0;
    double m_timerDue = 0;
    quint64 m_timerEpoch = 0; // the clock's time base the timer was set in
    double m_idleSince = 0;
    double m_lastRead = 0;
    double m_headStarted = -1;       // when the first byte of the head being read came; -1 before
    std::weak_ptr<void> m_answering; // alive while an answer to come is held somewhere
    bool m_counted = true;           // in the server's count of open connections
};
