#pragma once

#include "RVPreloadChatlistBuilder.h"
#include "UserSession.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct RVMessageItem;
struct RVNoticeMessageItem;

// The offline sync after every login on the IM link: first the unsent arrive reports in one
// batch, then chat messages and notices page by page from the version the client last held,
// stored as they come; at the end the chat-list rows are rebuilt and the pushed messages the
// parser held back are released. The start version of an unfinished run is kept per user, so a
// run cut short (failure, end of the process) starts again from the same point. Each page is
// stored whole or not at all, with its chat-list rows, so a run cut anywhere leaves the store as
// the pages before the cut left it, unread counts included.
class RVMessagePreloadManager : public QObject, public UserSessionService {
    Q_OBJECT
public:
    static RVMessagePreloadManager& shared();

    // Starts a run, or asks for another one after the running one when it is past its first
    // request. Main thread.
    void syncChatlist();

    // The delay before the next retry, from the failure counter: 1 s for the first three
    // failures, 2 s up to the tenth, then 3 to 10 s at random.
    [[nodiscard]] double getSyncRandomTime() const { return syncDelayForFailures(m_syncRandomTime); }
    [[nodiscard]] static double syncDelayForFailures(int failures);
    [[nodiscard]] static QString startVersionKey(qint64 uid);

    // The pages one run takes at most. A run that reaches them, or gets a page that does not
    // move it on (the token it was asked with comes back, or nothing past the pages before it),
    // ends there: the pushed messages held for it are released, and another run follows after
    // unfinishedRunDelay(), which grows while runs keep ending so. Twenty messages a page, this
    // is ten thousand messages a run.
    static constexpr int kMaxPagesPerRun = 500;
    // The pause after the n-th run in a row that ended without reaching the end: 1 s, doubled
    // each time up to kMaxUnfinishedRunDelay, so a server that never ends a sync is asked a few
    // pages an hour, not thousands a minute, while a long history goes on at once. A run whose
    // page the store refused (a full disk) waits as long.
    [[nodiscard]] static double unfinishedRunDelay(int runs);
    static constexpr double kMaxUnfinishedRunDelay = 600;

    [[nodiscard]] bool isSyncChatlist() const { return m_isSyncChatlist; }
    [[nodiscard]] bool isParserSyncData() const { return m_isParserSyncData; }
    [[nodiscard]] bool isShouldReSyncChatlist() const { return m_isShouldReSyncChatlist; }
    [[nodiscard]] int syncRandomTime() const { return m_syncRandomTime; }

    // Ends the run where it stands, forgets what it gathered and takes the parser out of "2".
    // A page being stored when the session ends is not written; the stored start version stays
    // for the user's next sign-in.
    void userSessionDidEnd() override;

private:
    RVMessagePreloadManager();

    // Sends a request of the run; a failure schedules the retry, a reply to an older run is ignored.
    void sendForRun(quint64 run, const QString& interface, const QVariantMap& paramer,
                    std::function<void(const QJsonValue& data)> onSuccess);
    void sendArriveBatch(quint64 run);
    void startPreloading(quint64 run);
    void syncMessageListWithMaxVersionId(quint64 run, qint64 maxVersion, const QString& repull);
    void parserPerloadingData(quint64 run, const QJsonObject& data, const QString& askedRepull);
    // Ends a run that did not reach its end; a run cut at its page bound goes on from where it
    // came in the next one.
    void endUnfinishedRun(quint64 run, bool keepProgress);
    // Stores one page in one transaction: the delete of stored copies, the inserts and the
    // chat-list rows; false (nothing written) when any of them fails or the run was abandoned.
    bool storePage(quint64 run, std::vector<std::shared_ptr<RVMessageItem>> messages,
                   std::vector<std::shared_ptr<RVNoticeMessageItem>> notices, bool clear);
    // Parts of the page transaction.
    bool startOverWithServer();
    bool storeChatMessages(std::vector<std::shared_ptr<RVMessageItem>>& messages);
    bool storeNotices(std::vector<std::shared_ptr<RVNoticeMessageItem>>& notices);
    // Where the active run has brought the sync, from the versions its pages delivered.
    [[nodiscard]] qint64 reachedVersion();
    void announceStored(const std::vector<std::shared_ptr<RVMessageItem>>& messages);
    void finish(quint64 run);
    void retryRequestSysn(quint64 run);
    // Starts the run again after a page the store refused, after unfinishedRunDelay().
    void retryUnstoredPage(quint64 run);
    // Starts the run again after the delay nextDelay() gives, unless the run or the user changed.
    void retryAfter(quint64 run, std::function<double()> nextDelay);
    // Ends the active run where it stands: its replies are ignored, its retries cancelled.
    void dropRun();
    // The user's store was found damaged and replaced by an empty one: forget every sync point
    // and fetch the whole history again (at once when the link is ready).
    void startOverAfterStoreLoss(qint64 uid);
    // Drops the versions a sync would start from, so the next run fetches the history from 0.
    void forgetSyncCursors(qint64 uid);
    [[nodiscard]] bool isCurrent(quint64 run) const { return run == m_run; }

    std::atomic<quint64> m_run{0};   // the active run; replies of older runs are ignored
    std::atomic<qint64> m_runUid{0}; // the user the active run belongs to
    // The active run's start, the highest version its pages carried and whether one cleared.
    std::atomic<qint64> m_runStartVersion{0};
    std::atomic<qint64> m_runHighestVersion{0};
    std::atomic<bool> m_runCleared{false};
    std::atomic<bool> m_isSyncChatlist{false};
    std::atomic<bool> m_isParserSyncData{false};
    std::atomic<bool> m_isShouldReSyncChatlist{false};
    std::atomic<int> m_syncRandomTime{0};
    std::atomic<int> m_runPages{0};       // the pages the active run has processed
    std::atomic<int> m_unfinishedRuns{0}; // runs in a row that ended without reaching the end

    std::mutex m_runVersionsLock;      // guards m_runVersions
    std::vector<qint64> m_runVersions; // the versions the active run's stored pages carried

    std::mutex m_syncAllChatMessagesLock; // guards the two below
    std::vector<std::shared_ptr<RVMessageItem>> m_syncAllChatMessages;
    QHash<QString, size_t> m_syncAllChatMessageIndex; // guid -> position in m_syncAllChatMessages
    RVPreloadChatlistBuilder m_chatlist;
};
