#include "LinkConnection.h"

#include "Clock.h"
#include "FlatJsonObject.h"
#include "IMClientDelegate.h"
#include "JsonText.h"
#include "MemoryRelease.h"
#include "ReqClientDelegate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::mutex g_sinkMutex; // guards g_sink
std::function<void(const QString&)> g_sink;

QString str(const char* latin) {
    return QString::fromLatin1(latin);
}

// The member names and frame types that every frame carries: handed out as shared static texts
// instead of being allocated again for each frame. Looked up by length first, since every frame
// asks about four texts.
const QString* frameWord(QStringView text) {
    static const QString kT = QStringLiteral("t");
    static const QString kId = QStringLiteral("id");
    static const QString kFourLetters[] = {QStringLiteral("code"), QStringLiteral("data"),
                                           QStringLiteral("text"), QStringLiteral("push")};
    static const QString kFiveLetters[] = {QStringLiteral("state"), QStringLiteral("reply")};
    static const QString kOtherLogin = QStringLiteral("other_login");
    const auto among = [text](const auto& words) -> const QString* {
        for (const QString& word : words) {
            if (word == text) {
                return &word;
            }
        }
        return nullptr;
    };
    switch (text.size()) {
    case 1:
        return text == kT ? &kT : nullptr;
    case 2:
        return text == kId ? &kId : nullptr;
    case 4:
        return among(kFourLetters);
    case 5:
        return among(kFiveLetters);
    case 11:
        return text == kOtherLogin ? &kOtherLogin : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

LinkConnection& LinkConnection::shared() {
    static auto* instance = new LinkConnection();
    return *instance;
}

LinkConnection::LinkConnection() : m_instance(QUuid::createUuid().toString(QUuid::Id128)) {
    m_thread.start(this, str("imlink"), [this] {
        m_stopping = true;
        if (m_socket) {
            m_socket->abort();
            delete m_socket;
            m_socket = nullptr;
        }
    });
}

void LinkConnection::post(std::function<void()> fn) {
    // Requests handed over before this call go out before it: the burst still waiting for the
    // link thread is closed here and travels with fn, so a request made right after a login or a
    // change of user cannot overtake it and be answered for the previous user.
    std::lock_guard lock(m_outboxMutex);
    if (!m_outbox.empty()) {
        ++m_outboxBurst;
    }
    QMetaObject::invokeMethod(
        this,
        [this, earlier = std::exchange(m_outbox, {}), fn = std::move(fn)]() mutable {
            acceptRequests(std::move(earlier));
            fn();
        },
        Qt::QueuedConnection);
}

void LinkConnection::setImDelegate(IMClientDelegate* delegate) {
    std::lock_guard lock(m_delegateMutex);
    m_imDelegate = delegate;
}

void LinkConnection::setReqDelegate(ReqClientDelegate* delegate) {
    std::lock_guard lock(m_delegateMutex);
    m_reqDelegate = delegate;
}

void LinkConnection::setLogSink(std::function<void(const QString&)> sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void LinkConnection::log(const QString& line) {
    std::function<void(const QString&)> sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink) {
        sink(line);
    }
}

void LinkConnection::configChanged(bool serverChanged) {
    post([this, serverChanged] {
        if (!serverChanged) {
            failKeptReads();
            if (m_connected) {
                sendHello();
            }
            return;
        }
        forgetLogin();
        m_awaitingLogoutState = false;
        ++m_logoutSlot;
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            const int reqId = it->first;
            it = m_requests.erase(it);
            deliverReply(reqId, 2, {});
        }
        m_reconnectAttempts = 0;
        openSocket();
    });
}

void LinkConnection::login(const QString& record) {
    post([this, record] {
        m_loginRecord = record;
        if (m_connected) {
            sendLogin();
        } else {
            startLoginTimer();
            openUnlessWaiting();
        }
    });
}

void LinkConnection::logout() {
    post([this] {
        forgetLogin();
        if (!m_connected) {
            // Without a connection the server forgets the login with the socket.
            deliverState(3);
            return;
        }
        m_awaitingLogoutState = true;
        sendFrame(QJsonObject{{str("t"), str("logout")}});
        after(kLogoutTimeoutSeconds, m_logoutSlot, [this] {
            if (m_awaitingLogoutState) {
                m_awaitingLogoutState = false;
                deliverState(7);
            }
        });
    });
}

void LinkConnection::sendRunState(bool background) {
    post([this, background] {
        if (m_connected) {
            sendFrame(QJsonObject{{str("t"), background ? str("bg") : str("fg")}});
        } else if (!background && !m_socket) {
            m_reconnectAttempts = 0;
            openSocket();
        }
    });
}

void LinkConnection::networkChange() {
    post([this] {
        if (!m_connected) {
            m_reconnectAttempts = 0;
            openSocket();
        }
    });
}

void LinkConnection::request(int reqId, const QString& cmd, const QString& data, bool readOnly) {
    const qint64 deadline = Clock::nowMs() + qint64(kRequestTimeoutSeconds * 1000);
    bool firstOfBurst = false;
    quint64 burstId = 0;
    {
        std::lock_guard lock(m_outboxMutex);
        firstOfBurst = m_outbox.empty();
        burstId = m_outboxBurst;
        m_outbox.push_back(OutgoingRequest{reqId, cmd, data, deadline, readOnly});
    }
    // One hop per burst rather than per request: the link thread takes everything queued by the
    // time it gets there, and the frames leave in one write.
    if (firstOfBurst) {
        QMetaObject::invokeMethod(
            this, [this, burstId] { takeOutbox(burstId); }, Qt::QueuedConnection);
    }
}

void LinkConnection::takeOutbox(quint64 burstId) {
    std::vector<OutgoingRequest> burst;
    {
        std::lock_guard lock(m_outboxMutex);
        // A burst closed by a later operation went with it; what is queued now came after that
        // operation and waits for its own hop.
        if (burstId != m_outboxBurst) {
            return;
        }
        ++m_outboxBurst;
        burst.swap(m_outbox);
    }
    acceptRequests(std::move(burst));
}

void LinkConnection::acceptRequests(std::vector<OutgoingRequest> burst) {
    if (burst.empty()) {
        return;
    }
    qint64 earliestDeadline = burst.front().deadlineMs;
    for (OutgoingRequest& outgoing : burst) {
        earliestDeadline = std::min(earliestDeadline, outgoing.deadlineMs);
        auto& request = m_requests[outgoing.reqId];
        request = PendingRequest{std::move(outgoing.cmd), std::move(outgoing.data), outgoing.deadlineMs,
                                 false, outgoing.readOnly};
        if (m_connected) {
            sendRequest(outgoing.reqId, request);
        }
    }
    if (!m_connected) {
        openUnlessWaiting();
    }
    scheduleSweep(earliestDeadline);
}

void LinkConnection::cancel(int reqId) {
    post([this, reqId] { m_requests.erase(reqId); });
}

void LinkConnection::keepAlive() {
    post([this] {
        if (m_connected) {
            m_socket->ping();
        } else if (!m_socket) {
            m_reconnectAttempts = 0;
            openSocket();
        }
    });
}

void LinkConnection::after(double seconds, quint64& slot, std::function<void()> fn) {
    const quint64 generation = ++slot;
    quint64* slotPtr = &slot;
    Clock::schedule(seconds, [this, generation, slotPtr, fn = std::move(fn)] {
        post([generation, slotPtr, fn] {
            if (*slotPtr == generation) {
                fn();
            }
        });
    });
}

void LinkConnection::openUnlessWaiting() {
    // After a failed try the next one waits its turn: opening again at once for every login or
    // request would only be refused again, and each refusal would lengthen the wait. (A change of
    // time base drops the waiting try with every other scheduled task.)
    const bool waiting = m_reconnectPending && m_reconnectEpoch == Clock::epoch();
    if (!m_socket && !waiting) {
        openSocket();
    }
}

void LinkConnection::openSocket() {
    if (m_stopping) {
        return;
    }
    ++m_reconnectSlot;
    m_reconnectPending = false;
    const QUrl url = ConfigApi::values().server;
    if (m_socket) {
        dropSocket();
    }
    const bool wasConnected = m_connected;
    m_connected = false;
    if (wasConnected) {
        failSentRequests(false);
    }
    if (!url.isValid()) {
        return;
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    // A message goes out in one frame: Qt would cut a long one into 512 KiB frames by bytes,
    // inside a character, and a server that checks UTF-8 frame by frame (Qt's own does) refuses
    // that with 1007, as it would a long Chinese text from the composer.
    socket->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
    connect(socket, &QWebSocket::connected, this, &LinkConnection::onConnected);
    connect(socket, &QWebSocket::disconnected, this, &LinkConnection::onDisconnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &LinkConnection::onTextFrame);
    // Qt reports a refused upgrade (a wrong Sec-WebSocket-Accept among them) as an error and
    // leaves the socket open until the server closes it.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                if (socket == m_socket && !m_connected) {
                    onHandshakeFailed(socket, socket->errorString());
                }
            });
    after(kHandshakeTimeoutSeconds, m_handshakeSlot, [this] {
        if (m_socket && !m_connected) {
            onHandshakeFailed(m_socket, str("the upgrade took too long"));
        }
    });
    log(str("link: connecting to %1").arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    socket->open(url);
}

