#pragma once

#include "ClientFrameReader.h"
#include "HeapReturn.h"
#include "LinkTurns.h"

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>

#include <deque>
#include <limits>

// A connection of the HTTP server. Once it carries a WebSocket, what the client sends reaches the
// WebSocket only through this socket's own queue, after the frame headers have been read: a frame
// without the mask bit is never seen by the WebSocket and fails the connection with 1002
// (protocol error), as RFC 6455 wants; so does a close with a code a peer may not send, answered
// with a reason that names that code. Only headers are read; payloads pass by their length.
// Text frames reach the WebSocket retyped as binary ones: it checks UTF-8 frame by frame and
// would refuse a character cut between two frames, which RFC 6455 allows, so the frame reader
// checks the message's text as its bytes come instead, and fails the connection with 1007 at the
// first byte that cannot begin valid text, without waiting for the frame's end. A binary message,
// which would then pass for text, is never seen by the WebSocket either: it fails the connection
// with 1003 (unsupported data). A frame with a reserved bit set fails it with 1002, whatever its kind.
// A WebSocket peer's frames are handed to the WebSocket only in its turn (LinkTurns). A peer that
// does not take what goes to it is not read further once kPauseUnsentBytes of it wait here: its
// frames wait in its own and the system's buffers, as a pipelined HTTP request behind an answer
// not taken does; it is cut off once kUnreadSeconds pass without it taking any, or once more
// than kMaxUnsentBytes wait (pushes that are not answers to it).
class MaskCheckingSocket : public QTcpSocket {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;
    static constexpr qint64 kPauseUnsentBytes = 64 * 1024;
    static constexpr double kUnreadSeconds = 60.0;
    // What the socket reads of a WebSocket peer's frames at a time, and what it holds of them
    // until the WebSocket has taken them. The WebSocket reads every whole frame it is offered at
    // once, so without this bound one peer that sends fast would have the system's whole buffer
    // read and answered in one go, keeping every other connection waiting, and held in memory.
    // The rest waits in the peer's and the system's buffers. A frame larger than this is gathered
    // here over several reads.
    static constexpr qint64 kReadBytes = 8 * 1024;
    // A frame is handed to the WebSocket only once it is whole, in the peer's turn, so that it is
    // read and answered there: handed on as it came, a large frame would be finished, and
    // answered, out of its turn, at no cost to its peer, while others waited. One announcing more
    // than this passes as it comes (the WebSocket refuses it by its header: keep its bound no larger).
    static constexpr quint64 kMaxGatheredBytes = 1024 * 1024;

    using QTcpSocket::QTcpSocket;
    ~MaskCheckingSocket() override;

    // The first headBytes still unread are the upgrade request, for the WebSocket's handshake;
    // frames follow, handed out in the peer's turns. Call before the WebSocket side connects to
    // readyRead, so that every piece that arrives is taken into the queue before the WebSocket reads.
    // `heap` hears what went through the socket once it goes.
    void checkClientFrames(qint64 headBytes, LinkTurns* turns, HeapReturn* heap = nullptr);
    qint64 bytesAvailable() const override;
    // Whether it is not read further until the peer takes what waits for it.
    [[nodiscard]] bool waitsForPeer() const { return m_waitingForPeer; }
    // What the peer holds in the server: its frames read and not yet handed to the WebSocket, and
    // what waits to go out to it. At most about kReadBytes twice over (or a frame being gathered
    // whole, up to kMaxGatheredBytes), and what waits to go out (kPauseUnsentBytes and the answer
    // under way, pushes up to kMaxUnsentBytes).
    [[nodiscard]] qint64 heldBytes() const;
    // The bytes of the next frame to hand out that have come, 0 when none has begun.
    [[nodiscard]] quint64 nextFrameBytes() const { return m_frames.nextFrameBytes(); }

    // For LinkTurns: its turn begins; its turn ends, true when it has more to hand out.
    void beginTurn();
    [[nodiscard]] bool endTurn();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void takeArrived();
    // The queue holds kReadBytes that the WebSocket has not taken, and a frame's end: nothing more
    // is read until it has taken them.
    [[nodiscard]] bool queueFull() const;
    void fitReadBuffer();
    // Frames to hand out: in the queue, or left in QAbstractSocket's buffer while the queue was full.
    [[nodiscard]] bool framesWait() const;
    // Takes what QAbstractSocket's buffer holds into the queue, checking the frame headers.
    void takeBuffered();
    // Stream position (from the upgrade request on) up to which readers may go.
    [[nodiscard]] quint64 passable() const;
    [[nodiscard]] bool handshakeRead() const;
    void afterHandshake();
    void failConnection();
    // Frames may be handed out now: after the handshake, in its turn, while the peer takes what it is sent.
    [[nodiscard]] bool handsOut() const;
    // Asks for a turn when frames wait to be handed out.
    void offerFrames();
    void onWritten();
    void watchUnread(double seconds);

    bool m_checking = false;
    bool m_taking = false; // reading the socket's own buffer into m_queue
    bool m_failing = false;
    bool m_closeSent = false;
    bool m_cuttingOff = false;
    quint64 m_headBytes = 0;
    mutable bool m_handshakeRead = false;
    std::deque<QByteArray> m_queue;
    qsizetype m_frontTaken = 0; // bytes of the queue's first piece already handed out
    quint64 m_taken = 0;        // bytes put in the queue
    quint64 m_served = 0;       // bytes handed to readers
    // Where the frame begins that readers were last told of in a turn: it stays theirs to read.
    mutable quint64 m_offeredFrameAt = std::numeric_limits<quint64>::max();
    ClientFrameReader m_frames;
    QPointer<LinkTurns> m_turns;
    QPointer<HeapReturn> m_heap;
    quint64 m_written = 0; // bytes handed to the socket to send
    bool m_waitingForPeer = false;
    double m_lastTaken = 0; // clock seconds when the system last took some of what waits
    quint64 m_turnServed = 0;
    quint64 m_turnTaken = 0;
};
