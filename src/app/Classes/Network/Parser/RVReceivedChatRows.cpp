/*
 * Gathers received messages by chat and writes one chat list update per chat, in the order the
 * chats first appeared. Adding only changes memory; flush does the database work and then empties
 * the state for the next batch.
 */
#include "RVReceivedChatRows.h"

#include "RVChatListDBHelper.h"
#include "RVMessageItem.h"

namespace {

constexpr int kUnreadSetTotal = 2;

} // namespace

void RVReceivedChatRows::add(const std::shared_ptr<RVMessageItem>& message, bool addsUnread) {
    auto row = m_rows.find(message->chatId);
    if (row == m_rows.end()) {
        m_order.push_back(message->chatId);
        row = m_rows.insert(message->chatId, Pending{});
    }
    // The message added last wins, whatever its own time.
    row->lastMessage = message;
    row->unreadAdd += addsUnread ? 1 : 0;
}

void RVReceivedChatRows::flush() {
    for (const qint64 chatId : m_order) {
        const Pending& pending = m_rows[chatId];
        const auto stored = RVChatListDBHelper::selectChatListItemWithContactId(chatId);
        // The helper gets a total, not an increment: 3 stored and 2 pending are passed as 5.
        const int total = (stored ? stored->unReadCount : 0) + pending.unreadAdd;
        RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(*pending.lastMessage, kUnreadSetTotal,
                                                                      total);
    }
    clear();
}

void RVReceivedChatRows::clear() {
    m_order.clear();
    m_rows.clear();
}
