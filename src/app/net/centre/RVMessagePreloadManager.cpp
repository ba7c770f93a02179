#include "RVMessagePreloadManager.h"

#include "AppState.h"
#include "Dispatch.h"
#include "JsonReader.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVDatabaseNotifications.h"
#include "RVIncomingItemCheck.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageCenterRequester.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVMessageReadRecordItem.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVNoticeMessageItem.h"
#include "RVPushedMessageDecoder.h"
#include "RVReadRecordDBHelper.h"
#include "RVSignedInUser.h"
#include "RVSyncStartVersion.h"
#include "RVUnstoredMessagesNotice.h"
#include "RetryPause.h"
#include "UserDefaults.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace {

QString joined(const QStringList& pieces) {
    return pieces.join(QLatin1Char(','));
}

// Files and play state live only on this device; a synced copy keeps them.
void carryLocalFields(RVMessageItem& synced, const RVMessageList& stored) {
    const auto match = std::find_if(stored.begin(), stored.end(), [&](const auto& candidate) {
        return candidate->chatId == synced.chatId && candidate->guid == synced.guid;
    });
    if (match == stored.end()) {
        return;
    }
    const RVMessageItem& local = **match;
    if (synced.msgType == RVMessageKind::Voice) {
        synced.setFilepath(local.storedFilepath());
        if (!synced.isMyMsg) {
            synced.isRead = local.isRead;
        }
    } else if (synced.msgType == RVMessageKind::Picture || synced.msgType == RVMessageKind::File ||
               synced.msgType == RVMessageKind::ShortVideo) {
        synced.setFilepath(local.storedFilepath());
        synced.filename = local.filename;
    }
}

// "end" and "clear" come as numbers or numeric texts.
qint64 integerOf(const QJsonValue& value) {
    qint64 number = 0;
    return JsonReader::toInt64(value, number) ? number : 0;
}

QString repullOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    QString text;
    return value.isDouble() && JsonReader::toText(value, text) ? text : QString();
}

} // namespace

RVMessagePreloadManager& RVMessagePreloadManager::shared() {
    static RVMessagePreloadManager* instance = new RVMessagePreloadManager();
    return *instance;
}

RVMessagePreloadManager::RVMessagePreloadManager() {
    UserSession::addService(this);
    NotificationCenter::defaultCenter().addObserver(
        RVUserDatabaseDidRecoverNotification, this, [this](const Notification& notification) {
            startOverAfterStoreLoss(notification.object.toLongLong());
        });
    // Pushed messages the store refused are fetched by a run, which retries until the store
    // takes them.
    NotificationCenter::defaultCenter().addObserver(RVMessageCenterTextsNotStoredNoti, this,
                                                    [this](const Notification&) {
                                                        if (RVSignedInUser::uid() > 0) {
                                                            syncChatlist();
                                                        }
                                                    });
}

QString RVMessagePreloadManager::startVersionKey(qint64 uid) {
    return QStringLiteral("kSyncMessageTimeKey_%1").arg(uid);
}

double RVMessagePreloadManager::unfinishedRunDelay(int runs) {
    return retry_pause::doubling(runs, kMaxUnfinishedRunDelay);
}

qint64 RVMessagePreloadManager::reachedVersion() {
    std::lock_guard lock(m_runVersionsLock);
    return RVSyncStartVersion::reachedVersion(m_runStartVersion, m_runCleared, m_runVersions);
}

double RVMessagePreloadManager::syncDelayForFailures(int failures) {
    if (failures < 3) {
        return 1;
    }
    if (failures < 10) {
        return 2;
    }
    return 3 + (QRandomGenerator::global()->generate() & 7);
}

void RVMessagePreloadManager::syncChatlist() {
    if (m_isSyncChatlist) {
        if (m_isParserSyncData) {
            m_isShouldReSyncChatlist = true;
        }
        return;
    }
    m_isSyncChatlist = true;
    m_isParserSyncData = false;
    const quint64 run = ++m_run;
    sendArriveBatch(run);
}

