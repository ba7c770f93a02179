/*
 * Turns an icon's ligature into a vector outline with its metrics, and converts that outline to
 * and from a small line-based text. shape() lays the ligature out with the raw font from
 * loadIconFont(), or by family name when that font is invalid, and gathers the glyph paths around
 * the baseline. toText() writes a header line and then one line per path segment; fromText() reads
 * the same form and returns nothing as soon as a part does not fit. Both sides depend on
 * kPixelSize, which the header carries.
 */
#include "GlyphOutline.h"

#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QTextLayout>

#include <charconv>
#include <cmath>

namespace {

const QString kIconFontFamily = QStringLiteral("Material Icons");

// Read directly: Fontconfig matches the family to the package's WOFF2 file, whose Brotli
// unpacking alone costs more than all the icons a launch draws.
const QString kIconFontFile =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// Writes at most three decimals and trims what adds nothing: 12.500 becomes 12.5, and 3.000 loses
// its zeros and then its point to become 3. A tiny negative such as -0.0001 rounds to -0.000,
// trims to -0 and is written as 0.
QByteArray number(double value) {
    QByteArray text = QByteArray::number(value, 'f', 3);
    if (text.contains('.')) {
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
    }
    return text == "-0" ? QByteArray("0") : text;
}

// The non-empty parts of text between separators.
QList<QByteArrayView> partsOf(QByteArrayView text, char separator) {
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    // Runs one step past the end so that the last part is closed without a trailing separator. The
    // parts are views into text, which must outlive them.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == separator) {
            if (i > start) {
                parts << text.sliced(start, i - start);
            }
            start = i + 1;
        }
    }
    return parts;
}

// The numbers of a line after its first field; nothing unless there are exactly count finite ones.
std::optional<QList<double>> numbers(const QList<QByteArrayView>& fields, qsizetype count) {
    if (fields.size() != count + 1) {
        return std::nullopt;
    }
    QList<double> values;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QByteArrayView field = fields.at(i);
        double value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        // The whole field has to be consumed, so 12x is refused, and so are inf and nan, which
        // from_chars itself accepts.
        if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
            return std::nullopt;
        }
        values << value;
    }
    return values;
}

} // namespace

QRawFont GlyphOutline::loadIconFont() {
    // An invalid font, when the file is absent, makes shape() look the family up instead.
    return QFile::exists(kIconFontFile) ? QRawFont(kIconFontFile, kPixelSize) : QRawFont();
}

GlyphOutline GlyphOutline::shape(const QString& ligature, const QRawFont& iconFont) {
    QTextLayout layout(ligature);
    if (iconFont.isValid()) {
        layout.setRawFont(iconFont);
    } else {
        QFont font(kIconFontFamily);
        font.setPixelSize(kPixelSize);
        layout.setFont(font);
    }
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    GlyphOutline outline;
    outline.width = line.naturalTextWidth();
    outline.ascent = line.ascent();
    outline.descent = line.descent();
    // Glyph positions come in layout coordinates, with y on the baseline. Subtracting it puts the
    // baseline at y 0: with the line at 0 and an ascent of 40, a glyph at (0, 40) moves to (0, 0),
    // and what rises above the baseline has negative y.
    const double baseline = line.y() + line.ascent();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Each run brings the font its glyph indexes belong to, which can differ from the
        // requested one when Qt falls back to another.
        const QRawFont raw = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            outline.path.addPath(
                raw.pathForGlyph(indexes.at(i)).translated(positions.at(i) - QPointF(0, baseline)));
        }
    }
    return outline;
}

QByteArray GlyphOutline::toText() const {
    QByteArray text = QByteArray::number(kPixelSize) + ' ' + number(width) + ' ' + number(ascent) + ' ' +
                      number(descent) + (path.fillRule() == Qt::WindingFill ? " winding\n" : " oddeven\n");
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || e.isLineTo()) {
            text += (e.isMoveTo() ? "M " : "L ") + number(e.x) + ' ' + number(e.y) + '\n';
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // QPainterPath keeps a cubic curve as three consecutive elements: the first control
            // point, the second, and the end point.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            text += "C " + number(e.x) + ' ' + number(e.y) + ' ' + number(c2.x) + ' ' + number(c2.y) + ' ' +
                    number(end.x) + ' ' + number(end.y) + '\n';
            // Skips the two elements just written; the loop's own increment passes the first.
            i += 2;
        }
    }
    return text;
}

// Strict on content but not on spacing: blank lines and repeated spaces vanish in partsOf(), while
// an unknown segment kind or a wrong count of numbers rejects the whole text. A header alone gives
// an outline with an empty path.
std::optional<GlyphOutline> GlyphOutline::fromText(QByteArrayView text) {
    const QList<QByteArrayView> lines = partsOf(text, '\n');
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    const QList<QByteArrayView> header = partsOf(lines.first(), ' ');
    // Coordinates are in pixels at kPixelSize, so an outline written for another size is refused
    // rather than scaled.
    if (header.size() != 5 || header.first() != QByteArray::number(kPixelSize)) {
        return std::nullopt;
    }
    // The first four fields are the size and the three metrics; numbers() skips the size, which
    // was compared above.
    const auto metrics = numbers(header.first(4), 3);
    const QByteArrayView fill = header.at(4);
    if (!metrics || (fill != "winding" && fill != "oddeven")) {
        return std::nullopt;
    }
    GlyphOutline outline;
    outline.width = metrics->at(0);
    outline.ascent = metrics->at(1);
    outline.descent = metrics->at(2);
    outline.path.setFillRule(fill == "winding" ? Qt::WindingFill : Qt::OddEvenFill);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArrayView> fields = partsOf(lines.at(i), ' ');
        // A line of spaces alone has no fields; value(0) then gives an empty view, which matches
        // no kind and ends in the refusal below.
        const QByteArrayView kind = fields.value(0);
        if (kind == "M" || kind == "L") {
            const auto p = numbers(fields, 2);
            if (!p) {
                return std::nullopt;
            }
            kind == "M" ? outline.path.moveTo(p->at(0), p->at(1)) : outline.path.lineTo(p->at(0), p->at(1));
        } else if (kind == "C") {
            const auto p = numbers(fields, 6);
            if (!p) {
                return std::nullopt;
            }
            outline.path.cubicTo(p->at(0), p->at(1), p->at(2), p->at(3), p->at(4), p->at(5));
        } else {
            return std::nullopt;
        }
    }
    return outline;
}
