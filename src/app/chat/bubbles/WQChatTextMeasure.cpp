#include "WQChatTextMeasure.h"

#include "KzEmojiLabel.h"
#include "RichTextFrame.h"
#include "UIFontCustomFont.h"

namespace {

KzEmojiLabel& measuringLabel(double fontSize) {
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
    return *label;
}

} // namespace

QSizeF WQChatTextMeasure::preferredSize(double fontSize, const QString& text, int maxWidth) {
    KzEmojiLabel& label = measuringLabel(fontSize);
    label.setText(text);
    return label.preferredSizeWithMaxWidth(maxWidth);
}

WQChatTextMeasure::Style WQChatTextMeasure::style(double fontSize) {
    KzEmojiLabel& label = measuringLabel(fontSize);
    // The link style setText() puts on: the label's own colour rule.
    label.setText(QString());
    Style style;
    style.display.disableEmoji = label.disableEmoji();
    style.display.threeCommon = !label.disableThreeCommon();
    style.display.atAndPoundSign = label.isNeedAtAndPoundSign();
    style.faceSide = label.emojiBoxSide();
    style.text = label.labelTextAttributes();
    style.links = label.linkAttributes();
    return style;
}

QSizeF WQChatTextMeasure::preferredSize(const Style& style, const QString& text, int maxWidth) {
    const RichAttributedString shown = KzEmojiLabel::styledDisplay(
        KzEmojiDisplayTextBuilder::build(text, style.display), style.faceSide, style.text, style.links);
    if (shown.isEmpty()) {
        return {0, 0};
    }
    QSizeF size = WQQelAttributedLabel::sizeThatFitsAttributedString(
        shown, {double(maxWidth), RichTextFramesetter::kUnboundedHeight}, 0);
    // The emoji label's rule: one point taller when there is text.
    size.rheight() += 1;
    return size;
}