void RVMessagePreloadManager::sendForRun(quint64 run, const QString& interface, const QVariantMap& paramer,
                                         std::function<void(const QJsonValue& data)> onSuccess) {
    RVMessageCenterRequester::send(interface, paramer,
                                   [this, run, onSuccess = std::move(onSuccess)](
                                       int status, int, const QString&, const QJsonValue& data) {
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
    m_runUid = uid;
    // A store replaced before this manager heard of it (at start, or just before the process
    // ended), or new while the positions below describe the one it took the place of, fetches
    // the whole history too.
    if (RVDatabaseManager::userStoreAwaitsHistory(uid)) {
        forgetSyncCursors(uid);
    }
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = startVersionKey(uid);
    // A stored "0" is the start of an unfinished first run: it is kept like any other version, or
    // the pages that run stored would count as done.
    std::optional<qint64> unfinished;
    if (defaults.objectForKey(key).isValid()) {
        bool ok = false;
        const qint64 stored = defaults.stringForKey(key).toLongLong(&ok);
        unfinished = ok ? stored : -1;
    }
    const qint64 version = RVSyncStartVersion::startVersion(uid, unfinished);
    m_chatlist.setLocalMaxIds(RVMessageDBHelper::selectLocalMaxMessageId(),
                              RVNoticeMessageDBHelper::selectLocalMaxMessageId());
    if (uid > 0 && unfinished != version) {
        defaults.setString(key, QString::number(version));
        defaults.synchronize();
    }
    m_runStartVersion = version;
    m_runHighestVersion = 0;
    m_runCleared = false;
    {
        std::lock_guard lock(m_runVersionsLock);
        m_runVersions.clear();
    }
    m_runPages = 0;
    syncMessageListWithMaxVersionId(run, version, QString());
}

void RVMessagePreloadManager::syncMessageListWithMaxVersionId(quint64 run, qint64 maxVersion,
                                                              const QString& repull) {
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
    sendForRun(
        run, QStringLiteral("msg.member.msg.sync"), paramer, [this, run, repull](const QJsonValue& data) {
            const QJsonObject page = data.toObject();
            dispatch::globalAsync([this, run, page, repull] { parserPerloadingData(run, page, repull); });
        });
}

void RVMessagePreloadManager::parserPerloadingData(quint64 run, const QJsonObject& data,
                                                   const QString& askedRepull) {
    if (!isCurrent(run)) {
        return;
    }
    m_isParserSyncData = true;
    const bool clear = integerOf(data.value(QStringLiteral("clear"))) >= 1;
    const bool end = integerOf(data.value(QStringLiteral("end"))) == 1;
    const QJsonValue list = data.value(QStringLiteral("list"));
    RVMessageList messages;
    std::vector<std::shared_ptr<RVNoticeMessageItem>> notices;
    if (list.isArray()) {
        for (const auto& entry : list.toArray()) {
            QString refusal;
            const auto checked = RVIncomingItemCheck::accepted(entry.toObject(), -1, &refusal);
            if (!checked) {
                logWarning(QStringLiteral("Message_Sync: item refused: %1").arg(refusal));
                continue;
            }
            const QJsonObject& item = *checked;
            const qint64 code = RVPushedMessageDecoder::codeOf(item);
            if (code == RVPushedMessageDecoder::kCodeChatMessage) {
                if (auto message = RVPushedMessageDecoder::chatMessage(item)) {
                    messages.push_back(std::move(message));
                } else {
                    logWarning(QStringLiteral("Message_Sync: message without conversation or id skipped"));
                }
            } else if (code == RVPushedMessageDecoder::kCodeNotice) {
                if (auto notice = RVPushedMessageDecoder::notice(item)) {
                    notices.push_back(std::move(notice));
                } else {
                    logWarning(QStringLiteral("Message_Sync: notice without message id skipped"));
                }
            }
        }
    }
    // A page that could not be stored is fetched again by a retry: going on would lose it, since
    // the end of the run forgets the start version.
    if (!storePage(run, std::move(messages), std::move(notices), clear)) {
        if (isCurrent(run)) {
            logWarning(QStringLiteral("Message_Sync: a page could not be stored; the run starts again"));
            RVUnstoredMessagesNotice::report();
            retryUnstoredPage(run);
        }
        return;
    }
    if (!isCurrent(run)) {
        return; // the run was abandoned while this page was stored
    }
    const std::vector<qint64> versions =
        list.isArray() ? RVSyncStartVersion::versionsIn(list.toArray()) : std::vector<qint64>();
    const qint64 highestBefore = m_runHighestVersion;
    const qint64 pageHighest = versions.empty() ? 0 : *std::max_element(versions.begin(), versions.end());
    m_runHighestVersion = std::max(highestBefore, pageHighest);
    {
        std::lock_guard lock(m_runVersionsLock);
        m_runVersions.insert(m_runVersions.end(), versions.begin(), versions.end());
    }
    if (clear) {
        m_runCleared = true;
    }
    if (end) {
        RVSyncStartVersion::confirm(m_runUid, m_runStartVersion, reachedVersion(), m_runCleared);
        UserDefaults::standard().removeObjectForKey(startVersionKey(m_runUid));
        UserDefaults::standard().synchronize();
        m_unfinishedRuns = 0;
        RVUnstoredMessagesNotice::reset();
        dispatch::mainAsync([this, run] { finish(run); });
    } else {
        const QString repull = repullOf(data.value(QStringLiteral("repull")));
        const int pages = ++m_runPages;
        // Pages come in the order of their versions: one that brings nothing past the pages
        // before it, whatever its token, is a server going round in circles.
        if (repull == askedRepull || pageHighest <= highestBefore) {
            logWarning(QStringLiteral("Message_Sync: a page did not move the sync on; it ends until later"));
            dispatch::mainAsync([this, run] { endUnfinishedRun(run, false); });
        } else if (pages >= kMaxPagesPerRun) {
            logWarning(QStringLiteral("Message_Sync: %1 pages in one run; the next run goes on").arg(pages));
            dispatch::mainAsync([this, run] { endUnfinishedRun(run, true); });
        } else {
            dispatch::mainAsync([this, run, repull] {
                if (isCurrent(run)) {
                    syncMessageListWithMaxVersionId(run, 0, repull);
                }
            });
        }
    }
    m_syncRandomTime = 1;
}

void RVMessagePreloadManager::endUnfinishedRun(quint64 run, bool keepProgress) {
    if (!isCurrent(run)) {
        return;
    }
    const qint64 uid = m_runUid;
    if (keepProgress && uid > 0) {
        // Pages come in the order of their versions: what came is there up to the highest one.
        RVSyncStartVersion::confirm(uid, m_runStartVersion, reachedVersion(), m_runCleared);
        UserDefaults::standard().setString(startVersionKey(uid),
                                           QString::number(RVSyncStartVersion::confirmedVersion(uid)));
        UserDefaults::standard().synchronize();
    }
    // The run announces what it stored and releases the held pushes; the next run waits.
    m_isShouldReSyncChatlist = false;
    finish(run);
    dispatch::mainAfter(
        unfinishedRunDelay(m_unfinishedRuns++),
        [this] {
            if (RVSignedInUser::uid() > 0) {
                syncChatlist();
            }
        },
        this);
}

bool RVMessagePreloadManager::storePage(quint64 run, RVMessageList messages,
                                        std::vector<std::shared_ptr<RVNoticeMessageItem>> notices,
                                        bool clear) {
    if (messages.empty() && notices.empty() && !clear) {
        return true;
    }
    const bool stored = RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>&) {
        // Checked inside the transaction: a logout ends the run before it closes the store, and
        // the close waits for this transaction, so a page is written into its own user's file
        // or not at all.
        return isCurrent(run) && (!clear || startOverWithServer()) && storeChatMessages(messages) &&
               storeNotices(notices) && m_chatlist.rebuild();
    });
    m_chatlist.clear(); // the records of a rolled-back page must not reach the next one
    if (stored) {
        announceStored(messages);
    }
    return stored;
}

