#include "RVCustomerServiceWelcome.h"

#include "Clock.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVPinyin.h"
#include "UserSession.h"

namespace {

qint64 positiveId(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

void insertWelcomeMessage(qint64 groupId) {
    RVMessageItem message;
    message.msgType = stored(RVMessageKind::Text);
    message.chatId = groupId;
    message.fromId = groupId;
    message.isMyMsg = false;
    message.viewed = false;
    message.isRead = false;
    message.status = stored(RVMessageStatus::Sent);
    message.msgTime = Clock::nowMs() / 1000;
    message.content = RVCustomerServiceWelcome::kWelcomeText;
    message.guid = RVCustomerServiceWelcome::kWelcomeGuid;
    RVMessageDBHelper::deleteMessageWithGuid(message.guid);
    RVMessageDBHelper::insertMessage(message);
    RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(message, 1, 0);
    // The row's count grew by one: the list and the badges that add the rows up must hear of it,
    // or the badges keep the total from before the welcome.
    dispatch::onMain([] {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        center.post(RVMessageCenterUpdateChatlistDataNoti);
        center.post(RVMessageCenterUpdateUnReadCountNoti);
    });
}

// The pinyin of a new name on a worker: its first making builds ICU's transliteration rules, which
// takes over 100 ms. The keys are stored on the main thread, while the session and the name last.
void makeSearchKeysLater(qint64 groupId, qint64 contactId, const QString& name) {
    const UserSession::Token session = UserSession::currentToken();
    dispatch::globalAsync([session, groupId, contactId, name] {
        const QString pinyin = RVPinyin::fullPinyin(name);
        const QString head = RVPinyin::initials(name);
        dispatch::mainAsync([session, groupId, contactId, name, pinyin, head] {
            if (!UserSession::isCurrent(session)) {
                return;
            }
            const auto current = RVContactListDBHelper::selectContactWithGroupId(groupId, contactId);
            if (!current || current->nickname() != name) {
                return;
            }
            RVContactItem contact = *current;
            contact.setNicknameWithSearchKeys(name, pinyin, head);
            RVContactListDBHelper::insertOrReplaceContact(contact);
        });
    });
}

} // namespace

bool RVCustomerServiceWelcome::setupWithSeller(const RVAccountSellerItem& seller) {
    const qint64 contactId = positiveId(seller.serviceUid);
    const qint64 groupId = positiveId(seller.serviceGid);
    if (contactId == 0 || groupId == 0) {
        return false;
    }
    // Looked up before the write: only a contact that was not stored yet gets the welcome.
    const auto stored = RVContactListDBHelper::selectContactWithGroupId(groupId, contactId);
    RVContactItem contact;
    contact.groupId = groupId;
    contact.contactId = contactId;
    contact.phone = seller.servicePhone;
    // This runs at every launch and at sign-in, before the first frame: a name that stays keeps
    // its stored pinyin, a new one gets it from a worker.
    const bool renamed = !stored || stored->nickname() != seller.serviceName;
    if (renamed) {
        contact.setNicknameWithSearchKeys(seller.serviceName, {}, {});
    } else {
        contact.takeNicknameFrom(*stored);
    }
    contact.avatarUrl = seller.serviceLogo;
    RVContactListDBHelper::insertOrReplaceContact(contact);

    RVChatListItem row;
    row.groupId = groupId;
    row.contactId = contactId;
    row.nickname = contact.nickname();
    row.avatarUrl = contact.avatarUrl;
    RVChatListDBHelper::updateChatListInfo(row);

    if (renamed) {
        makeSearchKeysLater(groupId, contactId, seller.serviceName);
    }
    if (!stored || stored->contactId < 1) {
        insertWelcomeMessage(groupId);
    }
    return true;
}
