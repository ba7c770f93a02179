/*
 * Brings the local chat messages and notices up to date with the server, one run at a time. A run
 * first sends the arrival reports still marked as failed, then asks for sync pages, storing each
 * on the global queue and requesting the next from the main one, until a page says it is the last.
 * The chat list is then rebuilt and the gathered messages are posted to observers. Steps carry
 * their run's number and drop out once it is no longer current, which is how abandonRun stops work
 * in flight; a failed request leads to a delayed new run.
 */
#include "RVMessagePreloadManager.h"

#include "AppState.h"
#include "Dispatch.h"
#include "JsonReader.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageCenterRequester.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVMessageReadRecordItem.h"
#include "RVNetworkNotifications.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVNoticeMessageItem.h"
#include "RVPushedMessageDecoder.h"
#include "RVReadRecordDBHelper.h"
#include "RVSignedInUser.h"
#include "UserDefaults.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr quint64 kMsgTypePicture = 3;
constexpr quint64 kMsgTypeVoice = 5;
constexpr quint64 kMsgTypeFile = 6;
constexpr quint64 kMsgTypeShortVideo = 8;

QString joined(const QStringList& pieces) {
    return pieces.join(QLatin1Char(','));
}

// Files and play state live only on this device; a synced copy keeps them.
void carryLocalFields(RVMessageItem& synced, const RVMessageList& stored) {
    // The stored rows were looked up by guid alone, so the conversation is compared too: a row of
    // another chat must not lend its file.
    const auto match = std::find_if(stored.begin(), stored.end(), [&](const auto& candidate) {
        return candidate->chatId == synced.chatId && candidate->guid == synced.guid;
    });
    if (match == stored.end()) {
        return;
    }
    const RVMessageItem& local = **match;
    if (synced.msgType == kMsgTypeVoice) {
        synced.setFilepath(local.storedFilepath());
        // Only a received voice message keeps the local flag; for the user's own the synced value
        // stands.
        if (!synced.isMyMsg) {
            synced.isRead = local.isRead;
        }
    } else if (synced.msgType == kMsgTypePicture || synced.msgType == kMsgTypeFile ||
               synced.msgType == kMsgTypeShortVideo) {
        synced.setFilepath(local.storedFilepath());
        synced.filename = local.filename;
    }
}

// "end" and "clear" come as numbers or numeric texts.
qint64 integerOf(const QJsonValue& value) {
    qint64 number = 0;
    // Unreadable or missing values count as 0, so a page without "end" is not the last and one
    // without "clear" clears nothing.
    return JsonReader::toInt64(value, number) ? number : 0;
}

QString repullOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    // A number is turned into text because the next request sends it back as text. Other kinds
    // give an empty string, and the parameter is then left out.
    QString text;
    return value.isDouble() && JsonReader::toText(value, text) ? text : QString();
}

} // namespace

RVMessagePreloadManager& RVMessagePreloadManager::shared() {
    // Never deleted, so the observer and the queued steps that capture the instance cannot outlive
    // it.
    static RVMessagePreloadManager* instance = new RVMessagePreloadManager();
    return *instance;
}

RVMessagePreloadManager::RVMessagePreloadManager() {
    NotificationCenter::defaultCenter().addObserver(RVUserDidExistForReqErrorNotification, this,
                                                    [this](const Notification&) { abandonRun(); });
}

QString RVMessagePreloadManager::startVersionKey(qint64 uid) {
    // Kept per account, so one user's unfinished run does not set the start version of another's.
    return QStringLiteral("kSyncMessageTimeKey_%1").arg(uid);
}

double RVMessagePreloadManager::syncDelayForFailures(int failures) {
    if (failures < 3) {
        return 1;
    }
    if (failures < 10) {
        return 2;
    }
    // The low three bits give 0 to 7, so from the tenth failure on the delay is 3 to 10. The
    // random part keeps many clients from retrying in step. Before that, 2 failures give 1 and 9
    // give 2.
    return 3 + (QRandomGenerator::global()->generate() & 7);
}

void RVMessagePreloadManager::syncChatlist() {
    if (m_isSyncChatlist) {
        // Before the first page is parsed, another call is simply covered by the run under way.
        // Once parsing has begun, newer data may be missed, so the call is remembered and finish
        // starts one more run.
        if (m_isParserSyncData) {
            m_isShouldReSyncChatlist = true;
        }
        return;
    }
    m_isSyncChatlist = true;
    m_isParserSyncData = false;
    // A new number makes replies and queued steps of earlier runs stale.
    const quint64 run = ++m_run;
    sendArriveBatch(run);
}

