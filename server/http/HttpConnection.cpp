#include "HttpConnection.h"

#include "BodySink.h"
#include "HttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr qint64 kReadPieceBytes = 256 * 1024;
constexpr qint64 kHeadBufferBytes = 2 * HttpConnection::kMaxHeadBytes;

// What the kernel holds of what was written to the socket: not sent yet, or sent and not yet
// acknowledged by the peer.
qint64 kernelQueued(const QTcpSocket& socket) {
    int queued = 0;
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0 || ioctl(int(descriptor), SIOCOUTQ, &queued) != 0) {
        return 0;
    }
    return queued;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer& server)
    : QObject(&server), m_socket(socket), m_server(server), m_idleSince(Clock::nowSeconds()) {
    m_socket->setParent(this);
    setReading(State::Head);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    // Not bytesWritten: Qt does not emit it for a write made while it emits it, which is how a
    // file goes out (FileSender writes its next piece as the socket tells of the last), and every
    // byte handed to the kernel must be counted for what the peer takes to be.
    connect(m_socket, &QTcpSocket::channelBytesWritten, this,
            [this](int, qint64 bytes) { onBytesWritten(bytes); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Closed;
        deleteLater();
    });
    onReadyRead();
}

HttpConnection::~HttpConnection() {
    Clock::cancel(m_timer);
    releaseReservation();
    if (m_counted) {
        m_server.connectionClosed();
    }
}

bool HttpConnection::idle() const {
    return m_state == State::Head && m_answering.expired() && !m_answerWaiting;
}

bool HttpConnection::sending() const {
    return m_answerWaiting;
}

bool HttpConnection::answerPending() const {
    return !m_answering.expired() || m_socket->bytesToWrite() > 0;
}

void HttpConnection::setReading(State state) {
    m_state = state;
    // Bodies are taken a piece at a time, heads whole: what the peer sends beyond waits in its own
    // buffers and the kernel's.
    m_socket->setReadBufferSize(state == State::Head ? kHeadBufferBytes : 2 * kReadPieceBytes);
}

void HttpConnection::notePeerTook(double now) {
    if (!m_socket || !m_answerWaiting) {
        return;
    }
    const qint64 took = m_kernelTook - kernelQueued(*m_socket);
    if (took > m_peerTook) {
        m_sendPace.moved(took - m_peerTook, now);
        m_peerTook = took;
    }
    if (took == m_kernelTook && m_socket->bytesToWrite() == 0) {
        m_answerWaiting = false;
        if (m_answering.expired()) {
            // The wait for the next request starts once the peer has taken the answer.
            m_idleSince = now;
        }
    }
}

std::optional<double> HttpConnection::quietSince(double now) {
    notePeerTook(now);
    switch (m_state) {
    case State::Body:
    case State::Stream:
        // A head whose body has made no step yet holds its slot as an idle connection would: new
        // heads with no body after them would otherwise pass for moving and keep every slot.
        return !m_bodyPace.stepped() || m_bodyPace.stalled(now) ? std::optional(m_bodyPace.lastStep())
                                                                : std::nullopt;
    case State::Head:
        if (sending()) {
            return m_sendPace.stalled(now) ? std::optional(m_sendPace.lastStep()) : std::nullopt;
        }
        return idle() && !arrivedUnread() ? std::optional(m_idleSince) : std::nullopt;
    case State::Closed:
        break;
    }
    return std::nullopt;
}

std::optional<double> HttpConnection::transferStep() const {
    if (m_state == State::Body || m_state == State::Stream) {
        return m_bodyPace.lastStep();
    }
    if (m_state == State::Head && sending()) {
        return m_sendPace.lastStep();
    }
    return std::nullopt;
}

void HttpConnection::giveWay() {
    m_state = State::Closed;
    Clock::cancel(std::exchange(m_timer, 0));
    releaseReservation();
    m_counted = false;
    m_server.connectionClosed();
    m_socket->abort();
    deleteLater();
}

