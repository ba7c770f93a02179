#pragma once

#include "Clock.h"
#include "HttpRequest.h"
#include "TransferPace.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class BodySink;
class HttpReply;
class HttpServer;
class QTcpSocket;

// Reads the HTTP/1.1 requests of one connection with bounded memory: a head of at most
// kMaxHeadBytes, a whole body only up to kMaxBufferedBodyBytes (larger bodies go piece by piece
// to a streaming route, or are refused with 413 before they are read). Time is bounded too, on
// the foundation clock: a head must be in whole kHeadSeconds after its first byte, however slowly
// it trickles; a connection with no request under way closes after kKeepAliveSeconds. A body, and
// an answer waiting for the peer to take it, must keep moving (TransferPace): one that has not
// made a step for a while counts as stalled and gives way to a new connection as an idle one does;
// a body is dropped after kBodyStallSeconds without a step, an answer the peer does not take after
// kSendStallSeconds. An answer is counted by what the peer's system acknowledged, not by what the
// kernel was handed: the kernel's send buffer grows to megabytes and would take it in bursts far
// apart. An answer still to come, with nothing waiting to be sent, keeps its connection. Whole
// bodies draw on the server's shared budget, so many connections together stay bounded too; a
// stalled one keeps only what has come of it and reserves the rest as it comes. A pipelined
// request is read only once the answer before it is done and handed to the kernel whole, so a
// peer that does not read its answers holds one of them here and its later requests wait in its
// own and the kernel's buffers; and only on a later turn of the event loop, so a peer whose
// answers the kernel does take does not keep the others waiting for its whole pipeline. A request
// that does not keep the connection alive is answered, then the connection closes. A WebSocket
// upgrade for the link path is handed over unread.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 32 * 1024;
    static constexpr qint64 kMaxBufferedBodyBytes = 8 * 1024 * 1024;
    static constexpr double kHeadSeconds = 10.0;
    static constexpr double kBodyStallSeconds = 30.0;
    static constexpr double kSendStallSeconds = 60.0;
    // How often it looks at what the peer has taken while some of an answer waits.
    static constexpr double kTakenCheckSeconds = 1.0;
    static constexpr double kKeepAliveSeconds = 60.0;
    // The slowest steady reading at which a download counts as moving under slot pressure, for a
    // peer with the system's default receive buffer (128 KiB). What the peer's system acknowledges
    // comes as its receive window opens again, in pieces of about half that buffer, so a slower
    // reader goes kStallSeconds of TransferPace without a step now and then (measured: 28 KiB/s
    // kept, 24 KiB/s and slower not); a peer whose buffer has grown takes larger pieces, further
    // apart.
    static constexpr qint64 kDownloadFloorBytesPerSecond = 32 * 1024;

    HttpConnection(QTcpSocket* socket, HttpServer& server);
    ~HttpConnection() override;

    // Clock seconds since which it has been idle (no request under way, no answer to come or
    // still being sent; a head still arriving counts as idle, a whole head come but not yet read
    // does not) or stalled (a body that has not started moving or has stopped, an answer that
    // has stopped); nullopt while it is busy and moving.
    [[nodiscard]] std::optional<double> quietSince(double now);
    // While a body or an answer is under way, when it last made a step (or began, before its
    // first step).
    [[nodiscard]] std::optional<double> transferStep() const;
    // Closes an idle or stalled connection at once, freeing its slot for a new one.
    void giveWay();

private:
    enum class State { Head, Body, Stream, Closed };

    void onReadyRead();
    // Reads on a later turn, once: never from inside a write that emitted a signal.
    void resumeLater();
    void onBytesWritten(qint64 bytes);
    void answerWritten();
    [[nodiscard]] bool idle() const;
    // The answer to the last request is still to come, or some of it is still in the socket's
    // own buffer: the next request waits.
    [[nodiscard]] bool answerPending() const;
    // Heads are small: in between bodies the socket buffers little of what the peer sends.
    void setReading(State state);
    // Some of an answer waits for the peer to take it, in the socket's buffer or the kernel's.
    [[nodiscard]] bool sending() const;
    // Counts what the peer has taken of the answers since the last look: what the kernel was
    // handed and no longer holds, the peer's system having acknowledged it.
    void notePeerTook(double now);
    // Each returns false when nothing more can be read now.
    bool readHead();
    bool readBody();
    bool readStream();
    // After a request: true when the next one waits for a later turn, so that a peer with many
    // requests in its pipeline takes turns with the others and with new connections. Not once
    // the peer has ended what it sends: Qt closes the whole socket when it reads that end, and
    // the requests buffered before it are answered first.
    bool yieldTurn();
    // All the peer sent is read from the kernel and its end comes next.
    [[nodiscard]] bool peerEnded() const;
    // A whole request head has come that the connection has not looked at yet (a burst of new
    // connections comes faster than the server reads them): it waits for the server, not the
    // other way. A head that has not all come is no request yet.
    [[nodiscard]] bool arrivedUnread() const;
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
    // Makes the reservation cover `bytes` of body held; false when the budget has no room.
    [[nodiscard]] bool holdBodyBytes(qint64 bytes);
    void releaseReservation();

    QTcpSocket* m_socket;
    HttpServer& m_server;
    State m_state = State::Head;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    QByteArray m_body;
    qint64 m_reserved = 0; // of the server's budget for whole bodies, never below m_body's size
    std::unique_ptr<BodySink> m_sink;
    Clock::TaskId m_timer = 0;
    double m_timerDue = 0;
    quint64 m_timerEpoch = 0; // the clock's time base the timer was set in
    double m_idleSince = 0;
    TransferPace m_bodyPace;
    TransferPace m_sendPace;         // counts from when the waiting answer was written or last moved
    bool m_answerWaiting = false;    // some of an answer was written and the peer has not taken it all
    qint64 m_kernelTook = 0;         // bytes the kernel took from the socket's buffer
    qint64 m_peerTook = 0;           // of those, what the peer had acknowledged at the last look
    double m_headStarted = -1;       // when the first byte of the head being read came; -1 before
    std::weak_ptr<void> m_answering; // alive while an answer to come is held somewhere
    bool m_keepAlive = true;         // the last request leaves the connection open after its answer
    QByteArray m_connectionOption;   // the Connection header its answer carries, when any
    bool m_headOnly = false;         // the request is a HEAD: its answer carries no body
    std::atomic<bool> m_resumeQueued = false; // answers may be dropped on another thread
    bool m_counted = true;                    // in the server's count of open connections
};