void RVMessagePreloadManager::sendForRun(quint64 run, const QString& interface, const QVariantMap& paramer,
                                         std::function<void(const QJsonValue& data)> onSuccess) {
    RVMessageCenterRequester::send(interface, paramer,
                                   [this, run, onSuccess = std::move(onSuccess)](
                                       int status, int, const QString&, const QJsonValue& data) {
                                       // Checked before the status: a late failure of an old run
                                       // would otherwise clear the flags of the current one and
                                       // schedule a retry.
                                       if (!isCurrent(run)) {
                                           return;
                                       }
                                       if (status != 0) {
                                           retryRequestSysn(run);
                                           return;
                                       }
                                       onSuccess(data);
                                   });
}

void RVMessagePreloadManager::sendArriveBatch(quint64 run) {
    const auto reports = RVReadRecordDBHelper::selectAllFailReceiveMessages();
    // The pages wait for these reports: a failed request goes to the retry, and the next run
    // begins here again.
    if (reports.empty()) {
        startPreloading(run);
        return;
    }
    QJsonArray msgs;
    for (const auto& report : reports) {
        msgs.append(QJsonObject{{QStringLiteral("max_msgid"), QString::number(report->messageId)},
                                {QStringLiteral("code"), QString::number(report->messageCode)},
                                {QStringLiteral("srcid"), QString::number(report->contactId)}});
    }
    const QString text = QString::fromUtf8(QJsonDocument(msgs).toJson(QJsonDocument::Compact));
    sendForRun(run, QStringLiteral("msg.member.msg.arriveBatch"), {{QStringLiteral("msgs"), text}},
               [this, run](const QJsonValue& data) {
                   std::vector<std::shared_ptr<RVMessageReadRecordItem>> accepted;
                   // Only the reports the server names in its reply are marked as accepted. A
                   // reply that is not an array marks none, and the run still goes on.
                   for (const auto& entry : data.toArray()) {
                       const JsonReader json(entry.toObject());
                       auto record = std::make_shared<RVMessageReadRecordItem>();
                       json.read(QStringLiteral("max_msgid"), record->messageId);
                       json.read(QStringLiteral("code"), record->messageCode);
                       json.read(QStringLiteral("srcid"), record->contactId);
                       accepted.push_back(record);
                   }
                   if (!accepted.empty()) {
                       RVReadRecordDBHelper::updateReceiveMessageSuccess(accepted);
                   }
                   startPreloading(run);
               });
}

void RVMessagePreloadManager::startPreloading(quint64 run) {
    const qint64 uid = RVSignedInUser::uid();
    // Remembered for the end of the run, so the start version removed there is that of the account
    // it began with.
    m_runUid = uid;
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = startVersionKey(uid);
    // A stored "0" is the start of an unfinished first run: it is kept like any other version, or
    // the pages that run stored would count as done.
    const bool unfinished = defaults.objectForKey(key).isValid();
    qint64 version = defaults.stringForKey(key).toLongLong();
    // Read before any page is stored, so they describe what the device held when the run began.
    m_chatlist.setLocalMaxIds(RVMessageDBHelper::selectLocalMaxMessageId(),
                              RVNoticeMessageDBHelper::selectLocalMaxMessageId());
    // With chats up to version 120 and notices up to 95, the run starts at 120 and saves that
    // before its first request. If it is cut off after storing rows up to 300, the next run still
    // reads 120, not 300, and does not pass over pages that never came.
    if (!unfinished) {
        version = std::max(RVMessageDBHelper::selectLocalMaxVersion(),
                           RVNoticeMessageDBHelper::selectLocalMaxVersion());
        if (uid > 0) {
            defaults.setString(key, QString::number(version));
            defaults.synchronize();
        }
    }
    syncMessageListWithMaxVersionId(run, version, QString());
}

void RVMessagePreloadManager::syncMessageListWithMaxVersionId(quint64 run, qint64 maxVersion,
                                                              const QString& repull) {
    // With nobody signed in the run ends without a retry or a notification. The flags must be
    // cleared, or later syncChatlist calls would return at once.
    if (RVSignedInUser::uid() <= 0) {
        m_isSyncChatlist = false;
        m_isParserSyncData = false;
        m_isShouldReSyncChatlist = false;
        return;
    }
    QVariantMap paramer{{QStringLiteral("max_ver"), QString::number(maxVersion)},
                        {QStringLiteral("code"), QStringLiteral("2,5")}};
    if (!repull.isEmpty()) {
        paramer.insert(QStringLiteral("repull"), repull);
    }
    sendForRun(run, QStringLiteral("msg.member.msg.sync"), paramer, [this, run](const QJsonValue& data) {
        const QJsonObject page = data.toObject();
        // Parsing and the database work leave the thread the reply came on.
        dispatch::globalAsync([this, run, page] { parserPerloadingData(run, page); });
    });
}