bool RVMessagePreloadManager::startOverWithServer() {
    // A clear says the server's history starts over (a server started on an empty or an older
    // folder): what it no longer holds is still the person's, so nothing is deleted; the
    // server's copies replace the stored ones by guid as they come. The old versions no longer
    // place the sync, and the new history's ids may run below the old ones, so every message
    // new to the store counts as unread whatever its id.
    m_chatlist.setLocalMaxIds(0, 0);
    return RVMessageDBHelper::forgetVersions() && RVNoticeMessageDBHelper::forgetVersions();
}

bool RVMessagePreloadManager::storeChatMessages(RVMessageList& messages) {
    if (messages.empty()) {
        return true;
    }
    // A guid repeated within the page is stored, counted and announced once (its first copy).
    QSet<QString> seen;
    std::erase_if(messages, [&](const auto& message) {
        const bool repeated = seen.contains(message->guid);
        seen.insert(message->guid);
        return repeated;
    });
    const RVMessageList storedCopies =
        RVMessageDBHelper::selectLocalMessagesWithGuids(joined(QStringList(seen.begin(), seen.end())));
    // A guid stored for another conversation or sender is another message's: the synced one is
    // refused, never stored over it.
    std::erase_if(messages, [&](const auto& message) {
        const bool taken = std::any_of(storedCopies.begin(), storedCopies.end(), [&](const auto& local) {
            return local->guid == message->guid && !local->isSameMessageAs(*message);
        });
        if (taken) {
            logWarning(QStringLiteral("Message_Sync: message refused: guid %1 is another conversation's or "
                                      "sender's message")
                           .arg(message->guid));
        }
        return taken;
    });
    QStringList kept;
    QSet<QString> storedGuids;
    for (const auto& message : messages) {
        kept << message->guid;
    }
    for (const auto& local : storedCopies) {
        storedGuids.insert(local->guid);
    }
    const QString guids = joined(kept);
    for (const auto& message : messages) {
        carryLocalFields(*message, storedCopies);
    }
    // The synced copy replaces a stored one of the same guid, sent or not.
    if (!guids.isEmpty() && !RVMessageDBHelper::deleteMessagesWithGuids(guids)) {
        return false;
    }
    std::vector<size_t> skipped;
    if (!RVMessageDBHelper::insertMessages(messages, &skipped) || !skipped.empty()) {
        return false;
    }
    for (const auto& message : messages) {
        m_chatlist.configChatlistLastChatMessage(message, storedGuids.contains(message->guid));
    }
    return true;
}

