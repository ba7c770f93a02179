/*
 * Collects read messages, announces them by signal, and passes them on through two delayed flushes
 * on the main thread: one sends receipts to the server, the other writes read flags to the store.
 * Receipts are stored before they are sent and deleted on a successful reply, so failed ones can
 * be read back and queued again. Opening or clearing a chat also zeroes its unread count and
 * reports the highest message id that arrived, remembered per contact and code. Work that crosses
 * threads or waits for a reply carries the session token and is dropped once that session has
 * ended.
 */
#include "RVMessageReadManager.h"

#include "AppState.h"
#include "Clock.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageCenterRequester.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageReadRecordItem.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVReadRecordDBHelper.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

constexpr double kReceiptFlushDelay = 1.0;
// Shorter than the receipt delay, so the local read flags and the counts that depend on them do
// not wait for the network batch.
constexpr double kReadFlagFlushDelay = 0.3;
// The server reads a receipt's first 200 msgids only; a longer one goes in parts, so no record
// is deleted for a msgid the server never read.
constexpr qsizetype kReceiptMsgidsPerRequest = 200;
// The two codes go out as "code" in the arrive report and also select the stored report row, so
// one contact id can hold a separate report under each code.
constexpr quint64 kCodeChatMessage = 5;
constexpr quint64 kCodeNotice = 2;
constexpr quint64 kCategoryConversation = 0;
constexpr quint64 kCategoryNoticeGroup = 1;

} // namespace

RVMessageReadManager& RVMessageReadManager::shared() {
    // Never deleted, so the delayed blocks and callbacks that capture the bare pointer cannot
    // outlive it.
    static RVMessageReadManager* instance = new RVMessageReadManager();
    return *instance;
}

RVMessageReadManager::RVMessageReadManager() {
    // Its flushes and the terminate observer run on the main thread, wherever it was made.
    if (auto* app = QCoreApplication::instance()) {
        moveToThread(app->thread());
    }
    NotificationCenter::defaultCenter().addObserver(
        AppState::WillTerminateNotification, this,
        [this](const Notification&) { applicationWillTerminateNoti(); });
    UserSession::addService(this);
}

void RVMessageReadManager::insertRecordForRead(const std::shared_ptr<RVMessageItem>& message) {
    insertRecordsForRead({message});
}

// Queues each new message for both flushes. Null messages, id 0 and ids already waiting in the
// cache are skipped, as are repeats within the batch: with "11,12," cached, a batch of 12, 13, 13
// queues 13 once and leaves "11,12,13,". An id is only remembered until the receipt flush empties
// the cache; after that the same message would be queued again.
void RVMessageReadManager::insertRecordsForRead(const std::vector<std::shared_ptr<RVMessageItem>>& messages) {
    std::vector<std::shared_ptr<RVMessageItem>> queued;
    {
        std::lock_guard lock(m_readCacheLock);
        std::map<qint64, QSet<QString>> pending; // of each conversation met, read once
        for (const auto& message : messages) {
            if (!message || message->msgid == 0) {
                continue;
            }
            // The second value is true when the chat was newly inserted, so the cached list is
            // split once per chat and not once per message.
            auto [ids, met] = pending.try_emplace(message->chatId);
            if (met) {
                const QStringList listed =
                    m_readCache.value(message->chatId).split(QLatin1Char(','), Qt::SkipEmptyParts);
                ids->second = QSet<QString>(listed.begin(), listed.end());
            }
            const QString id = QString::number(message->msgid);
            if (ids->second.contains(id)) {
                continue;
            }
            ids->second.insert(id);
            // Every id ends with a comma, so appending needs no check for a first entry; readers
            // split with SkipEmptyParts to drop the empty tail.
            m_readCache[message->chatId] += id + QLatin1Char(',');
            queued.push_back(message);
        }
    }
    if (queued.empty()) {
        return;
    }
    for (const auto& message : queued) {
        // Emitted after the cache lock is released, so a directly connected slot may call back
        // into this class without blocking on it.
        emit messageRead(message->chatId, message->msgid);
    }
    scheduleOnMain(&RVMessageReadManager::m_postReadReqEpoch, kReceiptFlushDelay,
                   &RVMessageReadManager::postReadReq);
    {
        std::lock_guard lock(m_updateMessagesLock);
        m_updateMessages.insert(m_updateMessages.end(), queued.begin(), queued.end());
    }
    scheduleOnMain(&RVMessageReadManager::m_updateDBEpoch, kReadFlagFlushDelay,
                   &RVMessageReadManager::updateDB);
}

