/*
 * Stores and looks up notices in the signed-in user's notice table. Single statements fetch the
 * table anew through table(), while the batch insert works on the database its transaction hands
 * it. The highest version or message id is found by sorting downwards and taking the first row,
 * with 0 standing for no match.
 */
#include "RVNoticeMessageDBHelper.h"

#include "RVDatabaseManager.h"
#include "RVIdListText.h"

namespace {
using C = RVNoticeMessageItem::Columns;
orm::Table<RVNoticeMessageItem> table() {
    return RVDatabaseManager::userTableOfNoticeMessage();
}
} // namespace

bool RVNoticeMessageDBHelper::insertMessage(const RVNoticeMessageItem& notice) {
    return table().insert(notice);
}

bool RVNoticeMessageDBHelper::insertMessages(const RVNoticeList& notices) {
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
        const auto notes = RVDatabaseManager::noticeTable(database);
        for (const auto& notice : notices) {
            // A null entry counts as a failure like a refused insert, so notices inserted earlier
            // in the batch are rolled back too.
            if (!notice || !notes.insert(*notice)) {
                return false;
            }
        }
        return true;
    });
}

bool RVNoticeMessageDBHelper::forgetVersions() {
    // The condition leaves rows that are already 0 unwritten.
    return table().set({{C::versionId, qint64(0)}}, C::versionId != qint64(0));
}

qint64 RVNoticeMessageDBHelper::selectLocalMaxVersion(qint64 upTo) {
    // With versions 5, 9 and 12 stored and upTo 10, this finds 9.
    const auto newest = table().selectOne(C::versionId <= upTo, {C::versionId.desc()});
    return newest ? newest->versionId : 0;
}

qint64 RVNoticeMessageDBHelper::selectLocalMaxMessageId() {
    const auto newest = table().selectOne({}, {C::messageId.desc()});
    return newest ? newest->messageId : 0;
}

qint64 RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(qint64 msgType) {
    const auto newest = table().selectOne(C::msgType == msgType, {C::messageId.desc()});
    return newest ? newest->messageId : 0;
}

RVNoticeList RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(qint64 msgType, qint64 offset) {
    // The offset counts rows, not pages: the third page starts at 40.
    return table().select(C::msgType == msgType, {C::messageId.desc()}, kPageSize, offset);
}

RVNoticeList RVNoticeMessageDBHelper::selectMessagesWithMessageIds(const QString& messageIds) {
    return table().select(C::messageId.in(RVIdListText::numbers(messageIds)));
}

bool RVNoticeMessageDBHelper::deleteMessagesWithMessageIds(const QString& messageIds) {
    return table().remove(C::messageId.in(RVIdListText::numbers(messageIds)));
}

bool RVNoticeMessageDBHelper::deleteAllMessages() {
    return table().remove();
}
