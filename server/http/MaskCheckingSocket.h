#pragma once

#include "ClientFrameReader.h"

#include <QByteArray>
#include <QTcpSocket>

#include <deque>

// A connection of the HTTP server. Once it carries a WebSocket, what the client sends reaches the
// WebSocket only through this socket's own queue, after the frame headers have been read: a frame
// without the mask bit is never seen by the WebSocket and fails the connection with 1002
// (protocol error), as RFC 6455 wants. Only headers are read; payloads pass by their length.
// A WebSocket peer that lets more than kMaxUnsentBytes of what goes to it wait unread is cut off:
// the WebSocket answers pings by itself, so a peer that pings and never reads would otherwise pile
// up its pongs here without end.
class MaskCheckingSocket : public QTcpSocket {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;
    // What the socket reads of a WebSocket peer's frames at a time. The WebSocket reads every whole
    // frame it is offered at once, so without this bound one peer that sends fast would have the
    // system's whole buffer read and answered in one go, keeping every other connection waiting,
    // and held in memory. The rest waits in the peer's and the system's buffers. A frame larger
    // than this is gathered in the queue over several reads.
    static constexpr qint64 kReadBytes = 8 * 1024;

    using QTcpSocket::QTcpSocket;

    // The first headBytes still unread are the upgrade request, for the WebSocket's handshake;
    // frames follow. Call before the WebSocket side connects to readyRead, so that every piece
    // that arrives is taken into the queue before the WebSocket reads.
    void checkClientFrames(qint64 headBytes);
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void takeArrived();
    // Stream position (from the upgrade request on) up to which readers may go.
    [[nodiscard]] quint64 passable() const;
    [[nodiscard]] bool handshakeRead() const;
    void afterHandshake();
    void failConnection();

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
    ClientFrameReader m_frames;
};
