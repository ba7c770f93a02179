/*
 * Flattens a message's segment content into the one string a bubble draws, by parsing it and
 * joining what each piece shows.
 */
#include "WQMessageDisplayText.h"

#include "WQMessageSegments.h"

QString WQMessageDisplayText::displayText(const QString& content) {
    // Without a terminator there can be no segment, so parsing is skipped.
    if (!content.contains(WQMessageSegments::kTerminator)) {
        return content;
    }
    QString text;
    text.reserve(content.size());
    for (const WQMessageSplitItem& item : WQMessageSegments::parse(content)) {
        switch (item.messageSplitType) {
        case WQMessageSplitItem::Text:
            text += item.content;
            break;
        case WQMessageSplitItem::Emoji:
            text += QLatin1Char('[') + item.content + QLatin1Char(']');
            break;
        case WQMessageSplitItem::Mention:
            text += QLatin1Char('@') + item.atName;
            break;
        // Quotes and size dimensions add nothing.
        default:
            break;
        }
    }
    return text;
}
