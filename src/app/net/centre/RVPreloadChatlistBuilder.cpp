#include "RVPreloadChatlistBuilder.h"

#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageFormat.h"
#include "RVMessageItem.h"
#include "RVNoticeMessageItem.h"
#include "RVSignedInAccount.h"

namespace {

constexpr quint64 kCategoryConversation = 0;
constexpr quint64 kCategoryNoticeGroup = 1;
constexpr quint64 kRemindStateDraft = 1;

// The row's last message is one of this device's not sent yet (its msgid is 0 until the server
// takes it) and was written after the fetched message: it keeps the summary and the guid, by
// which its send state finds the row later.
bool holdsNewerUnsentMessage(const RVChatListItem& row, const RVMessageItem& fetched) {
    return row.isMyMsg && row.msgStatus != RVMessageStatus::Sent && row.lastMsgTime > fetched.msgTime;
}

} // namespace

void RVPreloadChatlistBuilder::setLocalMaxIds(qint64 chatMessageId, qint64 noticeMessageId) {
    {
        std::lock_guard lock(m_chatLock);
        m_localMaxChatMessageId = chatMessageId;
    }
    std::lock_guard lock(m_noticeLock);
    m_localMaxNoticeMessageId = noticeMessageId;
}

RVPreloadChatlistItem& RVPreloadChatlistBuilder::recordFor(std::vector<RVPreloadChatlistItem>& list,
                                                           qint64 groupId, quint64 categoryType) {
    for (auto& record : list) {
        if (record.groupId == groupId && record.categoryType == categoryType) {
            return record;
        }
    }
    list.push_back(RVPreloadChatlistItem{categoryType, groupId, 0, nullptr, nullptr});
    return list.back();
}

void RVPreloadChatlistBuilder::configChatlistLastChatMessage(const std::shared_ptr<RVMessageItem>& message,
                                                             bool wasStored) {
    std::lock_guard lock(m_chatLock);
    auto& record = recordFor(m_chatLastMsgList, message->chatId, kCategoryConversation);
    // The most recently recorded message wins, whatever its msgid.
    record.lastChatMessage = message;
    if (!wasStored && message->msgid > m_localMaxChatMessageId && message->countsAsUnread() &&
        !m_countedGuids.contains(message->guid)) {
        m_countedGuids.insert(message->guid);
        ++record.insertUnReadCount;
    }
}

void RVPreloadChatlistBuilder::configChatlistLastNoticeMessage(
    const std::shared_ptr<RVNoticeMessageItem>& notice, bool wasStored) {
    std::lock_guard lock(m_noticeLock);
    auto& record = recordFor(m_noticeLastMsgList, notice->msgType, kCategoryNoticeGroup);
    record.lastNoticeMessage = notice;
    if (!wasStored && notice->messageId > m_localMaxNoticeMessageId && !notice->viewed) {
        ++record.insertUnReadCount;
    }
}

std::shared_ptr<RVChatListItem>
RVPreloadChatlistBuilder::backChatlistWithLastChatMessage(const RVMessageItem& message, int unReadCountAdd) {
    const QString summary = RVMessageFormat::displayMessageTextContent(message);
    auto row = RVChatListDBHelper::selectChatListItemWithContactId(message.chatId);
    if (row) {
        row->unReadCount += unReadCountAdd;
        // Newer by id, or by time: a server started again may give ids below the old ones.
        const bool newer = message.msgid >= row->msgid || message.msgTime > row->lastMsgTime;
        row->lastMsgTime = std::max(row->lastMsgTime, message.msgTime);
        if (row->remindState != kRemindStateDraft && newer && !holdsNewerUnsentMessage(*row, message)) {
            row->msgStatus = message.status;
            row->content = summary;
            row->guid = message.guid;
            row->msgid = message.msgid;
            row->isMyMsg = message.isMyMsg;
        }
        row->chatlistExisted = true;
        return row;
    }
    row = std::make_shared<RVChatListItem>();
    const auto account = RVSignedInAccount::current();
    const auto seller = account ? account->sellerInfo : nullptr;
    const qint64 serviceUid = seller ? seller->serviceUid.toLongLong() : 0;
    if (const auto contact = RVContactListDBHelper::selectConversationPartner(message.chatId, serviceUid)) {
        row->contactId = contact->contactId;
        row->groupId = contact->groupId;
        row->nickname = contact->nickname();
        row->avatarUrl = contact->avatarUrl;
    } else {
        row->groupId = message.chatId;
        row->contactId = serviceUid;
        if (seller) {
            row->nickname = seller->serviceName;
            row->avatarUrl = seller->serviceLogo;
        }
    }
    row->unReadCount = unReadCountAdd;
    row->lastMsgTime = message.msgTime;
    row->content = summary;
    row->msgStatus = message.status;
    row->guid = message.guid;
    row->msgid = message.msgid;
    row->isMyMsg = message.isMyMsg;
    row->chatlistExisted = false;
    return row;
}

std::shared_ptr<RVChatListItem>
RVPreloadChatlistBuilder::backChatlistWithLastNoticeMessage(const RVNoticeMessageItem& notice,
                                                            int unReadCountAdd) {
    auto row = RVChatListDBHelper::selectNoticeItemWithType(notice.msgType);
    if (row) {
        row->unReadCount += unReadCountAdd;
        row->chatlistExisted = true;
    } else {
        row = std::make_shared<RVChatListItem>();
        row->categoryType = kCategoryNoticeGroup;
        row->groupId = notice.msgType;
        row->unReadCount = unReadCountAdd;
        row->chatlistExisted = false;
    }
    row->nickname = notice.noticeName.isEmpty() ? QStringLiteral("消息通知") : notice.noticeName;
    row->avatarUrl = notice.noticeAvatar;
    row->lastMsgTime = static_cast<qint64>(notice.time);
    row->content = notice.title;
    return row;
}

bool RVPreloadChatlistBuilder::rebuild() {
    std::vector<RVPreloadChatlistItem> chats;
    std::vector<RVPreloadChatlistItem> notices;
    {
        std::lock_guard lock(m_chatLock);
        chats.swap(m_chatLastMsgList);
        m_countedGuids.clear();
    }
    {
        std::lock_guard lock(m_noticeLock);
        notices.swap(m_noticeLastMsgList);
    }
    if (chats.empty() && notices.empty()) {
        return true;
    }
    // Rows are read and written in one transaction: a message sent or a chat opened meanwhile
    // waits for the store's lock instead of being overwritten by a row read before it.
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>&) {
        RVChatList existing;
        RVChatList created;
        const auto place = [&](const std::shared_ptr<RVChatListItem>& row) {
            (row->chatlistExisted ? existing : created).push_back(row);
        };
        for (const auto& record : chats) {
            place(backChatlistWithLastChatMessage(*record.lastChatMessage, record.insertUnReadCount));
        }
        for (const auto& record : notices) {
            place(backChatlistWithLastNoticeMessage(*record.lastNoticeMessage, record.insertUnReadCount));
        }
        std::vector<size_t> skipped;
        if (!created.empty() &&
            (!RVChatListDBHelper::insertChatListItems(created, &skipped) || !skipped.empty())) {
            return false;
        }
        return existing.empty() || RVChatListDBHelper::updateChatListItems(existing);
    });
}

void RVPreloadChatlistBuilder::clear() {
    {
        std::lock_guard lock(m_chatLock);
        m_chatLastMsgList.clear();
        m_countedGuids.clear();
    }
    std::lock_guard lock(m_noticeLock);
    m_noticeLastMsgList.clear();
}
