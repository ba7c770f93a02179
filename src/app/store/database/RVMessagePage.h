#pragma once

#include "RVMessageItem.h"

#include <QtGlobal>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

using RVMessageList = std::vector<std::shared_ptr<RVMessageItem>>;

// A place in a conversation's page order (unsent first, then newest msgid, then newest time):
// the order's values of one stored row and its row id, which orders rows that agree on all of
// them. The page after a key starts right behind that row, however deep it lies and whatever
// was stored or removed above it meanwhile.
struct RVMessagePageKey {
    quint64 status = 0;
    qint64 msgid = 0;
    qint64 msgTime = 0;
    qint64 rowid = 0;

    // Behind every unsent row and before every sent or received one.
    [[nodiscard]] static RVMessagePageKey afterUnsentMessages() {
        constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
        return {1, kLowest, kLowest, kLowest};
    }
};

// One page of a conversation and the key of its last row, from which the next page goes on.
struct RVMessagePage {
    RVMessageList messages;
    std::optional<RVMessagePageKey> last; // none when the page is empty
};
