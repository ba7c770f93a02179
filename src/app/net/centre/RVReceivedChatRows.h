#pragma once

#include <QHash>
#include <QtGlobal>

#include <memory>
#include <vector>

struct RVMessageItem;

// The chat-list rows that a group of received messages changes, written once per conversation:
// the conversation's last message becomes its summary and its unread count grows by the
// messages that count as unread. The same rows as one write per message, at one write per
// conversation.
class RVReceivedChatRows {
public:
    void add(const std::shared_ptr<RVMessageItem>& message, bool addsUnread);
    // Writes every noted row, in the order the conversations were first noted, and forgets them.
    void flush();
    void clear();

private:
    struct Pending {
        std::shared_ptr<RVMessageItem> lastMessage;
        int unreadAdd = 0;
    };
    std::vector<qint64> m_order;
    QHash<qint64, Pending> m_rows;
};
