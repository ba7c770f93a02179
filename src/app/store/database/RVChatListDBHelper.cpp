/*
 * Keeps the rows of the chat list, in which conversations (categoryType 0) and notices
 * (categoryType 1) share one table. A notice row stores its type in groupId, so a groupId alone
 * does not tell the two apart. Changes that depend on the stored row read it, alter it and write
 * it back whole inside one user transaction, while simple ones are a single statement. A row with
 * remindState 1 holds a draft in content, which incoming messages must not overwrite. The unread
 * totals are computed from the rows on demand.
 */
#include "RVChatListDBHelper.h"

#include "RVBatchInsert.h"
#include "RVDatabaseManager.h"
#include "RVMessageFormat.h"
#include "RVSignedInAccount.h"

#include <algorithm>
#include <functional>

namespace {

using C = RVChatListItem::Columns;
using Connection = std::shared_ptr<orm::Database>;

// For single statements outside a transaction. Code inside a transaction takes its table from the
// connection it is handed, so that its reads and writes belong to that transaction.
orm::Table<RVChatListItem> table() {
    return RVDatabaseManager::userTableOfChatList();
}

// With 3 unread and a total of 8, type 1 gives 4, type 2 gives 8 and any other type leaves 3.
int unreadAfter(int current, qint64 unReadInsertType, int totalNum) {
    if (unReadInsertType == 1) {
        return current + 1;
    }
    if (unReadInsertType == 2) {
        return totalNum;
    }
    return current;
}

// A conversation without a group id is no usable row. A notice of type 0 still passes, because its
// category is not 0.
bool isWritableKey(const RVChatListItem& row) {
    return row.groupId != 0 || row.categoryType != 0;
}

// False for a bad key as well as for a failed write; inside a transaction, returning it rolls the
// work back.
bool upsert(const orm::Table<RVChatListItem>& rows, const RVChatListItem& row) {
    return isWritableKey(row) && rows.insertOrReplace(row);
}

void takeContact(RVChatListItem& row, const RVContactItem& contact) {
    row.contactId = contact.contactId;
    row.groupId = contact.groupId;
    row.nickname = contact.nickname();
    row.avatarUrl = contact.avatarUrl;
}

// Leaves content alone, because whether the text may be replaced depends on the draft, which the
// caller has to check.
void takeLastMessage(RVChatListItem& row, const RVMessageItem& message) {
    row.lastMsgTime = message.msgTime;
    row.msgStatus = message.status;
    row.guid = message.guid;
    row.msgid = message.msgid;
    row.isMyMsg = message.isMyMsg;
}

std::shared_ptr<RVChatListItem> conversationRow(const orm::Table<RVChatListItem>& rows, qint64 groupId) {
    // The category test keeps out a notice whose type happens to equal the group id.
    return rows.selectOne(C::groupId == groupId && C::categoryType == 0);
}

// The conversation row after a received message; unreadFrom turns the stored unread count (0
// for a new row) into the new one.
void writeReceivedMessageRow(const RVMessageItem& message, const std::function<int(int)>& unreadFrom) {
    // The read and the write share one transaction, because the new unread count is derived from
    // the stored one.
    RVDatabaseManager::runUserTransaction([&](const Connection& database) {
        const auto rows = RVDatabaseManager::chatListTable(database);
        auto stored = conversationRow(rows, message.chatId);
        RVChatListItem row;
        if (stored) {
            row = *stored;
            row.unReadCount = unreadFrom(row.unReadCount);
            // The draft stays, while the unread count, time and message ids still move on to the
            // new message.
            if (row.remindState != 1) {
                row.content = RVMessageFormat::displayMessageTextContent(message);
            }
        } else {
            const auto contact = RVDatabaseManager::contactListTable(database).select(
                RVContactItem::Columns::groupId == message.chatId &&
                RVContactItem::Columns::contactId == message.fromId);
            if (!contact.empty()) {
                takeContact(row, *contact.back());
            } else {
                // A peer who is not a stored contact is the seller's customer service.
                row.groupId = message.chatId;
                // Without a signed-in account or its seller info the row is still written, with
                // only the group id known; updateChatlistInfos can supply the name and picture
                // later.
                const auto account = RVSignedInAccount::current();
                if (account && account->sellerInfo) {
                    row.contactId = account->sellerInfo->serviceUid.toLongLong();
                    row.nickname = account->sellerInfo->serviceName;
                    row.avatarUrl = account->sellerInfo->serviceLogo;
                }
            }
            row.unReadCount = unreadFrom(0);
            row.content = RVMessageFormat::displayMessageTextContent(message);
        }
        takeLastMessage(row, message);
        return upsert(rows, row);
    });
}

// Sums the rows that counts accepts. A conversation with 3 unread adds 3, a notice row with 5 adds
// 1, and a row with none that is marked unread adds 1, which makes 5. The mark matters only when
// the count is 0, so a row is never counted twice.
int unreadTotal(const RVChatList& rows, const std::function<bool(const RVChatListItem&)>& counts) {
    int total = 0;
    for (const auto& row : rows) {
        if (!counts(*row)) {
            continue;
        }
        if (row->unReadCount == 0) {
            total += row->markUnRead ? 1 : 0;
        } else if (row->categoryType == 1) {
            total += 1;
        } else {
            total += row->unReadCount;
        }
    }
    return total;
}

// A row already clear is left alone: SQLite rewrites a changed row whole, content and all, and
// the content may be a text as long as a message.
bool clearUnread(const orm::Table<RVChatListItem>& rows, qint64 groupId, quint64 listCategory) {
    return rows.set({{C::unReadCount, 0}, {C::markUnRead, false}},
                    C::groupId == groupId && C::categoryType == listCategory &&
                        (C::unReadCount != 0 || C::markUnRead != false));
}

// Runs one statement per element; the first failure rolls the batch back.
template <class Element>
bool allOrNothing(const std::vector<std::shared_ptr<Element>>& elements,
                  const std::function<bool(const orm::Table<RVChatListItem>&, const Element&)>& statement) {
    return RVDatabaseManager::runUserTransaction([&](const Connection& database) {
        const auto rows = RVDatabaseManager::chatListTable(database);
        for (const auto& element : elements) {
            // A null element counts as a failure and undoes the statements before it. An empty
            // list runs nothing and still ends as success.
            if (!element || !statement(rows, *element)) {
                return false;
            }
        }
        return true;
    });
}

} // namespace

