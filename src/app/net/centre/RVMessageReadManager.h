#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include "UserSession.h"

#include <memory>
#include <mutex>
#include <vector>

struct RVMessageItem;

// Read receipts and arrive reports. Receipts of seen messages are collected per conversation and
// sent one request per conversation at most once a second; they are kept in the read-record table
// until the server accepts them and resent after the next login. An arrive report tells up to
// which message a conversation or notice group has arrived; an unsent one goes out with the next
// offline sync's arrive batch. Pending receipts belong to the user who saw the messages: when the
// session ends they are stored in that user's read-record table and go out after that user's
// next sign-in; a reply that comes back after the end changes nothing.
class RVMessageReadManager : public QObject, public UserSessionService {
    Q_OBJECT
public:
    static RVMessageReadManager& shared();

    // Queues a read receipt and the writing of the message's read flag (set by the caller).
    // Callable from any thread.
    void insertRecordForRead(const std::shared_ptr<RVMessageItem>& message);
    // The same for many at once, at the cost of one look at what is queued per conversation.
    void insertRecordsForRead(const std::vector<std::shared_ptr<RVMessageItem>>& messages);
    // Queues every stored receipt the server has not accepted yet.
    void reReqForFailReadMessage();
    // Clears the row's unread count and reports the conversation (category 0) or notice group
    // (category 1) as arrived up to the larger of messageId and its newest stored message. What
    // the conversation's row no longer counts is read on every device: its received messages up
    // to there that had no receipt get one (a voice only once it is played).
    void clearChatUserReceivedMessageCountWithContactId(qint64 contactId, qint64 messageId,
                                                        quint64 categoryType);
    // Clears every row's unread count at once (marked-unread flags stay) and reports nothing:
    // the chat list's clear. What still shows those conversations' messages as new (their
    // desktop notifications) is told they are read.
    void clearAllChatUserReceivedMessageCount();
    // A conversation (category 0) that the user has seen only up to seenUpTo (0: none of it):
    // its row keeps unseenCount unread, messages up to seenUpTo become viewed and read, and the
    // conversation is reported arrived up to there, not further.
    void keepUnseenMessagesWithContactId(qint64 contactId, qint64 seenUpTo, int unseenCount);
    void reqForReceiveMessageCountWithContactId(qint64 contactId, qint64 messageId, quint64 messageCode);

    // Both flushes run on the main thread; they are scheduled internally.
    void postReadReq();
    void updateDB();
    void applicationWillTerminateNoti();
    // Stores the pending receipts and read flags in the ending user's store, drops the flushes.
    void userSessionDidEnd() override;

signals:
    // The user has read a received message, or every message of a conversation (category 0);
    // emitted on the thread that said so.
    void messageRead(qint64 chatId, qint64 msgid);
    void conversationRead(qint64 chatId);

private:
    RVMessageReadManager();
    void scheduleOnMain(quint64 RVMessageReadManager::*armedInEpoch, double delay,
                        void (RVMessageReadManager::*flush)());
    void storeReadCache(const QMap<qint64, QString>& cache);
    // Receipts for the conversation's received messages up to upTo that are read by being seen
    // and have had none; read from the store off the main thread.
    void readSeenMessagesUpTo(qint64 chatId, qint64 upTo);

    std::mutex m_readCacheLock; // guards m_readCache
    // Conversation id -> ids awaiting a receipt, each written in decimal and followed by ",".
    QMap<qint64, QString> m_readCache;
    std::mutex m_updateMessagesLock; // guards m_updateMessages
    std::vector<std::shared_ptr<RVMessageItem>> m_updateMessages;
    // Main thread only. The clock epoch in which each flush was scheduled, 0 when none is: a
    // change of the clock's time base drops its tasks, and a flush scheduled before it is gone.
    quint64 m_postReadReqEpoch = 0;
    quint64 m_updateDBEpoch = 0;
};
