#pragma once

#include "RVPreloadChatlistItem.h"

#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

struct RVChatListItem;

// Rebuilds the chat-list rows after an offline sync: remembers, per conversation and notice
// group, the last fetched message and the count of new ones nobody saw or read, then turns the
// records into rows (existing rows updated, missing rows created) written in two batches.
// Recording may run on any thread.
class RVPreloadChatlistBuilder {
public:
    // The largest stored ids when the run started fetching: only newer messages count as unread.
    void setLocalMaxIds(qint64 chatMessageId, qint64 noticeMessageId);

    // wasStored: the store held a copy before this page (a page fetched again after a cut run):
    // it still becomes the last message but was counted when it was first stored.
    void configChatlistLastChatMessage(const std::shared_ptr<RVMessageItem>& message, bool wasStored = false);
    void configChatlistLastNoticeMessage(const std::shared_ptr<RVNoticeMessageItem>& notice,
                                         bool wasStored = false);

    // The row for a conversation / notice group with the unread count added; its chatlistExisted
    // tells whether it came from the store.
    [[nodiscard]] static std::shared_ptr<RVChatListItem>
    backChatlistWithLastChatMessage(const RVMessageItem& message, int unReadCountAdd);
    [[nodiscard]] static std::shared_ptr<RVChatListItem>
    backChatlistWithLastNoticeMessage(const RVNoticeMessageItem& notice, int unReadCountAdd);

    // Builds and writes every recorded row (new rows first), then forgets the records. The sync
    // runs it inside the transaction that stores a page, so the rows are read and written while
    // nothing else writes them. Returns whether both batches were written.
    bool rebuild();
    void clear();

private:
    static RVPreloadChatlistItem& recordFor(std::vector<RVPreloadChatlistItem>& list, qint64 groupId,
                                            quint64 categoryType);

    std::mutex m_chatLock; // guards the three below
    std::vector<RVPreloadChatlistItem> m_chatLastMsgList;
    qint64 m_localMaxChatMessageId = 0;
    // A message a later page delivers again (same guid) replaces its copy but is counted once.
    QSet<QString> m_countedGuids;
    std::mutex m_noticeLock; // guards m_noticeLastMsgList and m_localMaxNoticeMessageId
    std::vector<RVPreloadChatlistItem> m_noticeLastMsgList;
    qint64 m_localMaxNoticeMessageId = 0;
};
