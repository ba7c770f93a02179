#pragma once

#include "Clock.h"
#include "HttpRequest.h"

#include <QObject>

#include <memory>

class BodySink;
class HttpServer;
class QTcpSocket;

// Reads the HTTP/1.1 requests of one connection with bounded memory: a head of at most
// kMaxHeadBytes, a whole body only up to kMaxBufferedBodyBytes (larger bodies go piece by piece
// to a streaming route, or are refused with 413 before they are read), and a request that stops
// arriving half-way is dropped after kIdleSeconds on the foundation clock. Whole bodies draw on
// the server's shared budget, so many connections together stay bounded too. A WebSocket upgrade
// for the link path is handed over unread.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 32 * 1024;
    static constexpr qint64 kMaxBufferedBodyBytes = 8 * 1024 * 1024;
    static constexpr double kIdleSeconds = 30.0;

    HttpConnection(QTcpSocket* socket, HttpServer& server);
    ~HttpConnection() override;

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
    void rearmIdleTimer();
    void timeOut();
    void releaseReservation();

    QTcpSocket* m_socket;
    HttpServer& m_server;
    State m_state = State::Head;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    QByteArray m_body;
    qint64 m_reserved = 0; // of the server's budget for whole bodies
    std::unique_ptr<BodySink> m_sink;
    Clock::TaskId m_idleTask = 0;
};
