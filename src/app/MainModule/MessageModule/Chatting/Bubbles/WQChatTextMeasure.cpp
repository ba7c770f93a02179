/*
 * Builds the visible text of a message from its parsed segments and measures text with a hidden
 * label. The two steps are separate: preferredSize measures exactly the string it is given, so
 * content with segments has to go through displayText first.
 */
#include "WQChatTextMeasure.h"

#include "KzEmojiLabel.h"
#include "UIFontCustomFont.h"
#include "WQMessageSegments.h"

#include <limits>

QString WQChatTextMeasure::displayText(const QString& content) {
    if (!content.contains(WQMessageSegments::kTerminator)) {
        return content;
    }
    QString text;
    for (const WQMessageSplitItem& item : WQMessageSegments::parse(content)) {
        switch (item.messageSplitType) {
        case WQMessageSplitItem::Text:
            text += item.content;
            break;
        case WQMessageSplitItem::Emoji:
            // The brackets turn the bare name back into a face code, so "x" becomes "[x]".
            text += QLatin1Char('[') + item.content + QLatin1Char(']');
            break;
        case WQMessageSplitItem::Mention:
            // As the composer's chip shows it.
            text += QLatin1Char('@') + item.atName + QLatin1Char(' ');
            break;
        default: // the quoted reply is drawn apart; size pieces belong to pictures
            break;
        }
    }
    return text;
}

QSizeF WQChatTextMeasure::preferredSize(double fontSize, const QString& text, int maxWidth) {
    // Built on the first call and then reused, so the font and text of the previous call stay in
    // it until both are set again below.
    static KzEmojiLabel* label = [] {
        auto* made = new KzEmojiLabel;
        made->setNumberOfLines(0);
        made->setIsNeedAtAndPoundSign(false);
        made->setDisableEmoji(false);
        made->setIsKzELabel(true);
        made->setLineBreakMode(LineBreakMode::CharacterWrap);
        return made;
    }();
    label->setFont(UIFontCustomFont::systemFontOfSize(fontSize));
    label->setText(text);
    return label->preferredSizeWithMaxWidth(maxWidth);
}
