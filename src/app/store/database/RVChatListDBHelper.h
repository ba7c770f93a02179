#pragma once

#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVMessageItem.h"
#include "RVNoticeMessageItem.h"

#include <memory>
#include <vector>

namespace orm {
class Database;
} // namespace orm

using RVChatList = std::vector<std::shared_ptr<RVChatListItem>>;
using RVContactList = std::vector<std::shared_ptr<RVContactItem>>;

// Every read and write of "ChatListTable" and the rules by which a row follows its
// conversation. Rows are keyed by (groupId, categoryType): 0 a conversation, 1 a notice
// group. The row builders read, change and write a row inside one transaction, so two
// builders on different threads never lose each other's change.
class RVChatListDBHelper {
public:
    // Insert-or-replace by key; a row with groupId 0 and categoryType 0 is refused.
    static bool insertOrUpdateChatListItem(const RVChatListItem& row);

    // Row builders.
    // A message the user sends or forwards.
    static void insertOrUpdateChatList(const RVContactItem& contact, const RVMessageItem& message);
    // unReadInsertType: 1 adds one, 2 sets the count to totalNum, anything else keeps it.
    static void receivedMessageWithInsertOrUpdateChatlist(const RVMessageItem& message,
                                                          qint64 unReadInsertType, int totalNum);
    // The same after several received messages of one conversation, written once: the row takes
    // the last of them and its unread count grows by unreadAdd.
    static void receivedMessagesWithInsertOrUpdateChatlist(const RVMessageItem& lastMessage, int unreadAdd);
    static void receivedNoticeWithInsertOrUpdateChatlist(const RVNoticeMessageItem& notice,
                                                         qint64 unReadInsertType, int totalNum);
    // The chat screen going away: remindState 1 with a draft message, else the last message.
    static void exitChatCtlWithInsertOrUpdateChatlistRemindState(quint64 remindState, bool audioChat,
                                                                 const RVContactItem& contact,
                                                                 const RVMessageItem& message);

    // Batches, one transaction each.
    // Plain inserts; a row whose key is stored already is skipped (its index reported in
    // skipped) and the others are committed.
    static bool insertChatListItems(const RVChatList& rows, std::vector<size_t>* skipped = nullptr);
    // The last-message columns of each row, and its content unless the row carries the draft
    // flag; the first failure rolls back the batch.
    static bool updateChatListItems(const RVChatList& rows);
    static bool deleteChatListItems(const RVChatList& rows);
    static bool deleteChatListItems(const RVContactList& contacts);
    // Each contact's conversation row takes its name, avatar and contact id.
    static bool updateChatlistInfos(const RVContactList& contacts);
    static bool updateChatlistUnReadCountWithChatlist(const RVChatList& rows);

    // Single statements.
    static bool updateChatListInfo(const RVChatListItem& row);
    static bool updateChatlistMessageStatus(RVMessageStatus status, qint64 msgid, qint64 msgTime,
                                            const QString& guid);
    // Rows whose last message shows queued or sending show it failed; on the connection of the
    // transaction that fails the unsent messages themselves.
    static bool updateSendingChatlistFail(const std::shared_ptr<orm::Database>& database);
    static bool updateChatlistUnReadCountZeroWithContactId(qint64 groupId, quint64 listCategory);
    // The same on the connection of a transaction.
    static bool updateChatlistUnReadCountZeroWithContactId(const std::shared_ptr<orm::Database>& database,
                                                           qint64 groupId, quint64 listCategory);
    static bool updateAllChatlistUnReadCountZero();
    // The conversation row's unread count less count, not below 0, on the connection of a
    // transaction.
    static bool lowerChatlistUnReadCount(const std::shared_ptr<orm::Database>& database, qint64 groupId,
                                         int count);
    static bool updateChatlistSort(bool sort, const RVChatListItem& row);
    static bool updateChatlistMarkUnRead(bool markUnRead, const RVChatListItem& row);
    static bool updateChatlistNicknameWithContactId(qint64 groupId, const QString& nickname);
    static bool updateChatlistReadStatusWithChatId(qint64 groupId, const std::vector<qint64>& msgids);
    // Removes the row of this group id and category only.
    static bool deleteChatListWithContact(qint64 groupId, quint64 categoryType);
    static bool deleteChatListWithContact(const RVChatListItem& row);
    static bool deleteChatListWithContact(const RVContactItem& contact);

    [[nodiscard]] static std::shared_ptr<RVChatListItem> selectChatListItemWithContactId(qint64 groupId);
    // The same row without its content (a text may be as long as a message): for what shows the
    // row's partner, count and marks.
    [[nodiscard]] static std::shared_ptr<RVChatListItem> selectChatListItemWithoutContent(qint64 groupId);
    // The unsent draft kept in the conversation's row; empty when it keeps none.
    [[nodiscard]] static QString selectDraftWithContactId(qint64 groupId);
    [[nodiscard]] static std::shared_ptr<RVChatListItem> selectNoticeItemWithType(qint64 noticeType);
    // Pinned rows first, then newest first.
    [[nodiscard]] static RVChatList selectChatList();
    // The badge total: a row with unread messages adds its count (a notice row adds 1), a row
    // without adds 1 when marked unread. Read without the rows' contents.
    [[nodiscard]] static int selectUnReadMessageCount();
    // The same total over every row whose groupId differs from the argument.
    [[nodiscard]] static int selectUnReadMessageCountWithContactId(qint64 groupId);
};