void LinkConnection::scheduleReconnect() {
    if (m_stopping || !ConfigApi::values().server.isValid()) {
        return;
    }
    const double delay = std::min(kMaxReconnectDelaySeconds, double(1 << std::min(m_reconnectAttempts, 5)));
    ++m_reconnectAttempts;
    log(str("link: reconnecting in %1 s").arg(delay));
    m_reconnectPending = true;
    m_reconnectEpoch = Clock::epoch();
    after(delay, m_reconnectSlot, [this] { openSocket(); });
}

void LinkConnection::onConnected() {
    m_connected = true;
    ++m_handshakeSlot;
    if (!m_loginRecord) {
        // Nobody to sign in: the link is all there is to wait for.
        m_reconnectAttempts = 0;
    }
    log(str("link: connected"));
    sendHello();
    if (m_loginRecord) {
        sendLogin();
    }
    for (auto& [reqId, request] : m_requests) {
        if (!request.sent) {
            sendRequest(reqId, request);
        }
    }
    schedulePing();
}

void LinkConnection::onDisconnected() {
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (socket != m_socket) {
        return;
    }
    log(str("link: disconnected (%1)")
            .arg(m_socket->closeReason().isEmpty() ? m_socket->errorString() : m_socket->closeReason()));
    const bool wasConnected = m_connected;
    const bool replaced = wasConnected && m_loginRecord && m_socket->closeCode() == kReplacedCloseCode;
    const bool tooLarge = m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData;
    m_connected = false;
    m_socket->deleteLater();
    m_socket = nullptr;
    afterSocketEnded(wasConnected, replaced, !tooLarge);
    if (tooLarge) {
        // What the refused message took is handed back, not kept for the next one.
        memory_release::returnFreedMemory();
    }
}

