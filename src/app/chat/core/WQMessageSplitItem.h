#pragma once

#include <QString>

// One piece of a composed text as it is sent: a text run, a custom emoji, an @-mention or the
// quoted reply that leads a message.
struct WQMessageSplitItem {
    // The values are the segments' "type" texts (WQMessageSegments::typeText and typeOf).
    enum Type : quint64 { Text = 0, Emoji = 2, SizeDimension = 3, Quote = 9, Mention = 10 };

    quint64 messageSplitType = Text;
    QString content; // the run's text, the emoji name, the quoted text, a size dimension
    QString atUid;   // the mentioned user, or the quoted message's sender
    QString atName;
    QString applyMsgid; // quoted message's msgid and msgTime
    QString applyTime;

    friend bool operator==(const WQMessageSplitItem&, const WQMessageSplitItem&) = default;
};