bool RVChatListDBHelper::insertOrUpdateChatListItem(const RVChatListItem& row) {
    return upsert(table(), row);
}

void RVChatListDBHelper::insertOrUpdateChatList(const RVContactItem& contact, const RVMessageItem& message) {
    RVDatabaseManager::runUserTransaction([&](const Connection& database) {
        const auto rows = RVDatabaseManager::chatListTable(database);
        auto stored = conversationRow(rows, contact.groupId);
        // insertOrReplace writes the whole row, so the stored one is the base; otherwise fields
        // not set here, such as sort, would be lost.
        RVChatListItem row = stored ? *stored : RVChatListItem();
        takeContact(row, contact);
        takeLastMessage(row, message);
        row.content = RVMessageFormat::displayMessageTextContent(message);
        row.unReadCount = 0;
        return upsert(rows, row);
    });
}

void RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(const RVMessageItem& message,
                                                                   qint64 unReadInsertType, int totalNum) {
    writeReceivedMessageRow(message,
                            [&](int current) { return unreadAfter(current, unReadInsertType, totalNum); });
}

// One write stands for a whole batch: with 2 unread and unreadAdd 5 the row ends at 7, and its
// text, time and ids come from the last message alone.
void RVChatListDBHelper::receivedMessagesWithInsertOrUpdateChatlist(const RVMessageItem& lastMessage,
                                                                    int unreadAdd) {
    writeReceivedMessageRow(lastMessage, [unreadAdd](int current) { return current + unreadAdd; });
}

