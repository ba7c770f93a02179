#pragma once

#include "ConfigApi.h"
#include "ObjectThread.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

class FlatJsonObject;
class IMClientDelegate;
class ReqClientDelegate;
class QWebSocket;

// The one WebSocket of the process, shared by the IM client and the request client. It lives on
// its own thread: public operations may be called from any thread and hop there; delegate
// callbacks are made there. Delays go through the Clock, so tests drive them in virtual time.
class LinkConnection : public QObject {
    Q_OBJECT
public:
    static constexpr double kRequestTimeoutSeconds = 20.0;
    static constexpr double kLoginTimeoutSeconds = 20.0;
    static constexpr double kLogoutTimeoutSeconds = 10.0;
    static constexpr double kPingIntervalSeconds = 30.0;
    // After a failed try the link waits 1 s, then twice as long after each further one, up to
    // this; logins and requests meanwhile wait for the planned try. Once it signs in (or connects,
    // with nobody to sign in) the next wait is 1 s again.
    static constexpr double kMaxReconnectDelaySeconds = 30.0;
    // A server that has not finished the upgrade by then is given up on, as one that refuses it
    // (a wrong Sec-WebSocket-Accept among the ways) is at once.
    static constexpr double kHandshakeTimeoutSeconds = 20.0;
    // No frame or message of the platform's is larger: its server drops a link that leaves 8 MiB
    // unread, so nothing larger could come whole. A larger one ends the connection (1009), and
    // the requests sent on it fail.
    static constexpr quint64 kMaxIncomingBytes = 8 * 1024 * 1024;
    // The server closes a signed-in link with this code when another client signs the same
    // account in from the same device id (a copy of this client's home): this client is signed
    // out for good, as by another device's login. The client's own newer link never closes an
    // older one this way: the login carries this process's instance token, and the server lets
    // the link a client left behind go quietly.
    static constexpr int kReplacedCloseCode = 4409;

    static LinkConnection& shared();

    void setImDelegate(IMClientDelegate* delegate);
    void setReqDelegate(ReqClientDelegate* delegate);
    static void setLogSink(std::function<void(const QString&)> sink);
    static void log(const QString& line);

    void configChanged(bool serverChanged);
    void login(const QString& record);
    void logout();
    void sendRunState(bool background);
    void networkChange();
    // readOnly: the request changes nothing on the server, so when the connection it went out on
    // ends before the reply, it is sent once more on the next connection (within its time-out)
    // instead of failing. Anything else fails then: it may have been done already.
    void request(int reqId, const QString& cmd, const QString& data, bool readOnly = false);
    void cancel(int reqId);
    void keepAlive();

private:
    struct PendingRequest {
        QString cmd;
        QString data;
        qint64 deadlineMs = 0;
        bool sent = false;
        bool readOnly = false;
        bool sentAgain = false; // once asked again after a dropped connection, it is not again
    };

    struct OutgoingRequest {
        int reqId = 0;
        QString cmd;
        QString data;
        qint64 deadlineMs = 0;
        bool readOnly = false;
    };

    LinkConnection();
    void post(std::function<void()> fn);

    // Everything below runs on the link thread.
    void openSocket();
    // Opens the link unless a try is under way or the next one is waiting its turn.
    void openUnlessWaiting();
    void scheduleReconnect();
    void onConnected();
    void onDisconnected();
    // The upgrade failed or took too long: the try is over.
    void onHandshakeFailed(QWebSocket* socket, const QString& reason);
    // Lets go of the current socket without hearing from it again.
    void dropSocket();
    // What every ended try or dropped connection shares: pending work is failed or kept for
    // the next try, which is planned unless the server signed this client out for good. Reads
    // sent on the connection are kept for the next one unless askReadsAgain is false (a reply
    // refused as too large would only be refused again).
    void afterSocketEnded(bool wasConnected, bool replaced, bool askReadsAgain = true);
    // The record is not replayed and no login answer is awaited any more.
    void forgetLogin();
    // Another sign-in took this client's place: the login is forgotten and the app is told.
    void signedOutElsewhere(const QString& text);
    void onTextFrame(const QString& text);
    void sendFrame(const QJsonObject& frame);
    void sendHello();
    void sendLogin();
    void takeOutbox(quint64 burstId);
    void acceptRequests(std::vector<OutgoingRequest> burst);
    void sendRequest(int reqId, PendingRequest& request);
    void handleState(unsigned int state);
    void handleReply(const FlatJsonObject& frame);
    // Fails what went out on the connection that ended; with askReadsAgain, a read not asked again
    // before waits for the next connection instead. True when a read waits so.
    bool failSentRequests(bool askReadsAgain);
    // Fails the reads kept for the next connection: the link's settings have changed since.
    void failKeptReads();
    void scheduleSweep(qint64 dueMs);
    void sweepExpiredRequests();
    void startLoginTimer();
    void schedulePing();
    void deliverState(unsigned int state);
    void deliverReply(int reqId, unsigned int code, const QString& data);
    // Runs fn on the link thread after the delay; a later call with the same slot makes earlier
    // ones stale, so only the newest of each kind fires.
    void after(double seconds, quint64& slot, std::function<void()> fn);

    QWebSocket* m_socket = nullptr;
    bool m_connected = false;
    bool m_stopping = false;
    int m_reconnectAttempts = 0;     // failed tries since the link last signed in
    bool m_reconnectPending = false; // a failed try's successor waits its turn
    quint64 m_reconnectEpoch = 0;    // the clock's time base that wait was set in
    std::optional<QString> m_loginRecord;
    bool m_awaitingLoginState = false;
    bool m_awaitingLogoutState = false;
    std::map<int, PendingRequest> m_requests;
    qint64 m_sweepDueMs = 0;
    quint64 m_sweepEpoch = 0;
    quint64 m_reconnectSlot = 0;
    quint64 m_loginSlot = 0;
    quint64 m_logoutSlot = 0;
    quint64 m_pingSlot = 0;
    quint64 m_sweepSlot = 0;
    quint64 m_handshakeSlot = 0;
    // Tells the server this process's links from those of another process on the same device id.
    const QString m_instance;

    std::mutex m_outboxMutex;              // guards m_outbox and m_outboxBurst
    std::vector<OutgoingRequest> m_outbox; // requests handed over, not yet taken by the link thread
    quint64 m_outboxBurst = 0;             // counts the bursts taken out of m_outbox

    std::recursive_mutex m_delegateMutex; // guards both delegates; held while one is called
    IMClientDelegate* m_imDelegate = nullptr;
    ReqClientDelegate* m_reqDelegate = nullptr;

    ObjectThread m_thread; // last: joined while the members above still exist
};
