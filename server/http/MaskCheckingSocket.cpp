#include "MaskCheckingSocket.h"

#include "Clock.h"

#include <algorithm>
#include <cstring>

namespace {

// Close from the server: unmasked, with the reason (at most 123 bytes) when there is one.
QByteArray closeFrame(int code, const QByteArray& reason) {
    QByteArray frame;
    frame.append(char(0x88));
    frame.append(char(2 + reason.size()));
    frame.append(char(code >> 8));
    frame.append(char(code & 0xff));
    return frame + reason;
}
constexpr int kProtocolErrorCode = 1002;
constexpr int kUnsupportedDataCode = 1003;
constexpr int kInvalidPayloadCode = 1007;
constexpr unsigned char kBinaryOpcode = 0x2;

} // namespace

MaskCheckingSocket::~MaskCheckingSocket() {
    if (m_turns) {
        m_turns->forget(this);
    }
    if (m_heap) {
        m_heap->peerGone(m_taken + m_written);
    }
}

void MaskCheckingSocket::checkClientFrames(qint64 headBytes, LinkTurns* turns, HeapReturn* heap) {
    m_checking = true;
    m_turns = turns;
    m_heap = heap;
    if (m_turns) {
        m_turns->join(this);
    }
    m_headBytes = quint64(std::max<qint64>(headBytes, 0));
    // Readers then get exactly what they ask for: buffered, QIODevice would take a whole chunk of
    // the queue into its own buffer, where the unread rest of it would come before what arrives
    // next and be taken into the queue a second time.
    setOpenMode(openMode() | QIODevice::Unbuffered);
    setReadBufferSize(kReadBytes);
    connect(this, &QIODevice::readyRead, this, &MaskCheckingSocket::takeArrived);
    connect(this, &QIODevice::bytesWritten, this, &MaskCheckingSocket::onWritten);
    takeArrived();
}

void MaskCheckingSocket::takeArrived() {
    if (!m_checking || m_taking || (handshakeRead() && (m_waitingForPeer || queueFull()))) {
        // Left in QAbstractSocket's buffer, which stops reading from the system once full.
        return;
    }
    takeBuffered();
}

bool MaskCheckingSocket::queueFull() const {
    // A frame is gathered whole: the WebSocket reads none of it before all of it has come.
    return m_taken - m_served >= quint64(kReadBytes) && m_frames.frameEndAhead();
}

void MaskCheckingSocket::fitReadBuffer() {
    // What QAbstractSocket holds must go into the queue before the WebSocket reads (it would be
    // read first), so while the queue is full QAbstractSocket takes next to nothing more from the
    // system: the rest waits there.
    if (handshakeRead()) {
        setReadBufferSize(queueFull() ? 1 : kReadBytes);
    }
}

bool MaskCheckingSocket::framesWait() const {
    return passable() > m_served || (handshakeRead() && QAbstractSocket::bytesAvailable() > 0);
}

qint64 MaskCheckingSocket::heldBytes() const {
    return bytesToWrite() + qint64(m_taken - m_served) + QAbstractSocket::bytesAvailable();
}

void MaskCheckingSocket::takeBuffered() {
    // Whatever QAbstractSocket has put in its own buffer since the last call. Readers are served
    // from the queue, unbuffered, so nothing of ours waits there: only the handshake peeks, and it
    // reads what it peeked before any new piece can arrive.
    m_taking = true;
    while (QAbstractSocket::bytesAvailable() > 0) {
        QByteArray piece = read(QAbstractSocket::bytesAvailable());
        if (m_frames.failed() || piece.isEmpty()) {
            continue; // nothing after an unmasked frame is kept
        }
        const quint64 headLeft = m_headBytes > m_taken ? m_headBytes - m_taken : 0;
        if (quint64(piece.size()) > headLeft) {
            m_frames.read(piece.constData() + headLeft, piece.size() - qsizetype(headLeft));
            for (const qsizetype start : m_frames.textFrameStarts()) {
                // Binary from here on: the WebSocket checks UTF-8 frame by frame and refuses a
                // character cut between frames, which RFC 6455 allows; its reader checks the
                // whole text instead.
                char& first = piece[qsizetype(headLeft) + start];
                first = char((static_cast<unsigned char>(first) & 0xf0) | kBinaryOpcode);
            }
        }
        m_taken += quint64(piece.size());
        m_queue.push_back(std::move(piece));
    }
    m_taking = false;
    fitReadBuffer();
    if (m_frames.failed()) {
        failConnection();
    }
    offerFrames();
}