// Arms at most one pending flush per mark. The messages are queued before this is called, so they
// are taken either by the flush already waiting or by a new one. Later calls do not push the flush
// back: receipts queued at 0, 0.2 and 0.9 all leave with the flush armed at 0.
void RVMessageReadManager::scheduleOnMain(quint64 RVMessageReadManager::*armedInEpoch, double delay,
                                          void (RVMessageReadManager::*flush)()) {
    dispatch::onMain([this, armedInEpoch, delay, flush] {
        const quint64 epoch = Clock::epoch();
        // The mark is 0 when nothing is armed. One left from another epoch does not match either,
        // so it cannot block a new flush.
        if (this->*armedInEpoch == epoch) {
            return;
        }
        this->*armedInEpoch = epoch;
        dispatch::mainAfter(
            delay, [this, flush] { (this->*flush)(); }, this);
    });
}

void RVMessageReadManager::postReadReq() {
    // Cleared before the cache is taken, so a read that comes in after the swap can arm the next
    // flush.
    m_postReadReqEpoch = 0;
    QMap<qint64, QString> cache;
    {
        std::lock_guard lock(m_readCacheLock);
        cache.swap(m_readCache);
    }
    // Must come before the requests: a receipt whose request fails, or whose reply never comes,
    // then still has a record for reReqForFailReadMessage to pick up.
    storeReadCache(cache);
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        const qint64 chatId = it.key();
        const QStringList msgids = it.value().split(QLatin1Char(','), Qt::SkipEmptyParts);
        // With 450 ids this sends parts of 200, 200 and 50. Each reply deletes only the ids of its
        // own part, so one failed part keeps its records while the others are cleared.
        for (qsizetype from = 0; from < msgids.size(); from += kReceiptMsgidsPerRequest) {
            const QString ids = msgids.mid(from, kReceiptMsgidsPerRequest).join(QLatin1Char(','));
            RVMessageCenterRequester::send(
                QStringLiteral("msg.member.msg.read"), {{QStringLiteral("msgid"), ids}},
                [chatId, ids, session = UserSession::currentToken()](int status, int, const QString&,
                                                                     const QJsonValue&) {
                    // Replies come on the main thread, where sessions end.
                    if (status == 0 && UserSession::isCurrent(session)) {
                        RVReadRecordDBHelper::deleteReadRecordWithChatId(chatId, ids);
                    }
                });
        }
    }
}

// Runs from the timer and directly from userSessionDidEnd, so the list may already be empty. It is
// swapped out under the lock and written after the lock is released, which keeps the store write
// from holding up threads that are queuing reads.
void RVMessageReadManager::updateDB() {
    m_updateDBEpoch = 0;
    std::vector<std::shared_ptr<RVMessageItem>> messages;
    {
        std::lock_guard lock(m_updateMessagesLock);
        messages.swap(m_updateMessages);
    }
    if (messages.empty()) {
        return;
    }
    std::vector<qint64> lowered;
    // The rows that counted these messages count them no more: the chat list and the badges
    // follow at once, not when the person leaves the chat.
    if (RVMessageDBHelper::updateMessagesRead(messages, &lowered) && !lowered.empty()) {
        NotificationCenter::defaultCenter().post(RVMessageCenterDidMessageReadNotification);
    }
}

