/*
 * Puts inline items into rich text and builds plain styled strings. An item is a single object
 * replacement character with two attributes: a box that tells the layout its size and picture, and
 * the WQTextAttachment that keeps what the item stands for. Emoji and mention chips differ in how
 * the picture is made, and both go through itemString before being spliced into the caller's text.
 */
#include "WQAttributedStringHelper.h"

#include "WQTextAttachment.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "UIFontCustomFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// The whole height is ascent and the descent is 0, so the box stands on the baseline. With a null
// image the box has no content but still takes up its width and height.
RichAttributedString itemString(const WQTextAttachment& item, double width, double height) {
    TextAttachment box;
    box.width = width;
    box.ascent = height;
    box.descent = 0;
    if (!item.image.isNull()) {
        box.content = QVariant::fromValue(item.image);
    }
    return RichAttributedString(QString(kObjectReplacementCharacter),
                                {{TextAttribute::kAttachment, QVariant::fromValue(box)},
                                 {WQTextAttachment::kAttributeKey, QVariant::fromValue(item)}});
}

} // namespace

void WQAttributedStringHelper::attachImageNamed(RichAttributedString& text, const QString& name,
                                                qsizetype index, qint64 type) {
    WQTextAttachment item(type);
    item.emojiFileName = name;
    item.image = ImageAssets::image(name);
    const double side = WQTextAttachment::kFixedEmojiSide;
    // A range of length 0 replaces nothing, which makes this an insertion.
    text.replaceCharacters({index, 0}, itemString(item, side, side));
}

void WQAttributedStringHelper::attachImageNamed(RichAttributedString& text, const QString& name,
                                                qint64 type) {
    attachImageNamed(text, name, text.length(), type);
}

void WQAttributedStringHelper::attachATContent(RichAttributedString& text, const QVariantMap& mention,
                                               qsizetype index, qint64 type, bool isNeedReplace) {
    // The trailing space is drawn into the picture; it is not a character of the text. A mention
    // without "NAME" gives "@ ".
    const QString chipText = QStringLiteral("@%1 ").arg(mention.value(QStringLiteral("NAME")).toString());
    const QFont font = UIFontCustomFont::systemFontOfSize(kChipFontSize);
    const double maxWidth = DeviceProfile::current().screenWidth - kChipWidthMargin;
    const QRectF measured = QFontMetricsF(font).boundingRect(QRectF(0, 0, maxWidth, kChipHeight),
                                                             Qt::AlignLeft | Qt::AlignTop, chipText);
    WQTextAttachment item(type);
    // Rounded up so that the picture is not narrower than the measured text: 41.3 becomes 42.
    item.width = std::ceil(measured.width());
    item.atParamer = mention;
    QImage chip(
        QSize(int(item.width * ImageAssets::kPixelRatio), int(kChipHeight * ImageAssets::kPixelRatio)),
        QImage::Format_ARGB32_Premultiplied);
    // The image is allocated in device pixels. Setting the ratio before the painter is opened lets
    // the drawing below use the same logical units as the layout box.
    chip.setDevicePixelRatio(ImageAssets::kPixelRatio);
    chip.fill(Qt::transparent);
    QPainter painter(&chip);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, item.width, kChipHeight), Qt::AlignLeft | Qt::AlignVCenter, chipText);
    // Drawing has to be finished before the image is shared with the item.
    painter.end();
    item.image = chip;
    // With replacement and index 5 the range is the one character at 4. At index 0 there is no
    // character before it, so the chip is inserted even when replacement was asked for.
    const TextRange range = isNeedReplace && index > 0 ? TextRange{index - 1, 1} : TextRange{index, 0};
    text.replaceCharacters(range, itemString(item, item.width, kChipHeight));
}

RichAttributedString WQAttributedStringHelper::attributedStringWithString(const QString& string,
                                                                          double fontSize) {
    return RichAttributedString(string,
                                {{TextAttribute::kFont, UIFontCustomFont::systemFontOfSize(fontSize)}});
}

RichAttributedString WQAttributedStringHelper::attributedStringWithString(const QString& string,
                                                                          double fontSize,
                                                                          double lineSpacing) {
    ParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    paragraph.lineBreakMode = LineBreakMode::CharWrapping;
    return RichAttributedString(string, {{TextAttribute::kFont, UIFontCustomFont::systemFontOfSize(fontSize)},
                                         {TextAttribute::kParagraphStyle, QVariant::fromValue(paragraph)}});
}