void LinkConnection::onHandshakeFailed(QWebSocket* socket, const QString& reason) {
    if (socket != m_socket || m_connected) {
        return;
    }
    log(str("link: the upgrade failed (%1)").arg(reason));
    dropSocket();
    afterSocketEnded(false, false);
}

void LinkConnection::dropSocket() {
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void LinkConnection::afterSocketEnded(bool wasConnected, bool replaced, bool askReadsAgain) {
    ++m_pingSlot;
    ++m_handshakeSlot;
    bool readsWait = false;
    if (wasConnected) {
        // Without a next try, a read kept for it would only wait for its time-out.
        const bool nextTry = !replaced && !m_stopping && ConfigApi::values().server.isValid();
        readsWait = failSentRequests(askReadsAgain && nextTry);
    }
    if (m_awaitingLogoutState) {
        m_awaitingLogoutState = false;
        ++m_logoutSlot;
        deliverState(3);
    }
    if (replaced) {
        // Replaying the record would sign the other client out in turn, and so on for ever.
        log(str("link: signed in again elsewhere with this device id; not reconnecting"));
        signedOutElsewhere(str("replaced by a newer sign-in"));
        return;
    }
    if (m_loginRecord && !m_awaitingLoginState) {
        startLoginTimer();
    }
    if (readsWait) {
        // Someone waits for a read the dropped connection carried: the link comes back at once
        // rather than after the wait meant for failed tries. A read is asked again once only, so
        // this does not repeat; a try that fails waits as usual.
        ++m_reconnectAttempts;
        log(str("link: reconnecting at once for the reads it asks again"));
        post([this] {
            if (!m_socket) {
                openSocket();
            }
        });
        return;
    }
    scheduleReconnect();
}

void LinkConnection::forgetLogin() {
    m_loginRecord.reset();
    m_awaitingLoginState = false;
    ++m_loginSlot;
}

void LinkConnection::signedOutElsewhere(const QString& text) {
    forgetLogin();
    std::lock_guard lock(m_delegateMutex);
    if (m_imDelegate) {
        m_imDelegate->onOtherLogin(text);
    }
}

bool LinkConnection::failSentRequests(bool askReadsAgain) {
    // A reply can no longer come for what went out on the dropped socket. A read is asked once
    // more on the next connection: a connection may end for reasons of its own (a server that
    // stalled mid-frame: Qt's WebSocket gives up on the rest of a frame after about 5 s), and a
    // person who opened a page expects it to load once the link is back. Anything else fails at
    // once instead of waiting for the time-out, and is not sent twice.
    bool kept = false;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        PendingRequest& request = it->second;
        if (request.sent && askReadsAgain && request.readOnly && !request.sentAgain) {
            request.sent = false;
            request.sentAgain = true;
            kept = true;
            ++it;
        } else if (request.sent) {
            const int reqId = it->first;
            it = m_requests.erase(it);
            deliverReply(reqId, 2, {});
        } else {
            ++it;
        }
    }
    return kept;
}