void RVChatListDBHelper::receivedNoticeWithInsertOrUpdateChatlist(const RVNoticeMessageItem& notice,
                                                                  qint64 unReadInsertType, int totalNum) {
    RVDatabaseManager::runUserTransaction([&](const Connection& database) {
        const auto rows = RVDatabaseManager::chatListTable(database);
        // There is one row per notice type, so a newer notice takes over the title and time of the
        // one before.
        auto stored = rows.selectOne(C::categoryType == 1 && C::groupId == notice.msgType);
        RVChatListItem row = stored ? *stored : RVChatListItem();
        row.categoryType = 1;
        row.groupId = notice.msgType;
        row.nickname = notice.noticeName.isEmpty() ? QStringLiteral("消息通知") : notice.noticeName;
        row.avatarUrl = notice.noticeAvatar;
        row.unReadCount = unreadAfter(stored ? row.unReadCount : 0, unReadInsertType, totalNum);
        row.lastMsgTime = static_cast<qint64>(notice.time);
        row.content = notice.title;
        return upsert(rows, row);
    });
}

void RVChatListDBHelper::exitChatCtlWithInsertOrUpdateChatlistRemindState(quint64 remindState, bool audioChat,
                                                                          const RVContactItem& contact,
                                                                          const RVMessageItem& message) {
    RVDatabaseManager::runUserTransaction([&](const Connection& database) {
        const auto rows = RVDatabaseManager::chatListTable(database);
        auto stored = conversationRow(rows, contact.groupId);
        // A chat that was opened and left with nothing written gets no row. Returning true ends
        // the transaction without an error.
        if (!stored && message.content.isEmpty()) {
            return true;
        }
        RVChatListItem row = stored ? *stored : RVChatListItem();
        takeContact(row, contact);
        // With state 1 the text stored below becomes the draft: selectDraftWithContactId returns
        // it, and received messages leave it in place.
        row.remindState = remindState;
        row.audioChat = audioChat;
        takeLastMessage(row, message);
        row.content = RVMessageFormat::displayMessageTextContent(message);
        row.isRead = message.isRead;
        return upsert(rows, row);
    });
}

bool RVChatListDBHelper::insertChatListItems(const RVChatList& rows, std::vector<size_t>* skipped) {
    // Plain inserts, so a conversation that is already listed keeps its stored row and the new one
    // is reported in skipped.
    return RVInsertSkippingBadRows(rows, skipped, &RVDatabaseManager::chatListTable, RVBatchWrite::Insert);
}

bool RVChatListDBHelper::updateChatListItems(const RVChatList& rows) {
    return allOrNothing<RVChatListItem>(
        rows, [](const orm::Table<RVChatListItem>& chatList, const RVChatListItem& row) {
            // Only what a sync of messages changes; name, picture, sort and the unread mark stay
            // as stored. The draft test looks at the row passed in, not the stored one, so the
            // caller must hand over the current remindState.
            std::vector<orm::Column> columns{C::unReadCount, C::msgid,   C::lastMsgTime, C::guid,
                                             C::msgStatus,   C::isMyMsg, C::isRead};
            if (row.remindState != 1) {
                columns.push_back(C::content);
            }
            return chatList.update(row, columns,
                                   C::groupId == row.groupId && C::categoryType == row.categoryType);
        });
}

bool RVChatListDBHelper::deleteChatListItems(const RVChatList& rows) {
    return allOrNothing<RVChatListItem>(
        rows, [](const orm::Table<RVChatListItem>& chatList, const RVChatListItem& row) {
            // Both ids have to match, so a row whose contactId has changed since it was loaded is
            // not removed.
            return chatList.remove(C::contactId == row.contactId && C::groupId == row.groupId);
        });
}

bool RVChatListDBHelper::deleteChatListItems(const RVContactList& contacts) {
    return allOrNothing<RVContactItem>(
        contacts, [](const orm::Table<RVChatListItem>& chatList, const RVContactItem& contact) {
            return chatList.remove(C::contactId == contact.contactId && C::groupId == contact.groupId);
        });
}