bool RVMessagePreloadManager::storeNotices(std::vector<std::shared_ptr<RVNoticeMessageItem>>& notices) {
    if (notices.empty()) {
        return true;
    }
    // A repeated id keeps its first copy, as the chat path does, and the page's other notices.
    QSet<qint64> seen;
    std::erase_if(notices, [&](const auto& notice) {
        const bool repeated = seen.contains(notice->messageId);
        seen.insert(notice->messageId);
        return repeated;
    });
    QStringList idTexts;
    for (const auto& notice : notices) {
        idTexts << QString::number(notice->messageId);
    }
    const QString ids = joined(idTexts);
    QSet<qint64> storedIds;
    for (const auto& local : RVNoticeMessageDBHelper::selectMessagesWithMessageIds(ids)) {
        storedIds.insert(local->messageId);
    }
    if (!RVNoticeMessageDBHelper::deleteMessagesWithMessageIds(ids) ||
        !RVNoticeMessageDBHelper::insertMessages(notices)) {
        return false;
    }
    for (const auto& notice : notices) {
        m_chatlist.configChatlistLastNoticeMessage(notice, storedIds.contains(notice->messageId));
    }
    return true;
}

void RVMessagePreloadManager::announceStored(const RVMessageList& messages) {
    std::lock_guard lock(m_syncAllChatMessagesLock);
    for (const auto& message : messages) {
        const auto known = m_syncAllChatMessageIndex.constFind(message->guid);
        if (known != m_syncAllChatMessageIndex.constEnd()) {
            m_syncAllChatMessages[known.value()] = message; // a later page's copy replaced it
        } else {
            m_syncAllChatMessageIndex.insert(message->guid, m_syncAllChatMessages.size());
            m_syncAllChatMessages.push_back(message);
        }
    }
}