void LinkConnection::failKeptReads() {
    // Asked under the settings before (another user's, say): not answered under these.
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (!it->second.sent && it->second.sentAgain) {
            const int reqId = it->first;
            it = m_requests.erase(it);
            deliverReply(reqId, 2, {});
        } else {
            ++it;
        }
    }
}

void LinkConnection::sendFrame(const QJsonObject& frame) {
    if (m_socket && m_connected) {
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
}

void LinkConnection::sendHello() {
    const auto config = ConfigApi::values();
    QJsonObject hello{{str("t"), str("hello")},       {str("project"), config.project},
                      {str("env"), config.env},       {str("uid"), qint64(config.uid)},
                      {str("cookie"), config.cookie}, {str("ua"), config.userAgent}};
    if (!config.deviceId.isEmpty()) {
        hello.insert(str("deviceid"), config.deviceId);
    }
    sendFrame(hello);
}

void LinkConnection::sendLogin() {
    const QJsonDocument record = QJsonDocument::fromJson(m_loginRecord->toUtf8());
    sendFrame(QJsonObject{
        {str("t"), str("login")}, {str("record"), record.object()}, {str("instance"), m_instance}});
    startLoginTimer();
}

void LinkConnection::startLoginTimer() {
    m_awaitingLoginState = true;
    after(kLoginTimeoutSeconds, m_loginSlot, [this] {
        if (m_awaitingLoginState) {
            m_awaitingLoginState = false;
            log(str("link: login timed out"));
            deliverState(1);
        }
    });
}

void LinkConnection::schedulePing() {
    after(kPingIntervalSeconds, m_pingSlot, [this] {
        if (m_connected) {
            m_socket->ping();
            schedulePing();
        }
    });
}

void LinkConnection::sendRequest(int reqId, PendingRequest& request) {
    request.sent = true;
    if (!m_socket || !m_connected) {
        return;
    }
    // Written out by hand, as QJsonDocument would write {"cmd","data","id","t"}: requests are the
    // link's busiest frame, and building an object for each cost more than sending it.
    QString frame;
    frame.reserve(request.cmd.size() + request.data.size() + 48);
    frame += u'{';
    JsonText::appendKey(frame, QLatin1StringView("cmd"));
    JsonText::appendString(frame, request.cmd);
    frame += u',';
    JsonText::appendKey(frame, QLatin1StringView("data"));
    JsonText::appendString(frame, request.data);
    frame += u',';
    JsonText::appendKey(frame, QLatin1StringView("id"));
    frame += QString::number(reqId);
    frame += QLatin1StringView(R"(,"t":"req"})");
    m_socket->sendTextMessage(frame);
}

void LinkConnection::onTextFrame(const QString& text) {
    std::optional<FlatJsonObject> frame = FlatJsonObject::parse(text, frameWord);
    if (!frame) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            log(str("link: ignored a frame that is not a JSON object"));
            return;
        }
        frame = FlatJsonObject::fromJsonObject(document.object());
    }
    const QString type = frame->string(QLatin1StringView("t"));
    if (type == QLatin1StringView("reply")) {
        handleReply(*frame);
    } else if (type == QLatin1StringView("state")) {
        const int state = frame->integer(QLatin1StringView("state"), -1);
        if (state >= 0) {
            handleState(unsigned(state));
        }
    } else if (type == QLatin1StringView("push")) {
        const QString pushed = frame->string(QLatin1StringView("text"));
        std::lock_guard lock(m_delegateMutex);
        if (m_imDelegate) {
            m_imDelegate->onMessage(pushed);
        }
    } else if (type == QLatin1StringView("other_login")) {
        signedOutElsewhere(frame->string(QLatin1StringView("text")));
    } else {
        log(str("link: ignored a frame of type \"%1\"").arg(type.left(32)));
    }
}

