/*
 * Reads and changes the signed-in user's message table. Changes to messages alone are single
 * statements through table(); those that must agree with the chat list, such as failed sends and
 * unread counts, run in one transaction with RVChatListDBHelper. The filters in the unnamed
 * namespace settle which rows count as received or unviewed, and pageOrder() is shared by both
 * ways of paging. Reads that leave out textColumns() return records without their texts, so such a
 * record must not be written back whole.
 */
#include "RVMessageDBHelper.h"

#include "RVBatchInsert.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVIdListText.h"
#include "orm/RowidQuery.h"

#include <map>

namespace {

using C = RVMessageItem::Columns;

// Fetched for each call instead of being kept. Inside a transaction use messageTable(database)
// with the database handed in, so that the statement belongs to that transaction.
orm::Table<RVMessageItem> table() {
    return RVDatabaseManager::userTableOfMessage();
}

// Writes the listed columns and nothing else, so the message may be filled in just for those. The
// guid is a parameter of its own because the row to change need not carry the guid of the passed
// record.
bool updateByGuid(const RVMessageItem& message, const std::vector<orm::Column>& columns,
                  const QString& guid) {
    return table().update(message, columns, C::guid == guid);
}

// The received, sent messages: the only ones that move the sync points.
orm::Expr receivedAndSent() {
    return C::status == stored(RVMessageStatus::Sent) && C::isMyMsg == false;
}

// The chat's received messages not viewed yet.
orm::Expr receivedUnviewed(qint64 chatId) {
    return C::chatId == chatId && C::viewed.isZero() && C::isMyMsg == false;
}

// The columns that may hold a whole text: left out of reads that want a message's ids and state.
const std::vector<orm::Column>& textColumns() {
    static const std::vector<orm::Column> columns{C::content, C::contentParamer, C::voiceTranslateText};
    return columns;
}

// A conversation's page order. The row id decides between rows that agree on the rest, so
// an offset page and a page after a key see the same order; the chat page index, which ends
// in the row id as every SQLite index does, answers it without sorting.
const std::vector<orm::Order>& pageOrder() {
    static const std::vector<orm::Order> order{C::status.desc(), C::msgid.desc(), C::msgTime.desc(),
                                               orm::kRowid.desc()};
    return order;
}

} // namespace

bool RVMessageDBHelper::insertMessage(const RVMessageItem& message) {
    return table().insert(message);
}

orm::InsertOutcome RVMessageDBHelper::insertMessageIfNew(const RVMessageItem& message) {
    return table().insertIfAbsent(message);
}

bool RVMessageDBHelper::insertMessages(const RVMessageList& messages, std::vector<size_t>* skipped) {
    return RVInsertSkippingBadRows(messages, skipped, &RVDatabaseManager::messageTable, RVBatchWrite::Insert);
}

bool RVMessageDBHelper::deleteAllMessages() {
    return table().remove();
}

// Afterwards selectLocalMaxVersion finds nothing above 0. The condition spares rows that are at 0
// already.
bool RVMessageDBHelper::forgetVersions() {
    return table().set({{C::versionId, qint64(0)}}, C::versionId != qint64(0));
}

bool RVMessageDBHelper::deleteMessageWithGuid(const QString& guid) {
    return table().remove(C::guid == guid);
}

// The pieces are compared as they stand, without trimming: "a,b," removes a and b, but "a, b"
// looks for " b".
bool RVMessageDBHelper::deleteMessagesWithGuids(const QString& guids) {
    return table().remove(C::guid.in(RVIdListText::texts(guids)));
}

bool RVMessageDBHelper::updateMessageUrl(const QString& url, const QString& guid) {
    return table().set({{C::fileurl, url}}, C::guid == guid);
}

bool RVMessageDBHelper::updateMessageFilepath(const RVMessageItem& message) {
    return updateByGuid(message, {C::filepath, C::filesize, C::filename, C::width, C::height, C::duration},
                        message.guid);
}

// The row stays where it is: with msgid, time and status untouched, the revoked message keeps its
// place in the page order.
bool RVMessageDBHelper::updateMessageRevoke(const RVMessageItem& message) {
    return updateByGuid(message, {C::content, C::msgType}, message.guid);
}

bool RVMessageDBHelper::updateMessageStatus(RVMessageStatus status, const QString& guid) {
    return table().set({{C::status, stored(status)}}, C::guid == guid);
}

// The status is taken from the message and not set to Sent here, so the caller has to fill it in
// along with the ids and the time.
bool RVMessageDBHelper::updateMessageSuccess(const RVMessageItem& message, const QString& guid) {
    return updateByGuid(message, {C::status, C::msgid, C::recordId, C::msgTime}, guid);
}

