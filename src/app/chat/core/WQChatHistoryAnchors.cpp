/*
 * Scans a conversation's rows for the msgid from which a history page, a sync read or a read
 * report starts. The functions keep no state, share one row filter and answer 0 when no row
 * qualifies.
 */
#include "WQChatHistoryAnchors.h"

#include <algorithm>

namespace {

bool isMessageOrNotice(const RVMessageItem& row) {
    const quint64 category = row.categoryType();
    return category == 0 || category == 2;
}

} // namespace

qint64 WQChatHistoryAnchors::historyAnchorMsgid(const MessageList& rows, bool serverPageShown) {
    if (rows.isEmpty()) {
        return 0;
    }
    // With a server page shown, row order decides: the first row passing the filter wins, whatever
    // its msgid. Otherwise the smallest positive msgid is searched for.
    if (serverPageShown) {
        for (const Message& row : rows) {
            if (isMessageOrNotice(*row)) {
                return row->msgid;
            }
        }
        return 0;
    }
    qint64 smallest = 0;
    for (const Message& row : rows) {
        if (isMessageOrNotice(*row) && row->msgid > 0 && (smallest == 0 || row->msgid < smallest)) {
            smallest = row->msgid;
        }
    }
    return smallest;
}

// An unsent own row (msgid 0) is skipped: minus 1 from it would ask for the whole history.
qint64 WQChatHistoryAnchors::syncAnchorMsgid(const MessageList& rows) {
    qint64 anchor = 0;
    for (const Message& row : rows) {
        if (!isMessageOrNotice(*row)) {
            continue;
        }
        // The first usable row sets the anchor; later, only received rows can raise it. An own
        // unread 57 gives 56, so 57 is read again; a received 60 after it makes it 60.
        if (anchor == 0) {
            if (row->isMyMsg) {
                if (row->msgid > 0) {
                    anchor = row->isRead ? row->msgid : row->msgid - 1;
                }
            } else {
                anchor = row->msgid;
            }
        } else if (!row->isMyMsg && row->msgid >= 1 && row->msgid >= anchor) {
            anchor = row->msgid;
        }
    }
    return anchor;
}

qint64 WQChatHistoryAnchors::readScanMsgid(const MessageList& rows) {
    qint64 msgid = 0;
    // Skipped rows still count towards the 15; the clamp to 0 covers shorter lists.
    const int first = std::max(0, int(rows.size()) - kReadScanRows);
    for (int i = int(rows.size()) - 1; i >= first; --i) {
        const RVMessageItem& row = *rows.at(i);
        if (isMessageOrNotice(row) && row.msgid >= msgid) {
            msgid = row.msgid;
        }
    }
    return msgid;
}