void MaskCheckingSocket::offerFrames() {
    if (m_turns && !m_waitingForPeer && handshakeRead() && framesWait()) {
        m_turns->want(this);
    }
}

bool MaskCheckingSocket::handsOut() const {
    // Before the handshake has read its request nothing waits for the peer, and nothing is held
    // in QAbstractSocket's buffer but what the handshake peeked.
    if (!handshakeRead()) {
        return true;
    }
    return !m_waitingForPeer && (!m_turns || m_turns->mayRead(this));
}

void MaskCheckingSocket::beginTurn() {
    m_turnServed = m_served;
    m_turnTaken = m_taken;
    emit readyRead();
}

bool MaskCheckingSocket::endTurn() {
    const bool moved = m_served != m_turnServed || m_taken != m_turnTaken;
    return moved && !m_waitingForPeer && isOpen() && framesWait();
}

void MaskCheckingSocket::onWritten() {
    m_lastTaken = Clock::nowSeconds();
    // The system has taken a piece of what waits, and gets all of the rest it takes now: left to
    // Qt, one piece goes out a pass of the loop, and a peer that reads as fast as it can would wait
    // for the server's passes, long ones while it is busy. Qt does not signal again from in here.
    if (bytesToWrite() > 0) {
        flush();
    }
    if (m_waitingForPeer && bytesToWrite() <= kPauseUnsentBytes / 2) {
        m_waitingForPeer = false;
        takeArrived();
        offerFrames(); // what the queue held while it waited
    }
}

void MaskCheckingSocket::watchUnread(double seconds) {
    QPointer<MaskCheckingSocket> guard(this);
    // The clock runs its tasks on the main thread; the socket may live on another one.
    Clock::schedule(
        seconds,
        [guard] {
            if (!guard) {
                return;
            }
            QMetaObject::invokeMethod(guard.data(), [guard] {
                if (!guard || !guard->m_waitingForPeer) {
                    return;
                }
                const double left = guard->m_lastTaken + kUnreadSeconds - Clock::nowSeconds();
                if (left <= 0) {
                    guard->abort();
                } else {
                    guard->watchUnread(left);
                }
            });
        },
        this);
}

bool MaskCheckingSocket::handshakeRead() const {
    // The handshake peeks at the request and then reads it: the request is read once it has all
    // been handed out and no peeked copy of it waits in QAbstractSocket's buffer.
    if (!m_handshakeRead) {
        m_handshakeRead = m_served >= m_headBytes && QAbstractSocket::bytesAvailable() == 0;
    }
    return m_handshakeRead;
}

quint64 MaskCheckingSocket::passable() const {
    // Frames wait until the handshake has read its request, so that its peek cannot take them;
    // then each waits until it is whole (up to kMaxGatheredBytes).
    return handshakeRead() ? m_headBytes + m_frames.wholeFrames(kMaxGatheredBytes)
                           : std::min(m_headBytes, m_taken);
}

qint64 MaskCheckingSocket::bytesAvailable() const {
    if (!m_checking || !isOpen()) {
        // Closed, nothing can be read: the WebSocket reads while this says there is more, and
        // frames still queued when it closes the connection (after a frame it refuses, say)
        // would keep it reading for ever.
        return QTcpSocket::bytesAvailable();
    }
    const bool inTurn = handsOut();
    if (handshakeRead() && !m_taking && QAbstractSocket::bytesAvailable() > 0 &&
        (inTurn || m_frames.restOfFrame() > 0)) {
        // What was left in QAbstractSocket's buffer (while the peer did not take its answers, or
        // the queue was full) would be read before the queue: it goes in first, as the WebSocket
        // is about to read. At most that buffer's kReadBytes, as the WebSocket takes what it reads.
        const_cast<MaskCheckingSocket*>(this)->takeBuffered();
    }
    const quint64 open = passable() - std::min(passable(), m_served);
    if (!inTurn) {
        // Out of its turn only a frame the WebSocket has begun, or has been told of, is finished
        // (one its turn ended inside, or one past kMaxGatheredBytes): it waits for the rest of a
        // frame with a time limit of its own, and none between frames. It asks once before it
        // reads a frame's header and again as it reads it; a turn that ends between the two (a
        // busy machine may stop the thread there for milliseconds) must not take back the frame,
        // or its wait would end a link whose whole frame is here.
        quint64 rest = m_frames.restOfFrame();
        if (rest == 0 && m_offeredFrameAt == m_served) {
            rest = m_frames.nextFrameBytes();
        }
        return qint64(std::min(open, rest));
    }
    if (handshakeRead() && open > 0 && m_frames.restOfFrame() == 0) {
        m_offeredFrameAt = m_served;
    }
    return QAbstractSocket::bytesAvailable() + qint64(open);
}