// Every status except Sent matches, including a send still under way, so this belongs at a moment
// when nothing is being sent. The chat list is changed in the same transaction, and only if the
// messages could be updated.
bool RVMessageDBHelper::updateSendingMessageFail() {
    return RVDatabaseManager::runUserTransaction([](const std::shared_ptr<orm::Database>& database) {
        return RVDatabaseManager::messageTable(database).set({{C::status, stored(RVMessageStatus::Failed)}},
                                                             C::status != stored(RVMessageStatus::Sent)) &&
               RVChatListDBHelper::updateSendingChatlistFail(database);
    });
}

bool RVMessageDBHelper::updateVoiceTranslateText(const RVMessageItem& message) {
    return updateByGuid(message, {C::voiceTranslateText}, message.guid);
}

bool RVMessageDBHelper::updateMessagesViewedWithChatId(qint64 chatId) {
    return table().set({{C::viewed, true}}, receivedUnviewed(chatId));
}

// Clears the conversation's unread count and marks its messages viewed in one transaction, so the
// list and the messages do not disagree. If the first step fails, the second is not tried.
bool RVMessageDBHelper::updateConversationReadForSession(UserSession::Token session, qint64 chatId) {
    return RVDatabaseManager::runUserTransactionForSession(
        session, [chatId](const std::shared_ptr<orm::Database>& database) {
            return RVChatListDBHelper::updateChatlistUnReadCountZeroWithContactId(database, chatId, 0) &&
                   RVDatabaseManager::messageTable(database).set({{C::viewed, true}},
                                                                 receivedUnviewed(chatId));
        });
}

// The limit is inclusive: with 50, message 50 is marked and 51, which may have arrived meanwhile,
// stays unviewed.
bool RVMessageDBHelper::updateMessagesViewedWithChatId(qint64 chatId, qint64 upToMsgid) {
    return table().set({{C::viewed, true}}, receivedUnviewed(chatId) && C::msgid <= upToMsgid);
}

bool RVMessageDBHelper::updateAudioMessageFilepath(const QString& path, double duration,
                                                   const QString& guid) {
    // A blank record that merely carries the two values; its other fields never reach the row, as
    // only the listed columns are written.
    RVMessageItem values;
    values.setFilepath(path);
    values.duration = duration;
    return updateByGuid(values, {C::filepath, C::duration}, guid);
}

// All matching messages get the same read time. Ids that belong to another conversation are
// ignored because chatId has to match too.
bool RVMessageDBHelper::updateMessagesReadStatusWithChatId(qint64 chatId, qint64 readTime,
                                                           const std::vector<qint64>& msgids) {
    const std::vector<orm::SqlValue> ids(msgids.begin(), msgids.end());
    return table().set({{C::isRead, true}, {C::readTime, readTime}}, C::chatId == chatId && C::msgid.in(ids));
}

// Stores each message's read flag and takes the newly read ones off their conversations' unread
// counts, all in one transaction. Two counted messages of chat 7 and one of chat 9 give nowRead
// {7: 2, 9: 1}, hence one lowering by 2 and one by 1.
bool RVMessageDBHelper::updateMessagesRead(const RVMessageList& messages, std::vector<qint64>* lowered) {
    std::map<qint64, int> nowRead; // conversation -> its counted messages read here
    const bool committed =
        RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
            // Starts each run of the lambda from nothing, so a repeated run could not add to the
            // counts of an earlier one.
            nowRead.clear();
            const auto messageTable = RVDatabaseManager::messageTable(database);
            for (const auto& message : messages) {
                // One null entry fails the whole batch instead of being skipped.
                if (!message) {
                    return false;
                }
                // A message passed as unread is still written below, but it moves no count.
                if (message->isRead) {
                    // The stored row decides whether the message was counted, so it has to be read
                    // before the update overwrites isRead. Its texts are left out, which means
                    // countsAsUnread() must not depend on them. A guid that is not stored adds
                    // nothing.
                    const auto stored =
                        messageTable.selectLeavingOut(textColumns(), C::guid == message->guid, {}, 1);
                    if (!stored.empty() && stored.front()->countsAsUnread()) {
                        ++nowRead[stored.front()->chatId];
                    }
                }
                if (!messageTable.update(*message, {C::isRead}, C::guid == message->guid)) {
                    return false;
                }
            }
            for (const auto& [chatId, count] : nowRead) {
                if (!RVChatListDBHelper::lowerChatlistUnReadCount(database, chatId, count)) {
                    return false;
                }
            }
            return true;
        });
    // Filled only after success, so the caller never hears of a count that was not lowered. Ids
    // are appended to what the vector holds, in ascending order and each once per call.
    if (committed && lowered) {
        for (const auto& entry : nowRead) {
            lowered->push_back(entry.first);
        }
    }
    return committed;
}

std::shared_ptr<RVMessageItem> RVMessageDBHelper::selectMessageWithGuid(const QString& guid) {
    return table().selectOne(C::guid == guid);
}