bool RVChatListDBHelper::updateChatlistInfos(const RVContactList& contacts) {
    // The partner's id too: a row that the offline sync made before the contacts came stands for
    // the customer service, and would open a chat with nobody's number under the partner's name.
    return allOrNothing<RVContactItem>(
        contacts, [](const orm::Table<RVChatListItem>& chatList, const RVContactItem& contact) {
            // The contact id is among the values written, so the row can be found only by its
            // group; the category keeps a notice with the same number from taking the partner's
            // name.
            return chatList.set({{C::avatarUrl, contact.avatarUrl},
                                 {C::nickname, contact.nickname()},
                                 {C::contactId, contact.contactId}},
                                C::groupId == contact.groupId && C::categoryType == 0);
        });
}

bool RVChatListDBHelper::updateChatlistUnReadCountWithChatlist(const RVChatList& rows) {
    return allOrNothing<RVChatListItem>(
        rows, [](const orm::Table<RVChatListItem>& chatList, const RVChatListItem& row) {
            // Only the count is taken from each row, so the other fields of the rows passed in may
            // be out of date.
            return chatList.update(row, {C::unReadCount},
                                   C::categoryType == row.categoryType && C::groupId == row.groupId);
        });
}

bool RVChatListDBHelper::updateChatListInfo(const RVChatListItem& row) {
    return table().update(row, {C::nickname, C::contactId, C::avatarUrl},
                          C::categoryType == 0 && C::groupId == row.groupId);
}

bool RVChatListDBHelper::updateChatlistMessageStatus(RVMessageStatus status, qint64 msgid, qint64 msgTime,
                                                     const QString& guid) {
    // Only a sent message brings an id and a time to store; for any other status both arguments
    // are ignored. Matching on guid means a row that has moved on to a newer message is left
    // alone.
    if (status != RVMessageStatus::Sent) {
        return table().set({{C::msgStatus, stored(status)}}, C::guid == guid);
    }
    return table().set(
        {{C::msgStatus, stored(RVMessageStatus::Sent)}, {C::msgid, msgid}, {C::lastMsgTime, msgTime}},
        C::guid == guid);
}

// Covers the whole table, with no group condition: every row still queued or sending becomes
// failed. It must therefore not run while a message is really on its way.
bool RVChatListDBHelper::updateSendingChatlistFail(const Connection& database) {
    return RVDatabaseManager::chatListTable(database).set(
        {{C::msgStatus, stored(RVMessageStatus::Failed)}},
        C::msgStatus == stored(RVMessageStatus::Queued) || C::msgStatus == stored(RVMessageStatus::Sending));
}

bool RVChatListDBHelper::updateChatlistUnReadCountZeroWithContactId(qint64 groupId, quint64 listCategory) {
    return clearUnread(table(), groupId, listCategory);
}

// Works on the connection passed in, so the clearing can be part of the caller's own transaction.
bool RVChatListDBHelper::updateChatlistUnReadCountZeroWithContactId(const Connection& database,
                                                                    qint64 groupId, quint64 listCategory) {
    return clearUnread(RVDatabaseManager::chatListTable(database), groupId, listCategory);
}

bool RVChatListDBHelper::updateAllChatlistUnReadCountZero() {
    // The empty condition reaches every row, notices included.
    return table().set({{C::unReadCount, 0}}, {});
}

bool RVChatListDBHelper::lowerChatlistUnReadCount(const Connection& database, qint64 groupId, int count) {
    const auto rows = RVDatabaseManager::chatListTable(database);
    // Only a row with something unread is fetched, and without its text. Finding none is a
    // success, as there is nothing to lower.
    const auto stored = rows.selectLeavingOut(
        {C::content}, C::groupId == groupId && C::categoryType == 0 && C::unReadCount > 0, {}, 1);
    if (stored.empty()) {
        return true;
    }
    // Never below zero: 5 lowered by 2 gives 3, and 3 lowered by 5 gives 0.
    return rows.set({{C::unReadCount, std::max(stored.front()->unReadCount - count, 0)}},
                    C::groupId == groupId && C::categoryType == 0);
}