HttpReply HttpConnection::reply() {
    auto inFlight = std::make_shared<HttpReply::InFlight>();
    const QPointer<HttpConnection> self(this);
    inFlight->wrote = [self] {
        if (self) {
            self->answerWritten();
        }
    };
    inFlight->done = [self] {
        // Not from inside whatever dropped the answer: the next request is read on a later turn.
        if (self) {
            self->resumeLater();
        }
    };
    inFlight->connection = m_connectionOption;
    inFlight->headOnly = m_headOnly;
    m_answering = inFlight;
    return HttpReply(m_socket, std::move(inFlight));
}

void HttpConnection::answerWritten() {
    if (!m_socket) {
        return;
    }
    const double now = Clock::nowSeconds();
    notePeerTook(now);
    if (!m_answerWaiting) {
        // Nothing of an answer was waiting before this piece: the peer's time to take it starts now.
        m_sendPace.restart(now);
        m_peerTook = m_kernelTook - kernelQueued(*m_socket);
        m_answerWaiting = true;
    }
    rearmTimer();
}

void HttpConnection::resumeLater() {
    if (m_resumeQueued.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resumeQueued = false;
            onReadyRead();
        },
        Qt::QueuedConnection);
}

void HttpConnection::onBytesWritten(qint64 bytes) {
    m_kernelTook += bytes;
    notePeerTook(Clock::nowSeconds());
    if (m_state == State::Head && !answerPending()) {
        resumeLater(); // the answer before is all with the kernel: the next request may be read
    }
    rearmTimer();
}

bool HttpConnection::holdBodyBytes(qint64 bytes) {
    if (bytes <= m_reserved) {
        return true;
    }
    if (!m_server.reserveBodyBytes(bytes - m_reserved)) {
        return false;
    }
    m_reserved = bytes;
    return true;
}

void HttpConnection::releaseReservation() {
    m_server.releaseBodyBytes(std::exchange(m_reserved, 0));
}

void HttpConnection::onReadyRead() {
    if (m_state == State::Closed) {
        return; // the socket reads nothing more once closing, and may be closed already
    }
    bool more = true;
    while (more && m_state != State::Closed) {
        switch (m_state) {
        case State::Head:
            more = readHead();
            break;
        case State::Body:
            more = readBody();
            break;
        case State::Stream:
            more = readStream();
            break;
        case State::Closed:
            more = false;
            break;
        }
    }
    rearmTimer();
}

bool HttpConnection::readHead() {
    if (answerPending()) {
        // Answers go out in the order of their requests, and a peer that does not take them makes
        // its later requests wait: the next request waits for this answer to be handed over.
        return false;
    }
    if (!m_keepAlive) {
        close();
        return false;
    }
    // Blank lines between requests are allowed before a request line.
    while (m_socket->bytesAvailable() > 0) {
        char c = 0;
        if (!m_socket->peek(&c, 1) || (c != '\r' && c != '\n')) {
            break;
        }
        m_socket->read(&c, 1);
    }
    // Peeked, not read: a WebSocket upgrade is handed over with its head still unread.
    const QByteArray pending = m_socket->peek(kMaxHeadBytes + 4);
    if (!HttpRequest::mayBegin(pending)) {
        refuse(400, QStringLiteral("not an HTTP request"));
        return false;
    }
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (HttpRequest::hasBareLineFeed(end < 0 ? QByteArrayView(pending)
                                             : QByteArrayView(pending).first(end))) {
        refuse(400, QStringLiteral("the lines of a request end in CRLF"));
        return false;
    }
    if (end < 0) {
        if (pending.size() > kMaxHeadBytes) {
            refuse(431, QStringLiteral("the request head is too large"));
        }
        return false;
    }
    auto request = HttpRequest::parseHead(pending.left(end));
    if (!request) {
        refuse(400, QStringLiteral("malformed request"));
        return false;
    }
    if (request->value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (request->method() == HttpRequest::Method::Get &&
            m_server.isWebSocketPath(request->url().path())) {
            // An upgrade is a request too: the guards of its path answer it before the hand-over.
            if (const auto why = m_server.refusal(*request)) {
                refuse(403, *why);
            } else if (const auto fault = request->upgradeFault()) {
                // The WebSocket server would close it without a word.
                refuse(400, *fault);
            } else {
                handOverWebSocket(end + 4);
            }
        } else {
            refuse(404, QStringLiteral("not found"));
        }
        return false;
    }
    m_socket->skip(end + 4);
    startRequest(std::move(*request));
    return m_state != State::Closed;
}

