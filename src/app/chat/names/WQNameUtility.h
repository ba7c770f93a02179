#pragma once

#include <QString>

struct RVChatListItem;
struct RVContactItem;

// The one place that decides which name the screens show for a user. A record's nickname is
// shown as it is, also when empty (no fallback to a phone or an id). An id is named from the
// signed-in account, then the conversation's contact in the user's store, then the chat-list
// row; an id found nowhere gets an empty name, except a group's member, named by the id.
class WQNameUtility {
public:
    // The chat's title and the contact picker's rows.
    [[nodiscard]] static QString selectNameShow(const RVContactItem* user);
    [[nodiscard]] static QString selectNameShow(const RVChatListItem* user);
    // The sender above a bubble in a group chat, and member lists.
    [[nodiscard]] static QString selectCompanyListNameShow(const RVContactItem* user);
    [[nodiscard]] static QString selectNameShowInDiscussWithModel(const RVContactItem* user);

    // A user in a one-to-one chat (the quoted-reply header outside groups).
    [[nodiscard]] static QString selectNameShowInPerson(qint64 uid);
    // A user within a group (the quoted-reply header in group chats).
    [[nodiscard]] static QString selectNameShowInDiscuss(qint64 uid, qint64 disID);
    [[nodiscard]] static QString selectDiscussionName(qint64 groupId);
};