void RVMessagePreloadManager::finish(quint64 run) {
    if (!isCurrent(run)) {
        return;
    }
    RVMessageItemList stored;
    {
        std::lock_guard lock(m_syncAllChatMessagesLock);
        stored = RVMessageItemList(m_syncAllChatMessages.begin(), m_syncAllChatMessages.end());
        m_syncAllChatMessages.clear();
        m_syncAllChatMessageIndex.clear();
    }
    NotificationCenter::defaultCenter().post(RVMessageCenterSyncChatlistDataFinishNoti,
                                             QVariant::fromValue(stored));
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
    retryAfter(run, [this] {
        const double delay = getSyncRandomTime();
        ++m_syncRandomTime;
        return delay;
    });
}

void RVMessagePreloadManager::retryUnstoredPage(quint64 run) {
    // A store that refuses a page (a full disk) refuses it again at once: the run waits as one
    // that did not reach its end does, longer each time.
    retryAfter(run, [this] { return unfinishedRunDelay(m_unfinishedRuns++); });
}

void RVMessagePreloadManager::retryAfter(quint64 run, std::function<double()> nextDelay) {
    m_isSyncChatlist = false;
    m_isParserSyncData = false;
    dispatch::mainAsync([this, run, nextDelay = std::move(nextDelay)] {
        if (!isCurrent(run) || RVSignedInUser::uid() == 0) {
            return;
        }
        dispatch::mainAfter(
            nextDelay(), [this] { syncChatlist(); }, this);
    });
}

void RVMessagePreloadManager::forgetSyncCursors(qint64 uid) {
    if (const qint64 reached = RVSyncStartVersion::confirmedVersion(uid); reached > 0) {
        logWarning(QStringLiteral("Message_Sync: the store holds none of the history up to version %1; "
                                  "fetching it from the start")
                       .arg(reached));
    }
    RVSyncStartVersion::reset(uid);
    UserDefaults::standard().removeObjectForKey(startVersionKey(uid));
    UserDefaults::standard().synchronize();
    RVDatabaseManager::userStoreHistoryRequested(uid); // after the cursors are gone for good
}

void RVMessagePreloadManager::startOverAfterStoreLoss(qint64 uid) {
    if (uid <= 0 || uid != RVSignedInUser::uid()) {
        return;
    }
    forgetSyncCursors(uid);
    // A run in progress wrote into the lost file: it is dropped and a new one fetches everything.
    dropRun();
    RVMessageParserManager& parser = RVMessageParserManager::shared();
    if (parser.state() == RVMessageParserManager::State::NotReady) {
        return; // the link is not ready: its next login syncs from the start
    }
    parser.updateParserState(2); // live pushes wait for the history, as after a login
    syncChatlist();
}

void RVMessagePreloadManager::userSessionDidEnd() {
    dropRun();
    RVMessageParserManager::shared().abandonSync();
}

void RVMessagePreloadManager::dropRun() {
    dispatch::cancelAll(this);
    ++m_run;
    m_unfinishedRuns = 0;
    m_isSyncChatlist = false;
    m_isParserSyncData = false;
    m_isShouldReSyncChatlist = false;
    {
        std::lock_guard lock(m_syncAllChatMessagesLock);
        m_syncAllChatMessages.clear();
        m_syncAllChatMessageIndex.clear();
    }
    m_chatlist.clear();
}
