#pragma once

#include "orm/Binding.h"

#include <QString>

// One row of the messages tab: a conversation (categoryType 0, groupId the chat id) or the
// group row of one notice type (categoryType 1, groupId the notice type). Keyed by
// (groupId, categoryType) in "ChatListTable".
struct RVChatListItem {
    qint64 contactId = 0;
    qint64 groupId = 0;
    quint64 categoryType = 0;
    QString nickname;
    QString community;
    QString avatarUrl;
    bool sort = false; // pinned
    int unReadCount = 0;
    bool markUnRead = false;
    bool audioChat = false;
    QString content;
    qint64 msgid = 0;
    quint64 remindState = 0; // 1: content is an unsent draft
    quint64 msgStatus = 0;
    bool isMyMsg = false;
    bool isRead = false;
    qint64 lastMsgTime = 0;
    QString guid;
    // Bookkeeping of the message sync; not stored.
    bool chatlistExisted = false;

    static const orm::Binding<RVChatListItem>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column contactId{QStringLiteral("contactId")};
        static inline const orm::Column groupId{QStringLiteral("groupId")};
        static inline const orm::Column categoryType{QStringLiteral("categoryType")};
        static inline const orm::Column nickname{QStringLiteral("nickname")};
        static inline const orm::Column community{QStringLiteral("community")};
        static inline const orm::Column avatarUrl{QStringLiteral("avatarUrl")};
        static inline const orm::Column sort{QStringLiteral("sort")};
        static inline const orm::Column unReadCount{QStringLiteral("unReadCount")};
        static inline const orm::Column markUnRead{QStringLiteral("markUnRead")};
        static inline const orm::Column audioChat{QStringLiteral("audioChat")};
        static inline const orm::Column content{QStringLiteral("content")};
        static inline const orm::Column msgid{QStringLiteral("msgid")};
        static inline const orm::Column remindState{QStringLiteral("remindState")};
        static inline const orm::Column msgStatus{QStringLiteral("msgStatus")};
        static inline const orm::Column isMyMsg{QStringLiteral("isMyMsg")};
        static inline const orm::Column isRead{QStringLiteral("isRead")};
        static inline const orm::Column lastMsgTime{QStringLiteral("lastMsgTime")};
        static inline const orm::Column guid{QStringLiteral("guid")};
    };
};
