#include "WQChatTextMeasure.h"

#include "KzEmojiLabel.h"
#include "UIFontCustomFont.h"

#include <limits>

QSizeF WQChatTextMeasure::preferredSize(double fontSize, const QString& text, int maxWidth) {
    static KzEmojiLabel* label = [] {
        auto* made = new KzEmojiLabel;
        made->setNumberOfLines(0);
        made->setIsNeedAtAndPoundSign(false);
        made->setDisableEmoji(false);
        made->setIsKzELabel(true);
        made->setLineBreakMode(LineBreakMode::CharWrapping);
        return made;
    }();
    label->setFont(UIFontCustomFont::systemFontOfSize(fontSize));
    label->setText(text);
    return label->preferredSizeWithMaxWidth(maxWidth);
}
