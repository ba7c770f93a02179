#pragma once

#include "UIEdgeInsets.h"

#include <QColor>
#include <QMetaType>
#include <QSizeF>
#include <QVariant>

#include <limits>

// A range of UTF-16 code units in a text; location kNotFound means no range.
struct TextRange {
    static constexpr qsizetype kNotFound = std::numeric_limits<qsizetype>::max();

    qsizetype location = 0;
    qsizetype length = 0;

    [[nodiscard]] qsizetype end() const { return location + length; }
    [[nodiscard]] bool isFound() const { return location != kNotFound; }
    [[nodiscard]] bool contains(qsizetype index) const { return index >= location && index < end(); }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Horizontal placement of lines; the values are the ones the label's callers store.
enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class LineBreakMode {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

[[nodiscard]] inline bool isTruncating(LineBreakMode mode) {
    return mode == LineBreakMode::TruncatingHead || mode == LineBreakMode::TruncatingTail ||
           mode == LineBreakMode::TruncatingMiddle;
}

// Paragraph rules of a range of text. A line's height is its natural height (tallest ascent plus
// tallest descent) times lineHeightMultiple, then held between the minimum and the maximum
// (0: no bound); the extra room goes above the text. lineSpacing is added between lines.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    double lineSpacing = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double lineHeightMultiple = 0; // 0: 1.0
    double firstLineHeadIndent = 0;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};
Q_DECLARE_METATYPE(ParagraphStyle)

// An inline box for an object replacement character (U+FFFC): the line makes room for exactly this
// width, ascent and descent. content is drawn scaled into the box when it holds a QImage or QPixmap;
// otherwise whoever placed the box draws it (the end-of-drawing hook).
struct TextAttachment {
    double width = 0;
    double ascent = 0;
    double descent = 0;
    QVariant content;
    friend bool operator==(const TextAttachment& a, const TextAttachment& b) {
        return a.width == b.width && a.ascent == b.ascent && a.descent == b.descent && a.content == b.content;
    }
};
Q_DECLARE_METATYPE(TextAttachment)
Q_DECLARE_METATYPE(UIEdgeInsets)

// Attribute keys of rich text and the types of their values.
namespace TextAttribute {
inline const QString kFont = QStringLiteral("NSFont");                     // QFont
inline const QString kForegroundColor = QStringLiteral("NSColor");         // QColor
inline const QString kKern = QStringLiteral("NSKern");                     // double, points
inline const QString kParagraphStyle = QStringLiteral("NSParagraphStyle"); // ParagraphStyle
inline const QString kUnderlineStyle = QStringLiteral("NSUnderline");      // int, 0 none, 1 single
inline const QString kUnderlineColor = QStringLiteral("NSUnderlineColor"); // QColor
inline const QString kSuperscript = QStringLiteral("NSSuperScript");       // int, -1 sub, 1 super
inline const QString kLink = QStringLiteral("NSLink");                     // QUrl or QString
inline const QString kAttachment = QStringLiteral("NSAttachment");         // TextAttachment
// Marks a range drawn in the label's text colour, whatever else it carries.
inline const QString kForegroundColorFromContext = QStringLiteral("CTForegroundColorFromContext");

// Keys of the label's own: rounded boxes behind runs and strike-through lines.
inline const QString kBackgroundFillColor = QStringLiteral("QelBackgroundFillColor");       // QColor
inline const QString kBackgroundStrokeColor = QStringLiteral("QelBackgroundStrokeColor");   // QColor
inline const QString kBackgroundFillPadding = QStringLiteral("QelBackgroundFillPadding");   // UIEdgeInsets
inline const QString kBackgroundCornerRadius = QStringLiteral("QelBackgroundCornerRadius"); // double
inline const QString kBackgroundLineWidth = QStringLiteral("QelBackgroundLineWidth");       // double
inline const QString kStrikeOut = QStringLiteral("QelStrikeOutAttribute");                  // bool
} // namespace TextAttribute

// The object replacement character that an inline box stands on.
inline constexpr QChar kObjectReplacementCharacter = QChar(0xFFFC);