qint64 MaskCheckingSocket::readData(char* data, qint64 maxSize) {
    if (!m_checking || m_taking) {
        return QTcpSocket::readData(data, maxSize);
    }
    const bool headWasOut = m_served >= m_headBytes;
    const quint64 limit = passable();
    qint64 done = 0;
    while (done < maxSize && m_served < limit && !m_queue.empty()) {
        const QByteArray& front = m_queue.front();
        const qint64 count = qint64(std::min<quint64>(
            {quint64(maxSize - done), limit - m_served, quint64(front.size() - m_frontTaken)}));
        std::memcpy(data + done, front.constData() + m_frontTaken, size_t(count));
        done += count;
        m_served += quint64(count);
        m_frontTaken += qsizetype(count);
        if (m_frontTaken == front.size()) {
            m_queue.pop_front();
            m_frontTaken = 0;
        }
    }
    if (m_served > m_headBytes) {
        m_frames.passed(m_served - m_headBytes);
    }
    fitReadBuffer();
    if (!headWasOut && m_served >= m_headBytes) {
        // Frames that came with the request are announced once the handshake has read it.
        QMetaObject::invokeMethod(this, &MaskCheckingSocket::afterHandshake, Qt::QueuedConnection);
    }
    // Nothing to hand out: QAbstractSocket says whether more may come (0) or the end is reached (-1).
    return done > 0 ? done : QTcpSocket::readData(data, maxSize);
}

qint64 MaskCheckingSocket::writeData(const char* data, qint64 size) {
    const qint64 written = QTcpSocket::writeData(data, size);
    m_written += quint64(std::max<qint64>(written, 0));
    if (m_checking && !m_waitingForPeer && bytesToWrite() > kPauseUnsentBytes) {
        // Its requests wait until it takes their answers.
        m_waitingForPeer = true;
        m_lastTaken = Clock::nowSeconds();
        watchUnread(kUnreadSeconds);
    }
    if (m_checking && !m_cuttingOff && bytesToWrite() > kMaxUnsentBytes) {
        m_cuttingOff = true;
        // On the next turn: the writer (the WebSocket answering a ping) is still at work.
        QMetaObject::invokeMethod(this, &QAbstractSocket::abort, Qt::QueuedConnection);
    }
    return written;
}

void MaskCheckingSocket::afterHandshake() {
    if (m_failing) {
        failConnection();
    } else if (!m_turns && bytesAvailable() > 0) {
        emit readyRead();
    } else {
        offerFrames();
    }
}

void MaskCheckingSocket::failConnection() {
    m_failing = true;
    // The close must follow the handshake's answer; afterHandshake() comes back here.
    if (m_closeSent || m_served < m_headBytes) {
        return;
    }
    m_closeSent = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Qt's own answer to such a close would name the code it answers with, not the one refused.
            const auto refused = m_frames.refusedCloseCode();
            if (m_frames.refusedBinary()) {
                write(closeFrame(kUnsupportedDataCode, "binary messages are not taken"));
            } else if (m_frames.refusedText()) {
                write(closeFrame(kInvalidPayloadCode, "invalid UTF-8"));
            } else {
                write(closeFrame(kProtocolErrorCode,
                                 refused ? "Invalid close code " + QByteArray::number(*refused)
                                         : QByteArray()));
            }
            disconnectFromHost();
        },
        Qt::QueuedConnection);
}
