#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <optional>

// An icon's ligature shaped in the Material Icons font at kPixelSize: its outline with the
// baseline at y = 0 and the pen starting at x = 0, and the line's metrics. Icons come in a dozen
// sizes; one outline scales to all of them.
//
// The outlines of the icon table's glyphs are kept as text in assets/outlines (written by
// scripts/generate-glyph-outlines), so a launch reads a few small files instead of loading and
// shaping the font.
struct GlyphOutline {
    static constexpr int kPixelSize = 96;

    QPainterPath path;
    double width = 0;
    double ascent = 0;
    double descent = 0;

    // The package's TrueType file, or an invalid font where it is elsewhere.
    [[nodiscard]] static QRawFont loadIconFont();
    // Shaped now, in iconFont, or in the family as any text is when iconFont is invalid.
    [[nodiscard]] static GlyphOutline shape(const QString& ligature, const QRawFont& iconFont);

    // A first line "size width ascent descent fill", then one line per element of the path:
    // "M x y", "L x y" or "C x1 y1 x2 y2 x y".
    [[nodiscard]] QByteArray toText() const;
    // Nothing for a text that is not such an outline at kPixelSize.
    [[nodiscard]] static std::optional<GlyphOutline> fromText(QByteArrayView text);
};