void HttpConnection::startRequest(HttpRequest request) {
    m_headStarted = -1;
    m_request = std::move(request);
    m_keepAlive = m_request.keepsAlive();
    m_headOnly = m_request.method() == HttpRequest::Method::Head;
    // An HTTP/1.0 peer closes unless told the connection stays; an HTTP/1.1 one is told when it goes.
    m_connectionOption = !m_keepAlive ? "close" : m_request.isHttp10() ? "keep-alive" : "";
    if (const auto why = m_server.refusal(m_request)) {
        refuse(403, *why);
        return;
    }
    if (m_request.hasHeader("transfer-encoding")) {
        refuse(411, QStringLiteral("a body needs a Content-Length"));
        return;
    }
    const qint64 length = m_request.contentLength();
    m_remaining = length;
    m_bodyPace.restart(Clock::nowSeconds());
    const bool expectsContinue = m_request.value("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    if (const auto* handler = m_server.streamHandlerFor(m_request)) {
        m_sink = (*handler)(m_request, reply());
        if (!m_sink) {
            close();
            return;
        }
        if (expectsContinue && length > 0) {
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        setReading(State::Stream);
        return;
    }
    if (length > kMaxBufferedBodyBytes) {
        refuse(413, QStringLiteral("the body is too large"));
        return;
    }
    if (!m_server.reserveBodyBytes(length)) {
        refuse(503, QStringLiteral("busy"));
        return;
    }
    m_reserved = length;
    if (expectsContinue && length > 0) {
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    m_body.clear();
    setReading(State::Body);
}

bool HttpConnection::readBody() {
    if (m_remaining > 0) {
        const QByteArray piece = m_socket->read(std::min(m_remaining, kReadPieceBytes));
        if (piece.isEmpty()) {
            return false;
        }
        if (!holdBodyBytes(m_body.size() + piece.size())) {
            refuse(503, QStringLiteral("busy"));
            return false;
        }
        m_body += piece;
        m_remaining -= piece.size();
        m_bodyPace.moved(piece.size(), Clock::nowSeconds());
        if (m_remaining > 0) {
            return true;
        }
    }
    m_request.setBody(std::exchange(m_body, {}));
    releaseReservation();
    setReading(State::Head);
    const HttpRequest request = std::move(m_request);
    m_idleSince = Clock::nowSeconds();
    m_server.dispatch(request, reply());
    return !yieldTurn();
}

bool HttpConnection::readStream() {
    if (m_remaining > 0) {
        const QByteArray piece = m_socket->read(std::min(m_remaining, kReadPieceBytes));
        if (piece.isEmpty()) {
            return false;
        }
        m_remaining -= piece.size();
        m_bodyPace.moved(piece.size(), Clock::nowSeconds());
        if (!m_sink->write(piece)) {
            m_sink.reset();
            close();
            return false;
        }
        if (m_remaining > 0) {
            return true;
        }
    }
    const std::unique_ptr<BodySink> sink = std::move(m_sink);
    setReading(State::Head);
    m_idleSince = Clock::nowSeconds();
    sink->finish();
    return !yieldTurn();
}

bool HttpConnection::yieldTurn() {
    if (m_state != State::Head || m_socket->bytesAvailable() == 0 || peerEnded()) {
        return false;
    }
    resumeLater();
    return true;
}

bool HttpConnection::arrivedUnread() const {
    if (m_headStarted >= 0) {
        return false; // looked at: a head still arriving
    }
    // What has come, in the socket's buffer and then the kernel's, as far as a head may reach.
    thread_local std::array<char, kMaxHeadBytes + 4> arrived;
    const qint64 buffered = m_socket->peek(arrived.data(), qint64(arrived.size()));
    qint64 size = std::max<qint64>(buffered, 0);
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor >= 0 && size < qint64(arrived.size())) {
        const ssize_t peeked = ::recv(int(descriptor), arrived.data() + size, arrived.size() - size_t(size),
                                      MSG_PEEK | MSG_DONTWAIT);
        size += std::max<ssize_t>(peeked, 0);
    }
    // Only a whole head waits for the server: the first bytes of one that is still coming (a head
    // trickling in, a byte now and then) are no request yet.
    QByteArrayView head(arrived.data(), size);
    while (!head.isEmpty() && (head.front() == '\r' || head.front() == '\n')) {
        head = head.sliced(1);
    }
    return head.indexOf("\r\n\r\n") >= 0;
}

bool HttpConnection::peerEnded() const {
    char byte = 0;
    const qintptr descriptor = m_socket->socketDescriptor();
    return descriptor >= 0 && ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void HttpConnection::refuse(int status, const QString& why) {
    HttpReply(m_socket).send(
        status, "application/json",
        QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}).toJson(QJsonDocument::Compact),
        {{"Connection", "close"}});
    close();
}

