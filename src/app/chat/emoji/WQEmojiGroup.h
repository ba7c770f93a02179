#pragma once

#include "WQEmoji.h"

#include <QList>
#include <QString>

#include <memory>

using WQEmojiRow = QList<std::shared_ptr<const WQEmoji>>;

// One group of the emoji keyboard. The face group (type 0) also carries the system emoji and
// the row of recently used ones. A built group is handed out as a whole and never changed after.
struct WQEmojiGroup {
    qint64 type = 0; // 0 faces, 2 monkey stickers, 3 fun stickers, 4 collected stickers, 6 titled
    QString groupID;
    QString groupName;
    QString groupIcon;
    QString groupIconHigh;
    QString groupIconUrl;
    WQEmojiRow data;
    WQEmojiRow emojiData;
    WQEmojiRow recentData;
    int pageItemCount = 0;
    int pageNumber = 0;
    int rowNumber = 0;
    int colNumber = 0;
};

using WQEmojiGroupList = QList<std::shared_ptr<const WQEmojiGroup>>;