// Own and unsent messages are passed over, even with a higher msgid. Null when the chat has no
// received message.
std::shared_ptr<RVMessageItem> RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(qint64 chatId) {
    const auto rows = table().selectLeavingOut(textColumns(), C::chatId == chatId && receivedAndSent(),
                                               {C::msgid.desc()}, 1);
    return rows.empty() ? nullptr : rows.front();
}

// Versions above upTo are ignored: with 3, 8 and 12 stored and a limit of 10 the result is 8.
// Nothing suitable gives 0.
qint64 RVMessageDBHelper::selectLocalMaxVersion(qint64 upTo) {
    const auto newest = table().selectOne(receivedAndSent() && C::versionId <= upTo, {C::versionId.desc()});
    return newest ? newest->versionId : 0;
}

// Looks across all conversations; 0 means that no received message is stored.
qint64 RVMessageDBHelper::selectLocalMaxMessageId() {
    const auto newest = table().selectOne(receivedAndSent(), {C::msgid.desc()});
    return newest ? newest->msgid : 0;
}

// Unlike receivedUnviewed(), this does not test isMyMsg, so own messages not marked viewed are
// returned too.
RVMessageList RVMessageDBHelper::selectUnViewMessageListWithChatId(qint64 chatId) {
    // Sorting whole rows would copy each text into the sorter too.
    return table().selectLeavingOut(textColumns(), C::chatId == chatId && C::viewed.isZero(),
                                    {C::msgid.desc(), C::msgTime.desc()});
}

// Received messages up to and including upToMsgid whose read flag is still unset, oldest first.
// Rows without a positive msgid are left out, and so are voice messages and revoke notes, even
// within the range.
RVMessageList RVMessageDBHelper::selectUnreadSeenMessagesWithChatId(qint64 chatId, qint64 upToMsgid) {
    return table().selectLeavingOut(textColumns(),
                                    C::chatId == chatId && C::isRead.isZero() && C::isMyMsg.isZero() &&
                                        C::msgid > 0 && C::msgid <= upToMsgid &&
                                        C::msgType != stored(RVMessageKind::Voice) &&
                                        C::msgType != stored(RVMessageKind::RevokeNote),
                                    {C::msgid.asc()});
}

RVMessageList RVMessageDBHelper::selectUnSuccessMessageListWithChatId(qint64 chatId) {
    // Messages made within one second share their time: the row id keeps them in the order made,
    // as in a page.
    return table().select(C::chatId == chatId && C::status != stored(RVMessageStatus::Sent),
                          {C::status.asc(), C::msgid.desc(), C::msgTime.desc(), orm::kRowid.desc()});
}

// The offset counts rows: if a message lands ahead of it between two calls, the next page repeats
// a row. Paging by key, below, does not shift that way.
RVMessageList RVMessageDBHelper::selectMessageListWithChatId(qint64 chatId, qint64 offset) {
    return table().select(C::chatId == chatId, pageOrder(), kPageSize, offset);
}

RVMessagePage RVMessageDBHelper::selectMessagePageWithChatId(qint64 chatId,
                                                             const std::optional<RVMessagePageKey>& after) {
    orm::Expr where = C::chatId == chatId;
    // Continues strictly after the key, comparing column by column: after (1, 40, 100, rowid 9)
    // comes (1, 40, 100, rowid 8), while msgid 41 with the same status belonged to an earlier
    // page. The columns must match pageOrder() in sequence and all be descending there, or pages
    // would skip or repeat rows.
    if (after) {
        where =
            where && orm::rowValueBelow({C::status, C::msgid, C::msgTime, orm::kRowid},
                                        {qint64(after->status), after->msgid, after->msgTime, after->rowid});
    }
    RVMessagePage page;
    const auto rows = orm::selectWithRowid(table(), RVMessageItem::binding(), where, pageOrder(), kPageSize);
    page.messages.reserve(rows.size());
    for (const auto& row : rows) {
        page.messages.push_back(row.record);
    }
    // The key for the next call comes from the last row, with the row id taken from the query row
    // beside the record. A short page sets it as well; an empty one has no row to take it from.
    if (!rows.empty()) {
        const RVMessageItem& last = *rows.back().record;
        page.last = RVMessagePageKey{last.status, last.msgid, last.msgTime, rows.back().rowid};
    }
    return page;
}

// No order is asked for and unknown guids are simply absent, so results must be matched by guid,
// not by position.
RVMessageList RVMessageDBHelper::selectLocalMessagesWithGuids(const QString& guids) {
    return table().select(C::guid.in(RVIdListText::texts(guids)));
}

// Excludes msgid itself, has no page limit and includes own messages; newest first.
RVMessageList RVMessageDBHelper::selectMessagesBiggerThanMsgid(qint64 msgid, qint64 chatId) {
    return table().select(C::chatId == chatId && C::msgid > msgid, {C::msgid.desc(), C::msgTime.desc()});
}

// Covers all conversations, in no promised order.
RVMessageList RVMessageDBHelper::selectFileMessages() {
    return table().select(C::msgType == stored(RVMessageKind::File));
}
