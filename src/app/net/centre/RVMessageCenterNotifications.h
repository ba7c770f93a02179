#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

struct RVMessageItem;
struct RVNoticeMessageItem;

// Notifications of the message centre, posted on the main thread. Each value is its own name.

// Object: the stored message (std::shared_ptr<RVMessageItem>).
inline const QString RVMessageCenterDidReceivedMessageNoti =
    QStringLiteral("RVMessageCenterDidReceivedMessageNoti");
// Object: the stored notice (std::shared_ptr<RVNoticeMessageItem>).
inline const QString RVMessageCenterDidReceivedNoticeMessageNoti =
    QStringLiteral("RVMessageCenterDidReceivedNoticeMessageNoti");
// Object: the revoke note (std::shared_ptr<RVMessageItem>).
inline const QString WQNotificationRevokeMessage = QStringLiteral("WQNotificationRevokeMessage");
// Object: the messages the sync run stored, in the order stored (RVMessageItemList).
inline const QString RVMessageCenterSyncChatlistDataFinishNoti =
    QStringLiteral("RVMessageCenterSyncChatlistDataFinishNoti");

// Received messages could not be stored (the disk is full): they are fetched again once the store
// takes them. Posted once until messages are stored again. No object.
inline const QString RVMessageCenterMessagesNotStoredNoti =
    QStringLiteral("RVMessageCenterMessagesNotStoredNoti");

// Pushed messages could not be stored, or found no room to wait; the parser waits in "2" until
// a sync has fetched them. Observed by the offline sync. No object.
inline const QString RVMessageCenterTextsNotStoredNoti = QStringLiteral("RVMessageCenterTextsNotStoredNoti");

// The unread state of a conversation or notice group changed (read, cleared, marked unread).
inline const QString RVMessageCenterDidMessageReadNotification =
    QStringLiteral("RVMessageCenterDidMessageReadNotification");
// The messages tab's badge total should be counted again.
inline const QString RVMessageCenterUpdateUnReadCountNoti =
    QStringLiteral("RVMessageCenterUpdateUnReadCountNoti");
// The chat-list rows changed in the store (drafts, rows written outside the centre).
inline const QString RVMessageCenterUpdateChatlistDataNoti =
    QStringLiteral("RVMessageCenterUpdateChatlistDataNoti");
// A peer read the user's messages.
inline const QString RVMessageCenterMessageIsReadNoti = QStringLiteral("RVMessageCenterMessageIsReadNoti");

using RVMessageItemList = QList<std::shared_ptr<RVMessageItem>>;

Q_DECLARE_METATYPE(std::shared_ptr<RVMessageItem>)
Q_DECLARE_METATYPE(std::shared_ptr<RVNoticeMessageItem>)
Q_DECLARE_METATYPE(RVMessageItemList)