void LinkConnection::handleState(unsigned int state) {
    switch (state) {
    case 0:
        m_awaitingLoginState = false;
        ++m_loginSlot;
        // Signed in: the next drop is tried again after the shortest wait. A server that takes the
        // link and closes it before the sign-in lengthens the wait as one that refuses it does.
        m_reconnectAttempts = 0;
        break;
    case 2:
    case 6:
        // Forced off: replaying this record would only be refused again.
        forgetLogin();
        break;
    case 3:
    case 7:
        m_awaitingLogoutState = false;
        ++m_logoutSlot;
        break;
    default:
        break;
    }
    deliverState(state);
}

void LinkConnection::handleReply(const FlatJsonObject& frame) {
    const int reqId = frame.integer(QLatin1StringView("id"));
    auto it = m_requests.find(reqId);
    if (it == m_requests.end()) {
        return; // cancelled, timed out or already answered
    }
    m_requests.erase(it);
    const int code = frame.integer(QLatin1StringView("code"), 2);
    deliverReply(reqId, unsigned(std::max(code, 0)), frame.string(QLatin1StringView("data")));
}

void LinkConnection::scheduleSweep(qint64 dueMs) {
    // A change of time base (real or virtual, or a new virtual start) drops scheduled work, so
    // a sweep planned under an earlier time base no longer counts.
    const quint64 epoch = Clock::epoch();
    if (m_sweepDueMs != 0 && m_sweepDueMs <= dueMs && m_sweepEpoch == epoch) {
        return;
    }
    m_sweepDueMs = dueMs;
    m_sweepEpoch = epoch;
    after(double(std::max<qint64>(0, dueMs - Clock::nowMs())) / 1000.0, m_sweepSlot,
          [this] { sweepExpiredRequests(); });
}

void LinkConnection::sweepExpiredRequests() {
    m_sweepDueMs = 0;
    const qint64 now = Clock::nowMs();
    qint64 nextDue = 0;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (it->second.deadlineMs <= now) {
            const int reqId = it->first;
            it = m_requests.erase(it);
            deliverReply(reqId, 2, {});
        } else {
            nextDue = nextDue == 0 ? it->second.deadlineMs : std::min(nextDue, it->second.deadlineMs);
            ++it;
        }
    }
    if (nextDue != 0) {
        scheduleSweep(nextDue);
    }
}

void LinkConnection::deliverState(unsigned int state) {
    std::lock_guard lock(m_delegateMutex);
    if (m_imDelegate) {
        m_imDelegate->onNetStat(state);
    }
}

void LinkConnection::deliverReply(int reqId, unsigned int code, const QString& data) {
    std::lock_guard lock(m_delegateMutex);
    if (m_reqDelegate) {
        m_reqDelegate->onResponce(unsigned(reqId), code, data);
    }
}