// Feeds the stored receipts back through the normal queue, so they are batched and deduplicated
// with fresh reads and deleted by the same reply handler.
void RVMessageReadManager::reReqForFailReadMessage() {
    dispatch::globalAsync([this, session = UserSession::currentToken()] {
        auto records = RVReadRecordDBHelper::selectAllFailReadRecords();
        // Queued on the main thread, where sessions end, so one user's records never join the
        // next user's receipts.
        dispatch::mainAsync([this, session, records = std::move(records)] {
            if (!UserSession::isCurrent(session)) {
                return;
            }
            for (const auto& record : records) {
                if (record->messageId == 0) {
                    continue;
                }
                // Only the chat and message ids are filled in; every other field keeps its
                // default, so code reached from the queue must not rely on more for these
                // messages.
                auto message = std::make_shared<RVMessageItem>();
                message->chatId = record->contactId;
                message->msgid = record->messageId;
                insertRecordForRead(message);
            }
        });
    });
}

void RVMessageReadManager::storeReadCache(const QMap<qint64, QString>& cache) {
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        RVReadRecordDBHelper::insertReadRecordWithChatId(it.key(), it.value());
    }
}

void RVMessageReadManager::applicationWillTerminateNoti() {
    QMap<qint64, QString> cache;
    {
        std::lock_guard lock(m_readCacheLock);
        // Copied, not swapped: the cache stays whole, so a receipt flush that still gets to run
        // finds its ids.
        cache = m_readCache;
    }
    storeReadCache(cache);
}

// The order matters. Pending flushes are cancelled first so none fires into the next session, and
// the marks are reset because a cancelled flush never clears its own, which would block arming
// within the same epoch. Receipts are only stored here, not sent, while the read flags are written
// at once.
void RVMessageReadManager::userSessionDidEnd() {
    dispatch::cancelAll(this);
    m_postReadReqEpoch = 0;
    m_updateDBEpoch = 0;
    QMap<qint64, QString> cache;
    {
        std::lock_guard lock(m_readCacheLock);
        cache.swap(m_readCache);
    }
    storeReadCache(cache);
    updateDB();
}

// The row's count is zeroed for any category, but only the two known ones go on to report. For a
// notice group, contactId doubles as the message type used to look up the newest notice.
void RVMessageReadManager::clearChatUserReceivedMessageCountWithContactId(qint64 contactId, qint64 messageId,
                                                                          quint64 categoryType) {
    RVChatListDBHelper::updateChatlistUnReadCountZeroWithContactId(contactId, categoryType);
    if (categoryType == kCategoryNoticeGroup) {
        const qint64 newest = RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(contactId);
        reqForReceiveMessageCountWithContactId(contactId, std::max(messageId, newest), kCodeNotice);
    } else if (categoryType == kCategoryConversation) {
        emit conversationRead(contactId);
        RVMessageDBHelper::updateMessagesViewedWithChatId(contactId);
        const auto newest = RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(contactId);
        // The caller's id may lag behind the store, or the store may hold nothing for this chat.
        // Given 120 with 135 stored, 135 is reported; with no stored message, 120 is; if both are
        // 0, no report or receipt follows.
        const qint64 maximum = std::max(messageId, newest ? newest->msgid : 0);
        if (maximum != 0) {
            reqForReceiveMessageCountWithContactId(contactId, maximum, kCodeChatMessage);
            readSeenMessagesUpTo(contactId, maximum);
        }
    }
}