// selectChatList orders by this column first, so a row set to true moves ahead of the others
// whatever its time.
bool RVChatListDBHelper::updateChatlistSort(bool sort, const RVChatListItem& row) {
    return table().set({{C::sort, sort}}, C::contactId == row.contactId && C::groupId == row.groupId);
}

bool RVChatListDBHelper::updateChatlistMarkUnRead(bool markUnRead, const RVChatListItem& row) {
    return table().set({{C::markUnRead, markUnRead}},
                       C::contactId == row.contactId && C::groupId == row.groupId);
}

bool RVChatListDBHelper::updateChatlistNicknameWithContactId(qint64 groupId, const QString& nickname) {
    return table().set({{C::nickname, nickname}}, C::groupId == groupId && C::categoryType == 0);
}

// The row knows only its last message, so it turns read only when that message's id is in the
// list; ids of older messages change nothing.
bool RVChatListDBHelper::updateChatlistReadStatusWithChatId(qint64 groupId,
                                                            const std::vector<qint64>& msgids) {
    const std::vector<orm::SqlValue> ids(msgids.begin(), msgids.end());
    return table().set({{C::isRead, true}}, C::groupId == groupId && C::msgid.in(ids));
}

bool RVChatListDBHelper::deleteChatListWithContact(qint64 groupId, quint64 categoryType) {
    return table().remove(C::groupId == groupId && C::categoryType == categoryType);
}

bool RVChatListDBHelper::deleteChatListWithContact(const RVChatListItem& row) {
    return deleteChatListWithContact(row.groupId, row.categoryType);
}

// Category 0 limits this to the conversation; a notice whose type equals the group id stays.
bool RVChatListDBHelper::deleteChatListWithContact(const RVContactItem& contact) {
    return deleteChatListWithContact(contact.groupId, 0);
}

std::shared_ptr<RVChatListItem> RVChatListDBHelper::selectChatListItemWithContactId(qint64 groupId) {
    return conversationRow(table(), groupId);
}

// The item's content is not the stored text, so it must not go back through
// insertOrUpdateChatListItem, which would write over that text.
std::shared_ptr<RVChatListItem> RVChatListDBHelper::selectChatListItemWithoutContent(qint64 groupId) {
    const auto rows =
        table().selectLeavingOut({C::content}, C::groupId == groupId && C::categoryType == 0, {}, 1);
    return rows.empty() ? nullptr : rows.front();
}

QString RVChatListDBHelper::selectDraftWithContactId(qint64 groupId) {
    // A row without a draft holds the last message's text, which is not read.
    const auto row = table().selectOne(C::groupId == groupId && C::categoryType == 0 && C::remindState == 1);
    return row ? row->content : QString();
}

std::shared_ptr<RVChatListItem> RVChatListDBHelper::selectNoticeItemWithType(qint64 noticeType) {
    return table().selectOne(C::categoryType == 1 && C::groupId == noticeType);
}

RVChatList RVChatListDBHelper::selectChatList() {
    // Raised rows come first, then the newest message; the contact id settles equal times, so the
    // order stays the same between reads.
    return table().select({}, {C::sort.desc(), C::lastMsgTime.desc(), C::contactId.desc()});
}

int RVChatListDBHelper::selectUnReadMessageCount() {
    // Adding up needs no text, so the possibly long content column is not loaded.
    return unreadTotal(table().selectLeavingOut({C::content}), [](const RVChatListItem&) { return true; });
}

// The total of everything except the given group: with 3 unread there and 4 in another
// conversation, the result is 4.
int RVChatListDBHelper::selectUnReadMessageCountWithContactId(qint64 groupId) {
    return unreadTotal(table().selectLeavingOut({C::content}),
                       [groupId](const RVChatListItem& row) { return row.groupId != groupId; });
}
