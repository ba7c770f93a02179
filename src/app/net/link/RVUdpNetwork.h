#pragma once

#include "RVUdpNetworkTask.h"
#include "ReqClientDelegate.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

class QObject;
class ReqClient;
class RVUdpNetworkCallbackDelegate;

// The one request client of the app: each business call is a named interface with string
// parameters, carried over the IM link and answered by a JSON envelope {"code","msg","data"}.
// Completions run on the main thread, never inside the call that asked.
class RVUdpNetwork : public ReqClientDelegate {
public:
    using Completion = RVUdpNetworkTask::Completion;

    inline static const QString kParameterErrorText = QStringLiteral("参数错误");
    inline static const QString kTimeoutText = QStringLiteral("请求超时，请稍后重试");
    inline static const QString kEmptyReplyText = QStringLiteral("请求失败，请稍后重试");
    inline static const QString kJsonErrorText = QStringLiteral("Json解析错误");

    static RVUdpNetwork& shared();

    // The request id, or -1 (nothing sent, handler never called) for an empty interface name.
    int reqWithInterface(const QString& interface, const QVariantMap& paramer, Completion completionHandler);
    // The handler of a cancelled id is never called.
    void reqCancel(int reqGuid);

    // The signing token: 32 upper-case hex digits.
    [[nodiscard]] static QString secretKeyWithParamer(const QVariantMap& paramer);
    // Reply codes that mean the account logged in elsewhere: never handed to a caller.
    [[nodiscard]] static bool isOtherDeviceCode(const QString& codeText);
    // Interfaces that only read (pages, details, lists, profiles): the link asks one of them
    // again on its next connection when the connection it went out on ends before the reply.
    // Anything that changes the server (sends, reads reported, sign-ins, withdrawals) is not
    // among them: it may have been done already.
    [[nodiscard]] static bool isReadOnlyInterface(const QString& interface);

    void didApplicationDidBecomeActive();
    void didNetworkStatusChanged(const QVariant& ignored);

    void onResponce(unsigned int reqId, unsigned int code, const QString& data) override;

    void setCallbackDelegate(RVUdpNetworkCallbackDelegate* delegate) { m_callbackDelegate = delegate; }
    [[nodiscard]] RVUdpNetworkCallbackDelegate* callbackDelegate() const { return m_callbackDelegate; }
    [[nodiscard]] int reqGuid() const { return m_reqGuid; }
    [[nodiscard]] int pendingCount() const;

    // Parameters as the text sent: pretty-printed JSON, or "" for none.
    [[nodiscard]] static QString stringWithDictionary(const QVariantMap& paramer);

private:
    struct Envelope {
        unsigned int status = 3;
        int code = -1;
        QString msg;
        QVariant data;
        bool readable = false; // the reply was an envelope
        QString codeText;      // set when it was
    };

    RVUdpNetwork();
    void commonInit();
    int backReqGuid();
    // Calls nothing, so the link's thread reads a large reply and the main thread never waits
    // for it.
    [[nodiscard]] static Envelope udpParserData(const QByteArray& data);
    void finishReply(int reqId, unsigned int transportCode, const Envelope& envelope);
    // Main thread: answers the replies waiting in the inbox, oldest first.
    void finishWaitingReplies();
    void outPutLog(const QString& line) const;
    std::optional<RVUdpNetworkTask> takeTask(int reqId);

    std::atomic<int> m_reqGuid{0};
    std::atomic<RVUdpNetworkCallbackDelegate*> m_callbackDelegate{nullptr};
    std::unique_ptr<ReqClient> m_reqClient;
    std::unique_ptr<QObject> m_observerContext;
    mutable std::mutex m_lock; // "com.rovik.common.networking.manager.lock": guards the task map
    std::unordered_map<int, RVUdpNetworkTask> m_mutableTaskDelegatesKeyedByGuid;

    struct WaitingReply {
        int reqId = 0;
        unsigned int transportCode = 0;
        Envelope envelope; // read already, when the transport code is 0
    };
    std::mutex m_inboxLock;           // guards the two below
    std::deque<WaitingReply> m_inbox; // replies handed over by the link, not yet answered on main
    bool m_inboxDrainQueued = false;  // a drain is queued on the main thread and has not begun
};
