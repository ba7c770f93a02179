/*
 * Paints the label: it shrinks the fonts if the text is too wide, lays the text out in a frame,
 * and draws the shadow, the text and an optional extra layer. Shrinking swaps a scaled copy into
 * m_attributedText for the length of one paint, and the caller's text goes back before the paint
 * ends. The framesetters live in the private state and outlast a paint, so repeated paints of the
 * same text can reuse them. As a last step, a link carried by the truncation token is registered
 * with the label.
 */
#include "WQQelAttributedLabel.h"
#include "WQQelAttributedLabelPrivate.h"

#include "ShadowBlur.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kPiOverE = 1.1557273497909217; // widening of a word-wrapped text's width when fitting fonts

} // namespace

// MARK: - drawing

void WQQelAttributedLabel::drawOtherForEndWithFrame(const RichTextFrame&, const QRectF&, QPainter*) {}

void WQQelAttributedLabel::paintEvent(QPaintEvent* event) {
    if (!m_attributedText) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Holds the caller's text while the scaled copy stands in for it; it stays empty when nothing
    // was scaled, and so also tells the end of this method whether to restore.
    std::optional<RichAttributedString> unscaled;
    if (m_adjustsFontSizeToFitWidth && m_numberOfLines > 0) {
        unscaled = fitFontsToWidth();
    }

    // Comes after the fitting, which may have replaced the text and marked the framesetter stale.
    const QRectF textRect = textRectForBounds(QRectF(rect()), m_numberOfLines);
    const RichTextFrameOptions options = frameOptions();
    // The frame is laid out from (0, 0), and the position inside the label is added at drawing
    // time. Hit testing subtracts the same top left corner.
    const QRectF frameRect(QPointF(0, 0), textRect.size());
    std::shared_ptr<const RichTextFrame> frame;
    if (m_highlightedTextColor.isValid() && m_highlighted) {
        if (!d->highlightFramesetter) {
            // Works on a copy, so the highlight colour stays out of the label's own text. It
            // covers the full range, links included, and is fixed in this framesetter once built.
            RichAttributedString highlighted = renderedAttributedText();
            highlighted.addAttribute(TextAttribute::kForegroundColor, m_highlightedTextColor,
                                     highlighted.fullRange());
            (void)framesetter(); // a stale normal framesetter would drop the highlighted one later
            d->highlightFramesetter = std::make_shared<RichTextFramesetter>(highlighted);
        }
        frame = d->highlightFramesetter->createFrame(m_attributedText->fullRange(), frameRect, options);
    } else {
        frame = framesetter()->createFrame(m_attributedText->fullRange(), frameRect, options);
    }

    RichTextDrawOptions drawOptions;
    drawOptions.backgroundEdgeInset = m_linkBackgroundEdgeInset;
    drawOptions.strikeThickness = QFontMetricsF(m_font).lineWidth();
    drawOptions.exposed = QRectF(event->rect());
    m_exposedRect = event->rect();
    // The shadow goes first so that the text lies over it.
    drawShadow(painter, *frame, textRect.topLeft(), drawOptions);
    frame->draw(&painter, textRect.topLeft(), drawOptions);
    if (m_isKzELabel) {
        drawOtherForEndWithFrame(*frame, textRect, &painter);
    }
    if (unscaled) {
        // Put the caller's text back without marking the framesetter stale: the scaled layout
        // stays in use until the text changes.
        m_attributedText = std::move(unscaled);
    }
    // Follows the restore on purpose: adding a link restyles m_attributedText, and restoring
    // afterwards would overwrite that change.
    addTruncationTokenLink(*frame);
}

