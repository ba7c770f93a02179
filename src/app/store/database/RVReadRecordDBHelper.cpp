/*
 * Keeps two kinds of report in one table, told apart by recordType: read receipts, one per message
 * id, and arrive reports, one per contact and message code. Storing either kind first removes the
 * rows it replaces, within the same transaction. A receipt is finished by deleting it, whereas an
 * arrive report stays and is marked successful.
 */
#include "RVReadRecordDBHelper.h"

#include "RVDatabaseManager.h"
#include "RVIdListText.h"

namespace {

using C = RVMessageReadRecordItem::Columns;
// These values are written into stored rows, so changing them would cut existing records off from
// the queries below. Both kinds share contactId and messageId, which is why each condition also
// names the type.
constexpr quint64 kArriveReport = 0;
constexpr quint64 kReadReceipt = 1;

orm::Table<RVMessageReadRecordItem> table() {
    return RVDatabaseManager::userTableOfReadRecord();
}

} // namespace

bool RVReadRecordDBHelper::insertReadRecordWithChatId(qint64 chatId, const QString& recordIds) {
    if (chatId == 0) {
        return false;
    }
    const std::vector<qint64> ids = RVIdListText::numbersOrZero(recordIds);
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
        const auto records = RVDatabaseManager::readRecordTable(database);
        // Within the batch, so that a failed insert brings the deleted receipts back.
        if (!records.remove(C::contactId == chatId && C::recordType == kReadReceipt &&
                            C::messageId.in(RVIdListText::numbers(recordIds)))) {
            return false;
        }
        // One record serves all ids; only messageId changes from round to round.
        RVMessageReadRecordItem record;
        record.contactId = chatId;
        record.recordType = kReadReceipt;
        for (const qint64 id : ids) {
            record.messageId = id;
            if (!records.insert(record)) {
                return false;
            }
        }
        return true;
    });
}

bool RVReadRecordDBHelper::deleteReadRecordWithChatId(qint64 chatId, const QString& recordIds) {
    return table().remove(C::contactId == chatId && C::recordType == kReadReceipt &&
                          C::messageId.in(RVIdListText::numbers(recordIds)));
}

RVReadRecordList RVReadRecordDBHelper::selectAllFailReadRecords() {
    // No success flag is asked for: a receipt still in the table is one still waiting, until
    // deleteReadRecordWithChatId takes it out.
    return table().select(C::recordType == kReadReceipt);
}

bool RVReadRecordDBHelper::insertReadRecord(const RVMessageReadRecordItem& record) {
    return table().insert(record);
}

bool RVReadRecordDBHelper::insertReceiveMessageWithContactId(qint64 contactId, qint64 messageId,
                                                             quint64 messageCode, bool isSuccess) {
    RVMessageReadRecordItem record;
    record.contactId = contactId;
    record.messageId = messageId;
    record.messageCode = messageCode;
    record.isSuccess = isSuccess;
    record.recordType = kArriveReport;
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
        const auto records = RVDatabaseManager::readRecordTable(database);
        // The old report is matched without its message id, so the new one replaces it whichever
        // id is higher. If the removal fails, the insert is not tried and the transaction returns
        // false.
        return records.remove(C::recordType == kArriveReport && C::contactId == contactId &&
                              C::messageCode == messageCode) &&
               records.insert(record);
    });
}

std::shared_ptr<RVMessageReadRecordItem>
RVReadRecordDBHelper::selectReceiveMessageWithContactId(qint64 contactId, quint64 messageCode) {
    return table().selectOne(C::recordType == kArriveReport && C::contactId == contactId &&
                             C::messageCode == messageCode);
}

bool RVReadRecordDBHelper::updateReceiveMessageSuccess(const RVReadRecordList& records) {
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
        // This local table hides the function of the same name and belongs to the transaction's
        // database.
        const auto table = RVDatabaseManager::readRecordTable(database);
        for (const auto& record : records) {
            if (!record) {
                return false;
            }
            record->isSuccess = true;
            // The bound on messageId protects a report replaced in the meantime: if 65 was sent
            // but the row now holds 70, the row is not marked and remains to be sent.
            if (!table.set({{C::isSuccess, true}},
                           C::contactId == record->contactId && C::recordType == kArriveReport &&
                               C::messageCode == record->messageCode && C::messageId <= record->messageId)) {
                return false;
            }
        }
        return true;
    });
}

RVReadRecordList RVReadRecordDBHelper::selectAllFailReceiveMessages() {
    return table().select(C::recordType == kArriveReport && C::isSuccess == false);
}