void HttpConnection::close() {
    m_state = State::Closed;
    m_sink.reset();
    m_body.clear();
    releaseReservation();
    // Unread request bytes stay where they are: the answer goes out, then the connection ends.
    m_socket->disconnectFromHost();
}

void HttpConnection::handOverWebSocket(qint64 headBytes) {
    m_state = State::Closed;
    Clock::cancel(std::exchange(m_timer, 0));
    m_socket->disconnect(this);
    m_socket->setParent(nullptr);
    m_socket->setReadBufferSize(0);
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    m_server.acceptWebSocket(socket, headBytes);
    deleteLater();
}

double HttpConnection::deadline() {
    if (m_state == State::Body || m_state == State::Stream) {
        const double dropped = m_bodyPace.lastStep() + kBodyStallSeconds;
        const bool holdsUnfilled = m_state == State::Body && m_reserved > m_body.size();
        return holdsUnfilled ? std::min(dropped, m_bodyPace.stalledAt()) : dropped;
    }
    if (m_socket->bytesAvailable() > 0 && !answerPending()) {
        // A head counts from its first byte (or from when the answer before it was done), so a
        // trickle does not keep it alive.
        if (m_headStarted < 0) {
            m_headStarted = Clock::nowSeconds();
        }
        return m_headStarted + kHeadSeconds;
    }
    m_headStarted = -1;
    if (sending()) {
        return m_sendPace.lastStep() + kSendStallSeconds;
    }
    return m_idleSince + kKeepAliveSeconds;
}

void HttpConnection::rearmTimer() {
    if (m_state == State::Closed || !m_socket) {
        Clock::cancel(std::exchange(m_timer, 0));
        return;
    }
    double due = deadline();
    if (sending()) {
        // Nothing says when the peer takes what the kernel holds: the timer looks now and then.
        due = std::min(due, Clock::nowSeconds() + kTakenCheckSeconds);
    }
    if (m_timer != 0 && m_timerEpoch == Clock::epoch() && m_timerDue <= due) {
        return; // it fires first and looks again: no new timer for every read
    }
    Clock::cancel(m_timer);
    m_timerDue = due;
    m_timerEpoch = Clock::epoch();
    // The clock runs its tasks on the main thread; the connection may live on another one.
    m_timer = Clock::schedule(
        std::max(due - Clock::nowSeconds(), 0.0),
        [this] { QMetaObject::invokeMethod(this, [this] { timeOut(); }); }, this);
}

void HttpConnection::timeOut() {
    m_timer = 0;
    if (m_state == State::Closed) {
        return;
    }
    const double now = Clock::nowSeconds();
    notePeerTook(now);
    if (m_state == State::Body && m_bodyPace.stalled(now)) {
        // A stalled body keeps of the shared budget only what has come of it.
        m_server.releaseBodyBytes(m_reserved - m_body.size());
        m_reserved = m_body.size();
    }
    if (now < deadline()) {
        rearmTimer();
        return;
    }
    if (m_state == State::Head && !sending() && !m_answering.expired()) {
        // An answer is still to come: the wait for the next request starts once it is done.
        m_idleSince = now;
        rearmTimer();
        return;
    }
    m_sink.reset();
    m_body.clear();
    releaseReservation();
    m_state = State::Closed;
    m_socket->abort();
}
