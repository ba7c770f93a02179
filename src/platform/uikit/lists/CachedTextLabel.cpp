/*
 * Paints a single line of plain text from a shaped layout kept between paints and hands other
 * cases back to QLabel. Each paint asks drawsItself whether the label's present state is simple
 * enough, gets the line from lineFor, then works out offsets from the alignment and draws. No
 * setter is overridden: a change of text, font or resolution is noticed by comparison at the next
 * paint.
 */
#include "CachedTextLabel.h"

#include <QPainter>
#include <QPicture>
#include <QStyle>
#include <QTextOption>

namespace {

// Characters QLabel's text drawing treats specially (line breaks, tabs, direction marks are
// handled by the layout itself; these change how the text is split or expanded).
bool hasSpecialCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            return true;
        }
    }
    return false;
}

} // namespace

CachedTextLabel::CachedTextLabel(QWidget* parent) : QLabel(parent) {
    // Without the cache QTextLayout drops most of its shaping at endLayout and would redo it on
    // drawing.
    m_layout.setCacheEnabled(true);
}

bool CachedTextLabel::drawsItself() const {
    const QString& shown = text();
    // The default indent of -1 passes, since QLabel adds no space for it when there is no frame.
    if (shown.isEmpty() || !isEnabled() || wordWrap() || (alignment() & Qt::AlignJustify) ||
        frameShape() != QFrame::NoFrame || margin() != 0 || indent() > 0 || buddy() || movie() ||
        testAttribute(Qt::WA_StyleSheet) ||
        (textInteractionFlags() &
         (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))) {
        return false;
    }
    if (textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
        return false;
    }
    if (!pixmap().isNull() || !picture().isNull()) {
        return false;
    }
    const QFont& f = font();
    if (f.underline() || f.strikeOut() || f.overline()) {
        return false;
    }
    return !shown.isRightToLeft() && !hasSpecialCharacters(shown);
}

const QTextLine& CachedTextLabel::lineFor(const QFont& font, int dpi) {
    // The line is invalid until the first layout, so the first call falls through. Resolution
    // counts because the same point size shapes to other pixel widths.
    if (m_line.isValid() && m_layoutText == text() && m_layoutDpi == dpi && m_layoutFont == font) {
        return m_line;
    }
    m_layoutText = text();
    m_layoutFont = font;
    m_layoutDpi = dpi;
    m_layout.clearLayout();
    m_layout.setText(m_layoutText);
    m_layout.setFont(font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    m_line = m_layout.createLine();
    // Unbounded, as an unwrapped label's line is.
    m_line.setLineWidth(0x01000000);
    m_line.setPosition(QPointF(0, 0));
    m_layout.endLayout();
    return m_line;
}

void CachedTextLabel::paintEvent(QPaintEvent* event) {
    if (!drawsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QTextLine& line = lineFor(painter.font(), painter.device()->logicalDpiY());
    // The placement QPainter::drawText gives a rectangle and alignment flags.
    const QRectF r = contentsRect();
    // The text's direction decides here, not the widget's; drawsItself has already turned away
    // right-to-left text.
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    qreal yoff = 0;
    if (align & Qt::AlignBottom) {
        yoff = r.height() - height;
    } else if (align & Qt::AlignVCenter) {
        yoff = (r.height() - height) / 2;
    }
    qreal xoff = 0;
    if (align & Qt::AlignRight) {
        xoff = r.width() - width;
    } else if (align & Qt::AlignHCenter) {
        xoff = (r.width() - width) / 2;
    }
    // Text wider than the label gives a negative offset: 120 in 100, centred, starts at -10 and is
    // cut on both sides. Text that fits skips the clip.
    const bool clips = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height));
    if (clips) {
        painter.setClipRect(r, Qt::IntersectClip);
    }
    // The clip test used the natural width; the drawing position uses the advance.
    if (align & Qt::AlignRight) {
        xoff = r.width() - line.horizontalAdvance();
    } else if (align & Qt::AlignHCenter) {
        xoff = (r.width() - line.horizontalAdvance()) / 2;
    }
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
}
