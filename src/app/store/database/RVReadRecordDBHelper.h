#pragma once

#include "RVMessageReadRecordItem.h"

#include <QString>

#include <memory>
#include <vector>

using RVReadRecordList = std::vector<std::shared_ptr<RVMessageReadRecordItem>>;

// Read receipts (recordType 1) and arrive reports (recordType 0) waiting in "ReadRecordTable".
class RVReadRecordDBHelper {
public:
    // Read receipts. recordIds: message ids joined by ",", possibly with one trailing ",".
    // Stores one receipt per id (a repeated id once); chat id 0 stores nothing.
    static bool insertReadRecordWithChatId(qint64 chatId, const QString& recordIds);
    // Deletes the chat's read receipts of these ids; arrive reports are left alone.
    static bool deleteReadRecordWithChatId(qint64 chatId, const QString& recordIds);
    [[nodiscard]] static RVReadRecordList selectAllFailReadRecords();
    static bool insertReadRecord(const RVMessageReadRecordItem& record);

    // Arrive reports: at most one per (contactId, messageCode).
    static bool insertReceiveMessageWithContactId(qint64 contactId, qint64 messageId, quint64 messageCode,
                                                  bool isSuccess);
    [[nodiscard]] static std::shared_ptr<RVMessageReadRecordItem>
    selectReceiveMessageWithContactId(qint64 contactId, quint64 messageCode);
    // Marks each record's reports up to its message id as sent; the first failure rolls back.
    static bool updateReceiveMessageSuccess(const RVReadRecordList& records);
    [[nodiscard]] static RVReadRecordList selectAllFailReceiveMessages();
};
