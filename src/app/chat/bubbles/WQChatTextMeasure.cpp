/*
 * Measures and lays out chat text by the emoji label's rules, through one shared label or from a
 * Style, a copy of a label's settings that works without the widget. A Style is taken from a label
 * first, then passed with the text to preferredSize or layOut. Both build and style the display
 * text in the same way, so a measured size matches what is laid out.
 */
#include "WQChatTextMeasure.h"

#include "KzEmojiLabel.h"
#include "RichTextFrame.h"
#include "UIFontCustomFont.h"

#include <QThread>

#include <tuple>

namespace {

// One label is made on the first call and kept for later ones. A call with another size changes
// the font of that same label, so a reference from an earlier call sees the change too.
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
    // A change of font shows the label's last text again: only when it is a change.
    if (const QFont font = UIFontCustomFont::systemFontOfSize(fontSize); label->font() != font) {
        label->setFont(font);
    }
    return *label;
}

} // namespace

QSizeF WQChatTextMeasure::preferredSize(double fontSize, const QString& text, int maxWidth) {
    KzEmojiLabel& label = measuringLabel(fontSize);
    label.setText(text);
    return label.preferredSizeWithMaxWidth(maxWidth);
}

// A field added to Style or to the display options must be added here as well, or styles that
// differ only in it compare equal.
bool operator==(const WQChatTextMeasure::Style& a, const WQChatTextMeasure::Style& b) {
    const auto options = [](const KzEmojiDisplayOptions& o) {
        return std::tie(o.disableEmoji, o.threeCommon, o.atAndPoundSign, o.customPattern, o.customDictionary,
                        o.faceDictionary);
    };
    return options(a.display) == options(b.display) && a.faceSide == b.faceSide &&
           a.textColor == b.textColor && a.text == b.text && a.links == b.links;
}

WQChatTextMeasure::Style WQChatTextMeasure::style(double fontSize) {
    return style(measuringLabel(fontSize));
}

WQChatTextMeasure::Style WQChatTextMeasure::style(const KzEmojiLabel& label) {
    Style style;
    style.display.disableEmoji = label.disableEmoji();
    // The label keeps this switch as a "disable" flag while the options hold the positive form, so
    // it is inverted; disableEmoji has the same sense in both and is copied as it is.
    style.display.threeCommon = !label.disableThreeCommon();
    style.display.atAndPoundSign = label.isNeedAtAndPoundSign();
    style.faceSide = label.emojiBoxSide();
    style.text = label.labelTextAttributes();
    style.links = label.linkAttributesForText();
    style.textColor = label.textColor();
    return style;
}

QSizeF WQChatTextMeasure::preferredSize(const Style& style, const QString& text, int maxWidth) {
    const RichAttributedString shown = KzEmojiLabel::styledDisplay(
        KzEmojiDisplayTextBuilder::build(text, style.display), style.faceSide, style.text, style.links);
    // Leaves before the extra point is added below, so empty text measures 0 high and not 1.
    if (shown.isEmpty()) {
        return {0, 0};
    }
    QSizeF size = WQQelAttributedLabel::sizeThatFitsAttributedString(
        shown, {double(maxWidth), RichTextFramesetter::kUnboundedHeight}, 0);
    // The emoji label's rule: one point taller when there is text.
    size.rheight() += 1;
    return size;
}

WQQelAttributedLabel::LaidOutText WQChatTextMeasure::layOut(const Style& style, const QString& text,
                                                            int width, QThread* drawing) {
    const KzEmojiDisplayText display = KzEmojiDisplayTextBuilder::build(text, style.display);
    WQQelAttributedLabel::LaidOutText laidOut;
    laidOut.text = KzEmojiLabel::styledDisplay(display, style.faceSide, style.text, style.links);
    laidOut.framesetter = std::make_shared<RichTextFramesetter>(
        WQQelAttributedLabel::renderText(laidOut.text, style.textColor));
    // The label draws a frame of its width as tall as the text: this whole measure serves it.
    (void)laidOut.framesetter->createFrame(laidOut.text.fullRange(),
                                           QRectF(0, 0, width, RichTextFramesetter::kUnboundedHeight));
    // Comes after createFrame, so the measuring is done on the calling thread before the
    // framesetter passes to the drawing one.
    laidOut.framesetter->handOverTo(drawing);
    // The links come from the same build as the laid out text, so their ranges count in the
    // display text, not in the raw message.
    for (const KzEmojiLink& link : display.links) {
        laidOut.links.append(TextCheckingResult::correctionCheckingResult({link.start, link.length},
                                                                          link.replacementString()));
    }
    laidOut.linkAttributes = style.links;
    return laidOut;
}
