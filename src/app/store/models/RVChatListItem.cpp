/*
 * Maps a chat list row to its columns, in one shared description built on first use.
 */
#include "RVChatListItem.h"

// groupId alone is not unique: chat 1 and notice type 1 are two rows, told apart by categoryType 0
// and 1, so both columns form the key. chatlistExisted has no entry here, so its value is not kept
// when the row is stored and loaded again.
const orm::Binding<RVChatListItem>& RVChatListItem::binding() {
    using T = RVChatListItem;
    static const orm::Binding<T> instance(
        {
            orm::field("contactId", &T::contactId),
            orm::field("groupId", &T::groupId),
            orm::field("categoryType", &T::categoryType),
            orm::field("nickname", &T::nickname),
            orm::field("community", &T::community),
            orm::field("avatarUrl", &T::avatarUrl),
            orm::field("sort", &T::sort),
            orm::field("unReadCount", &T::unReadCount),
            orm::field("markUnRead", &T::markUnRead),
            orm::field("audioChat", &T::audioChat),
            orm::field("content", &T::content),
            orm::field("msgid", &T::msgid),
            orm::field("remindState", &T::remindState),
            orm::field("msgStatus", &T::msgStatus),
            orm::field("isMyMsg", &T::isMyMsg),
            orm::field("isRead", &T::isRead),
            orm::field("lastMsgTime", &T::lastMsgTime),
            orm::field("guid", &T::guid),
        },
        {QStringLiteral("groupId"), QStringLiteral("categoryType")}, {}, QStringLiteral("MUTIPRIMARY"));
    return instance;
}