void RVMessagePreloadManager::parserPerloadingData(quint64 run, const QJsonObject& data) {
    if (!isCurrent(run)) {
        return;
    }
    m_isParserSyncData = true;
    // A "clear" of 1 or more widens the deletion before storing, while only an "end" of exactly 1
    // closes the run: 2 would ask for another page.
    const bool clear = integerOf(data.value(QStringLiteral("clear"))) >= 1;
    const bool end = integerOf(data.value(QStringLiteral("end"))) == 1;
    const QJsonValue list = data.value(QStringLiteral("list"));
    // A page without a list is still read for its end and repull values.
    if (list.isArray()) {
        QJsonArray chats;
        QJsonArray notices;
        for (const auto& entry : list.toArray()) {
            const QJsonObject item = entry.toObject();
            // Entries with neither of the two codes are dropped.
            const qint64 code = RVPushedMessageDecoder::codeOf(item);
            if (code == RVPushedMessageDecoder::kCodeChatMessage) {
                chats.append(item);
            } else if (code == RVPushedMessageDecoder::kCodeNotice) {
                notices.append(item);
            }
        }
        storeChatMessages(chats, clear);
        storeNotices(notices, clear);
    }
    if (!isCurrent(run)) {
        return; // the run was abandoned while this page was stored
    }
    if (end) {
        m_chatlist.rebuild();
        // Removed only after the last page has been handled: while the key exists, the next run
        // takes its version as the start instead of the local maximum.
        UserDefaults::standard().removeObjectForKey(startVersionKey(m_runUid));
        UserDefaults::standard().synchronize();
        dispatch::mainAsync([this, run] { finish(run); });
    } else {
        const QString repull = repullOf(data.value(QStringLiteral("repull")));
        dispatch::mainAsync([this, run, repull] {
            if (isCurrent(run)) {
                // Follow-up pages pass version 0 and the repull value of this page instead of the
                // start version.
                syncMessageListWithMaxVersionId(run, 0, repull);
            }
        });
    }
    // A page came through, so the retry counter returns to its starting value.
    m_syncRandomTime = 1;
}

void RVMessagePreloadManager::storeChatMessages(const QJsonArray& items, bool clear) {
    RVMessageList messages;
    QStringList guids;
    for (const auto& entry : items) {
        auto message = RVPushedMessageDecoder::chatMessage(entry.toObject());
        if (!message) {
            logWarning(QStringLiteral("Message_Sync: message without conversation or id skipped"));
            continue;
        }
        guids << message->guid;
        messages.push_back(std::move(message));
    }
    // Returning here also means that a "clear" page without a usable chat message deletes nothing.
    if (messages.empty()) {
        return;
    }
    // Must come before the deletion below: the file paths and play state are read from the rows
    // about to go.
    const RVMessageList stored = RVMessageDBHelper::selectLocalMessagesWithGuids(joined(guids));
    for (const auto& message : messages) {
        carryLocalFields(*message, stored);
    }
    if (clear) {
        RVMessageDBHelper::deleteAllSentMessages();
    } else {
        RVMessageDBHelper::deleteMessagesWithGuids(joined(guids));
    }
    std::vector<size_t> skipped;
    if (!RVMessageDBHelper::insertMessages(messages, &skipped)) {
        logWarning(
            QStringLiteral("Message_Sync: a page of %1 messages could not be stored").arg(messages.size()));
        return;
    }
    // Only what was stored counts and is announced: a guid repeated within the page is stored,
    // counted as unread and announced once.
    std::lock_guard lock(m_syncAllChatMessagesLock);
    // Walks the skipped indexes alongside the messages, which relies on their ascending order.
    // With five messages and 1 and 3 skipped, 0, 2 and 4 are counted.
    for (size_t i = 0, next = 0; i < messages.size(); ++i) {
        if (next < skipped.size() && skipped[next] == i) {
            ++next;
            continue;
        }
        m_chatlist.configChatlistLastChatMessage(messages[i]);
        // The index maps a guid to its position in the list. Positions stay valid because entries
        // are only appended or replaced in place, and both containers are cleared together.
        const auto known = m_syncAllChatMessageIndex.constFind(messages[i]->guid);
        if (known != m_syncAllChatMessageIndex.constEnd()) {
            m_syncAllChatMessages[known.value()] = messages[i]; // a later page's copy replaced it
        } else {
            m_syncAllChatMessageIndex.insert(messages[i]->guid, m_syncAllChatMessages.size());
            m_syncAllChatMessages.push_back(messages[i]);
        }
    }
}