// Both callers mark the chat's messages as viewed before calling this. The store is read off the
// main thread, and the result joins the ordinary receipt queue.
void RVMessageReadManager::readSeenMessagesUpTo(qint64 chatId, qint64 upTo) {
    dispatch::globalAsync([this, chatId, upTo, session = UserSession::currentToken()] {
        RVMessageList unread = RVMessageDBHelper::selectUnreadSeenMessagesWithChatId(chatId, upTo);
        for (const auto& message : unread) {
            // Changes only the loaded objects; the stored flag follows when updateDB writes the
            // queued messages.
            message->isRead = true;
        }
        // Queued on the main thread, where sessions end: the store read may be the next user's.
        dispatch::mainAsync([this, session, unread = std::move(unread)] {
            if (UserSession::isCurrent(session)) {
                insertRecordsForRead(unread);
            }
        });
    });
}

// Works on the counts alone: no arrive report or receipt is sent from here. If the update fails,
// no signal goes out, so listeners do not show chats as read while the store still counts them.
void RVMessageReadManager::clearAllChatUserReceivedMessageCount() {
    const auto rows = RVChatListDBHelper::selectChatList();
    if (!RVChatListDBHelper::updateAllChatlistUnReadCountZero()) {
        return;
    }
    for (const auto& row : rows) {
        if (row->categoryType == kCategoryConversation) {
            emit conversationRead(row->groupId);
        }
    }
}

// For a chat left with messages still unseen: the row keeps unseenCount, and only messages up to
// seenUpTo are marked viewed, reported and receipted. A seenUpTo of 0 changes the count alone.
void RVMessageReadManager::keepUnseenMessagesWithContactId(qint64 contactId, qint64 seenUpTo,
                                                           int unseenCount) {
    auto row = std::make_shared<RVChatListItem>();
    row->groupId = contactId;
    row->categoryType = kCategoryConversation;
    row->unReadCount = unseenCount;
    RVChatListDBHelper::updateChatlistUnReadCountWithChatlist({row});
    if (seenUpTo != 0) {
        RVMessageDBHelper::updateMessagesViewedWithChatId(contactId, seenUpTo);
        reqForReceiveMessageCountWithContactId(contactId, seenUpTo, kCodeChatMessage);
        readSeenMessagesUpTo(contactId, seenUpTo);
    }
}

void RVMessageReadManager::reqForReceiveMessageCountWithContactId(qint64 contactId, qint64 messageId,
                                                                  quint64 messageCode) {
    const auto stored = RVReadRecordDBHelper::selectReceiveMessageWithContactId(contactId, messageCode);
    // With 150 already delivered, a call for 120 stops here, while a repeated 150 is sent again
    // because the comparison is strict. An id of 0 is never stopped by this check.
    if (stored && stored->messageId > messageId && messageId != 0 && stored->isSuccess) {
        return; // a later report was delivered already
    }
    // Stored as unsent before the request leaves, so the report is not lost if the process ends
    // before the reply.
    RVReadRecordDBHelper::insertReceiveMessageWithContactId(contactId, messageId, messageCode, false);
    const QVariantMap paramer{{QStringLiteral("code"), QString::number(messageCode)},
                              {QStringLiteral("srcid"), QString::number(contactId)},
                              {QStringLiteral("max_msgid"), QString::number(messageId)}};
    RVMessageCenterRequester::send(
        QStringLiteral("msg.member.msg.arrive"), paramer,
        [contactId, messageId, messageCode,
         session = UserSession::currentToken()](int status, int, const QString&, const QJsonValue&) {
            if (status != 0 || !UserSession::isCurrent(session)) {
                return; // stays unsent: the next sync's arrive batch carries it
            }
            const auto now = RVReadRecordDBHelper::selectReceiveMessageWithContactId(contactId, messageCode);
            // A later report stored meanwhile is kept, sent or not, so it is never lost.
            if (now && (now->messageId > messageId || (now->messageId == messageId && now->isSuccess))) {
                return;
            }
            // Reached when the row is missing, holds a lower id, or holds this id still unsent. If
            // 120 was in flight and 135 has been stored since, the reply for 120 has already
            // returned above and 135 keeps its own state.
            RVReadRecordDBHelper::insertReceiveMessageWithContactId(contactId, messageId, messageCode, true);
        });
}
