#pragma once

#include "orm/Binding.h"

// A read receipt (recordType 1, one row per read message) or an arrive report (recordType 0,
// one row per conversation or notice group and message code) waiting in "ReadRecordTable".
struct RVMessageReadRecordItem {
    qint64 contactId = 0; // chat id, or the notice type of a notice group
    quint64 messageCode = 0;
    quint64 recordType = 0;
    qint64 messageId = 0;
    bool isSuccess = false;

    static const orm::Binding<RVMessageReadRecordItem>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column contactId{QStringLiteral("contactId")};
        static inline const orm::Column messageCode{QStringLiteral("messageCode")};
        static inline const orm::Column recordType{QStringLiteral("recordType")};
        static inline const orm::Column messageId{QStringLiteral("messageId")};
        static inline const orm::Column isSuccess{QStringLiteral("isSuccess")};
    };
};