// Returns the caller's text if a scaled copy took its place, or nothing if the text fits. Example
// without insets: two word-wrapped lines in a label 100 wide offer 200; a text 180 wide counts as
// 180 * 1.1557, about 208, so the scale is about 0.96 and a 16 pixel font becomes 15.
std::optional<RichAttributedString> WQQelAttributedLabel::fitFontsToWidth() {
    // Measured on the caller's text, not on a framesetter that may still hold the scaled one.
    const RichTextFramesetter unscaledSetter(renderText(*m_attributedText));
    const qsizetype length = m_attributedText->length();
    double textWidth =
        m_numberOfLines > 1
            ? Private::measure(unscaledSetter, length, RichTextFramesetter::kUnbounded, m_numberOfLines)
                  .width()
            : Private::measure(unscaledSetter, length, 0, m_numberOfLines).width();
    textWidth += m_textInsets.horizontal();
    const double availableWidth = width() * m_numberOfLines;
    if (m_numberOfLines > 1 && m_lineBreakMode == LineBreakMode::WordWrapping) {
        textWidth *= kPiOverE;
    }
    if (!(textWidth > availableWidth && textWidth > 0)) {
        return std::nullopt;
    }
    // The minimum factor is a floor, so the text may still be too wide: 100 available for 200
    // gives 0.5, but a minimum of 0.7 makes it 0.7.
    const double scale = std::max(availableWidth / textWidth, m_minimumScaleFactor);
    RichAttributedString scaled = *m_attributedText;
    // Fonts are collected first and changed afterwards, so the string is not modified while it is
    // being enumerated.
    QList<std::pair<QFont, TextRange>> fonts;
    scaled.enumerateAttribute(TextAttribute::kFont, scaled.fullRange(),
                              [&](const QVariant& value, TextRange range) {
                                  if (value.isValid()) {
                                      fonts.append({value.value<QFont>(), range});
                                  }
                              });
    for (auto [font, range] : fonts) {
        // pixelSize() is -1 for a font that was set in points; its point size is then the number
        // to scale.
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        // Rounds down so that the result does not exceed the scaled size, and stops at 1 because
        // Qt rejects a pixel size of zero.
        font.setPixelSize(std::max(1, int(std::floor(size * scale))));
        scaled.addAttribute(TextAttribute::kFont, font, range);
    }
    std::optional<RichAttributedString> unscaled = m_attributedText;
    // If the scaled text equals that of the previous fitting, the framesetter already matches it.
    // Without this test the layout would be rebuilt at each paint.
    if (d->fittedText != scaled) {
        m_attributedText = scaled;
        setNeedsFramesetter();
        d->fittedText = scaled;
    } else {
        m_attributedText = scaled;
    }
    return unscaled;
}

void WQQelAttributedLabel::drawShadow(QPainter& painter, const RichTextFrame& frame, QPointF topLeft,
                                      const RichTextDrawOptions& options) const {
    QColor color;
    QSizeF offset;
    double radius = 0;
    if (m_shadowColor.isValid() && !m_highlighted) {
        color = m_shadowColor;
        offset = m_shadowOffset;
        radius = m_shadowRadius;
    } else if (m_highlightedShadowColor.isValid()) {
        color = m_highlightedShadowColor;
        offset = m_highlightedShadowOffset;
        radius = m_highlightedShadowRadius;
    } else {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The layer is in device pixels: a label of 100 by 20 at ratio 2 gets 200 by 40. Setting the
    // ratio lets the painter keep using label coordinates, while the blur works on raw pixels and
    // needs its radius multiplied too.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // Lives in an inner block so that painting on the layer has ended before the blur changes
        // its pixels.
        QPainter layerPainter(&layer);
        frame.draw(&layerPainter, topLeft, options);
        // SourceIn keeps the coverage of what was drawn and replaces its colour, which turns the
        // text into a one-coloured silhouette.
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), color);
    }
    ShadowBlur::blur(layer, radius * ratio);
    painter.drawImage(QPointF(offset.width(), offset.height()), layer);
}

void WQQelAttributedLabel::addTruncationTokenLink(const RichTextFrame& frame) {
    const auto& truncation = frame.truncation();
    if (!truncation) {
        return;
    }
    const QVariant url = truncation->text.attribute(TextAttribute::kLink, truncation->tokenRange.location);
    if (!url.isValid() || truncation->tokenRange.length == 0) {
        return;
    }
    // Gives the token's link the last characters of the text it replaced: a replaced range ending
    // at 100 and a token of 3 characters give location 97, length 3.
    const TextRange range{truncation->replacedRange.end() - truncation->tokenRange.length,
                          truncation->tokenRange.length};
    // Once per text: the link restyles the text and asks for another pass, which finds it here.
    for (const auto& link : m_linkModels) {
        if (link->range() == range && link->result() &&
            link->result()->resultType == TextCheckingType::Link) {
            return;
        }
    }
    addLinkToURL(url, range);
}
