#pragma once

#include "RVContactItem.h"
#include "RVMessageItem.h"

#include <QString>

#include <memory>

// The chat-list row a conversation leaves behind: its draft, or else its last message.
class WQChatDraftRow {
public:
    // Text that is no draft: empty, or only blanks, or only line feeds.
    [[nodiscard]] static bool isDraft(const QString& text);
    // Writes the row of user's conversation and tells the chat list; voiceMode: the bar was left
    // on the voice button.
    static void write(const QString& text, const std::shared_ptr<RVContactItem>& user,
                      const std::shared_ptr<RVMessageItem>& last, bool voiceMode);
};
