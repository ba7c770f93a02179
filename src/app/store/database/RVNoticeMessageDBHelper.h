#pragma once

#include "RVNoticeMessageItem.h"

#include <QString>

#include <limits>
#include <memory>
#include <vector>

using RVNoticeList = std::vector<std::shared_ptr<RVNoticeMessageItem>>;

// Every read and write of "NoticeTable", keyed by messageId.
class RVNoticeMessageDBHelper {
public:
    // Plain insert: a stored messageId is refused.
    static bool insertMessage(const RVNoticeMessageItem& notice);
    // One transaction; the first failed insert rolls back the batch.
    static bool insertMessages(const RVNoticeList& notices);
    // 0 without notices; versions above upTo are left out.
    [[nodiscard]] static qint64 selectLocalMaxVersion(qint64 upTo = std::numeric_limits<qint64>::max());
    [[nodiscard]] static qint64 selectLocalMaxMessageId();
    [[nodiscard]] static qint64 selectMaxMessageIdWithMsgType(qint64 msgType);
    // One page of at most 20 cards of the type, newest message id first.
    [[nodiscard]] static RVNoticeList selectMessageItemsWithMsgtype(qint64 msgType, qint64 offset);
    // Message ids joined by ",".
    [[nodiscard]] static RVNoticeList selectMessagesWithMessageIds(const QString& messageIds);
    // Message ids joined by ",".
    static bool deleteMessagesWithMessageIds(const QString& messageIds);
    static bool deleteAllMessages();
    // The same as the message store's: the notices stay, their versions go.
    static bool forgetVersions();

    static constexpr qint64 kPageSize = 20;
};
