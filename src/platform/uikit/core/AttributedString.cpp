/*
 * Lays out runs of styled text as one paragraph, then measures or paints it. The runs are joined
 * into a single string, and layout() gives QTextLayout one format range per run and breaks the
 * lines. boundingSize() and draw() each call it afresh, so equal width and base give equal lines;
 * nothing is kept between calls. draw() adds the strike-through lines itself, and the builder only
 * collects runs for the constructor.
 */
#include "AttributedString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr double kUnbounded = 1e6;
} // namespace

struct AttributedString::Layout {
    QTextLayout text;
    QSizeF size;
};

QString AttributedString::string() const {
    QString text;
    for (const Run& run : m_runs) {
        text += run.text;
    }
    return text;
}

std::unique_ptr<AttributedString::Layout> AttributedString::layout(double width, const Base& base) const {
    auto result = std::make_unique<Layout>();
    QTextLayout& text = result->text;
    // QTextLayout breaks lines only at U+2028; a text's own line feeds mean the same.
    text.setText(string().replace(QLatin1Char('\n'), QChar(QChar::LineSeparator)));
    text.setFont(base.font);
    QTextOption option(base.alignment);
    // A word longer than the width is broken inside rather than left to stick out.
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    text.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const Run& run : m_runs) {
        QTextCharFormat format;
        format.setFont(run.font.value_or(base.font));
        format.setForeground(run.color.value_or(base.color));
        // Ranges count characters of the joined text: "¥" and "12" give start 0, length 1 and
        // start 1, length 2. Line feeds are replaced one for one, so the positions still fit.
        formats.append({start, int(run.text.size()), format});
        start += int(run.text.size());
    }
    text.setFormats(formats);
    text.beginLayout();
    double y = 0;
    double widest = 0;
    int lines = 0;
    // Text beyond the last permitted line is left out of both the size and the drawing, without an
    // ellipsis.
    while (base.maximumLines <= 0 || lines < base.maximumLines) {
        QTextLine line = text.createLine();
        if (!line.isValid()) {
            break;
        }
        // Without a width the line takes the whole text.
        line.setLineWidth(width > 0 ? width : kUnbounded);
        if (lines > 0) {
            y += m_lineSpacing;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    text.endLayout();
    // Rounded up so that the size is not smaller than the text: a width of 40.2 gives 41.
    result->size = QSizeF(std::ceil(widest), std::ceil(y));
    return result;
}

QSizeF AttributedString::boundingSize(double width, const Base& base) const {
    return layout(width, base)->size;
}

void AttributedString::draw(QPainter* painter, const QRectF& rect, const Base& base) const {
    // Only the width of rect limits the text; lines below its bottom are still drawn.
    const std::unique_ptr<Layout> laidOut = layout(rect.width(), base);
    QTextLayout& text = laidOut->text;
    painter->save();
    painter->setPen(base.color);
    text.draw(painter, rect.topLeft());
    int start = 0;
    for (const Run& run : m_runs) {
        const int end = start + int(run.text.size());
        if (run.strike && end > start) {
            const QFontMetricsF metrics(run.font.value_or(base.font));
            painter->setPen(QPen(run.strike->color, run.strike->thickness));
            for (int i = 0; i < text.lineCount(); ++i) {
                const QTextLine line = text.lineAt(i);
                const int from = std::max(start, line.textStart());
                const int to = std::min(end, line.textStart() + line.textLength());
                if (from >= to) {
                    continue;
                }
                // The baseline is the line's, but the height above it comes from the run's own
                // font, so a small run beside a large one is struck through its own middle.
                const double y = rect.top() + line.y() + line.ascent() - metrics.strikeOutPos();
                painter->drawLine(QPointF(rect.left() + line.cursorToX(from), y),
                                  QPointF(rect.left() + line.cursorToX(to), y));
            }
        }
        // Runs without a strike advance the position too, or later strikes would shift.
        start = end;
    }
    painter->restore();
}

AttributedStringBuilder& AttributedStringBuilder::append(const QString& text) {
    m_runs.append({text, std::nullopt, std::nullopt, std::nullopt});
    return *this;
}

// Styles the latest run; before the first append() it does nothing, as do color() and
// strikethrough().
AttributedStringBuilder& AttributedStringBuilder::font(const QFont& font) {
    if (!m_runs.isEmpty()) {
        m_runs.last().font = font;
    }
    return *this;
}

AttributedStringBuilder& AttributedStringBuilder::color(const QColor& color) {
    if (!m_runs.isEmpty()) {
        m_runs.last().color = color;
    }
    return *this;
}

AttributedStringBuilder& AttributedStringBuilder::strikethrough(const QColor& color, double thickness) {
    if (!m_runs.isEmpty()) {
        m_runs.last().strike = AttributedString::Strike{color, thickness};
    }
    return *this;
}

// Applies to the whole text, so it may come before or after append(), and the last call counts.
AttributedStringBuilder& AttributedStringBuilder::lineSpacing(double spacing) {
    m_lineSpacing = spacing;
    return *this;
}
