#pragma once

#include "RVMessageItem.h"

#include <QList>

#include <memory>

// Where the chat's reads of its history start: the msgids that a server page, a finished sync and
// the read report are anchored at, taken from the rows the screen shows (time and tip rows are
// skipped).
class WQChatHistoryAnchors {
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using MessageList = QList<Message>;

    static constexpr int kReadScanRows = 15;

    // The msgid a server history page is anchored at.
    [[nodiscard]] static qint64 historyAnchorMsgid(const MessageList& rows, bool serverPageShown);
    // The msgid above which a finished sync's messages are read from the store.
    [[nodiscard]] static qint64 syncAnchorMsgid(const MessageList& rows);
    // The msgid the scanning read report uses: the largest of the last 15 rows.
    [[nodiscard]] static qint64 readScanMsgid(const MessageList& rows);
};
