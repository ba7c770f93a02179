#pragma once

#include "WQEmoji.h"

#include <memory>
#include <vector>

using RVEmojiList = std::vector<std::shared_ptr<WQEmoji>>;

// The recently used emoji, in "RecentEmojiTable".
class RVEmojiDBHelper {
public:
    // Records one use: a stored emoji gets one more use and the current time; a new one is
    // stored with the caller's use count. An emoji without a name is refused.
    static bool insertOneEmoji(WQEmoji& emoji);
    // At most 7: most used first, then most recently used.
    [[nodiscard]] static RVEmojiList selectRecentEmojis();
    static bool clearAllEmojis();

    static constexpr qint64 kRecentCount = 7;
};
