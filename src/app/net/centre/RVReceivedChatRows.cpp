#include "RVReceivedChatRows.h"

#include "RVChatListDBHelper.h"
#include "RVMessageItem.h"

void RVReceivedChatRows::add(const std::shared_ptr<RVMessageItem>& message, bool addsUnread) {
    auto row = m_rows.find(message->chatId);
    if (row == m_rows.end()) {
        m_order.push_back(message->chatId);
        row = m_rows.insert(message->chatId, Pending{});
    }
    row->lastMessage = message;
    row->unreadAdd += addsUnread ? 1 : 0;
}

void RVReceivedChatRows::flush() {
    for (const qint64 chatId : m_order) {
        const Pending& pending = m_rows[chatId];
        RVChatListDBHelper::receivedMessagesWithInsertOrUpdateChatlist(*pending.lastMessage,
                                                                       pending.unreadAdd);
    }
    clear();
}

void RVReceivedChatRows::clear() {
    m_order.clear();
    m_rows.clear();
}
