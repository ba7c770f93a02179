#pragma once

#include "orm/Binding.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// One notice card, keyed by messageId in "NoticeTable".
struct RVNoticeMessageItem {
    QString tplId;
    QVariantMap tplParamer;
    QVariantList tplLinkList; // route dictionaries
    QVariantMap linkParamer;
    QString title;
    int msgType = 0; // notice type: the groupId of its chat-list row
    double time = 0; // seconds
    qint64 messageId = 0;
    qint64 versionId = 0;
    quint64 messageCode = 0;
    QString noticeName;
    QString noticeAvatar;
    // Not stored.
    bool viewed = false;
    bool timeDisplayStatus = false;

    // "HH:mm" today, "昨天 HH:mm" yesterday, the weekday and time within five whole days, else
    // the full date and time.
    [[nodiscard]] QString displayTime() const;

    // Maps a notice message, its "content" an object or JSON text of one; null when the input
    // is not a JSON object.
    [[nodiscard]] static std::shared_ptr<RVNoticeMessageItem> fromJson(const QVariant& input);
    static const orm::Binding<RVNoticeMessageItem>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column tplId{QStringLiteral("tplId")};
        static inline const orm::Column tplParamer{QStringLiteral("tplParamer")};
        static inline const orm::Column tplLinkList{QStringLiteral("tplLinkList")};
        static inline const orm::Column linkParamer{QStringLiteral("linkParamer")};
        static inline const orm::Column title{QStringLiteral("title")};
        static inline const orm::Column msgType{QStringLiteral("msgType")};
        static inline const orm::Column time{QStringLiteral("time")};
        static inline const orm::Column messageId{QStringLiteral("messageId")};
        static inline const orm::Column versionId{QStringLiteral("versionId")};
        static inline const orm::Column messageCode{QStringLiteral("messageCode")};
        static inline const orm::Column noticeName{QStringLiteral("noticeName")};
        static inline const orm::Column noticeAvatar{QStringLiteral("noticeAvatar")};
    };
};