void RVMessagePreloadManager::storeNotices(const QJsonArray& items, bool clear) {
    std::vector<std::shared_ptr<RVNoticeMessageItem>> notices;
    QStringList ids;
    for (const auto& entry : items) {
        auto notice = RVPushedMessageDecoder::notice(entry.toObject());
        if (!notice) {
            logWarning(QStringLiteral("Message_Sync: notice without message id skipped"));
            continue;
        }
        ids << QString::number(notice->messageId);
        // Must precede the move on the next line, which leaves the pointer empty.
        m_chatlist.configChatlistLastNoticeMessage(notice);
        notices.push_back(std::move(notice));
    }
    if (notices.empty()) {
        return;
    }
    // Old copies go before the insert, so a notice sent again takes the place of its earlier row.
    if (clear) {
        RVNoticeMessageDBHelper::deleteAllMessages();
    } else {
        RVNoticeMessageDBHelper::deleteMessagesWithMessageIds(joined(ids));
    }
    RVNoticeMessageDBHelper::insertMessages(notices);
}

void RVMessagePreloadManager::finish(quint64 run) {
    if (!isCurrent(run)) {
        return;
    }
    // Taken out under the lock but posted after it is released, so an observer that calls back
    // into this class does not block on it.
    RVMessageItemList stored;
    {
        std::lock_guard lock(m_syncAllChatMessagesLock);
        stored = RVMessageItemList(m_syncAllChatMessages.begin(), m_syncAllChatMessages.end());
        m_syncAllChatMessages.clear();
        m_syncAllChatMessageIndex.clear();
    }
    NotificationCenter::defaultCenter().post(RVMessageCenterSyncChatlistDataFinishNoti,
                                             QVariant::fromValue(stored));
    // The flags have to be down before syncChatlist, which otherwise returns at once. The parser
    // state and the badge are left to the run that follows.
    if (m_isShouldReSyncChatlist) {
        m_isShouldReSyncChatlist = false;
        m_isSyncChatlist = false;
        m_isParserSyncData = false;
        syncChatlist();
        return;
    }
    RVMessageParserManager::shared().updateParserState(1);
    m_isSyncChatlist = false;
    m_isParserSyncData = false;
    if (AppState::shared().state() == AppState::State::Background) {
        AppState::shared().setApplicationIconBadgeNumber(RVChatListDBHelper::selectUnReadMessageCount());
    }
}

void RVMessagePreloadManager::retryRequestSysn(quint64 run) {
    // Lowered at once, so a syncChatlist call from elsewhere can start before the delay is over.
    // Messages gathered so far are kept, and the run that finishes posts them with its own.
    m_isSyncChatlist = false;
    m_isParserSyncData = false;
    dispatch::mainAsync([this, run] {
        // If another run has started meanwhile, this one is stale and schedules nothing; the same
        // holds once the user has signed out.
        if (!isCurrent(run) || RVSignedInUser::uid() == 0) {
            return;
        }
        // Registered under this instance so that abandonRun can cancel it. Should a run be under
        // way when it fires, syncChatlist starts no second one.
        dispatch::mainAfter(
            getSyncRandomTime(), [this] { syncChatlist(); }, this);
        ++m_syncRandomTime;
    });
}

void RVMessagePreloadManager::abandonRun() {
    // Cancelling drops the waiting retry, and the new number makes replies and pages in flight
    // stale. The saved start version stays, so the account's next run resumes from it.
    dispatch::cancelAll(this);
    ++m_run;
    m_isSyncChatlist = false;
    m_isParserSyncData = false;
    m_isShouldReSyncChatlist = false;
    {
        std::lock_guard lock(m_syncAllChatMessagesLock);
        m_syncAllChatMessages.clear();
        m_syncAllChatMessageIndex.clear();
    }
    m_chatlist.clear();
    RVMessageParserManager::shared().abandonSync();
}
