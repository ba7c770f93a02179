/*
 * Checks text before it is stored, by length, by character class and by shape as a web address or
 * file name. The checks are pure functions of their arguments, and isBaseName() builds on
 * isPlainText().
 */
#include "FieldRules.h"

#include <QUrl>

namespace field_rules {

namespace {

bool reordersText(char16_t unit) {
    return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

} // namespace

bool isPlainText(const QString& text, qsizetype maxUnits) {
    if (text.size() > maxUnits) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            // A high surrogate needs its low half right after it; the pair is then stepped over
            // whole, though it counts as two units towards maxUnits.
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) {
                return false;
            }
            ++i;
            continue;
        }
        // The line and paragraph separators are not in the control category, so they need tests of
        // their own.
        if (c.isLowSurrogate() || c.category() == QChar::Other_Control || reordersText(c.unicode()) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}

bool hasVisibleText(const QString& text) {
    for (const QChar c : text) {
        // Surrogate halves fall in neither class, so a lone emoji counts as visible.
        if (!c.isSpace() && c.category() != QChar::Other_Format) {
            return true;
        }
    }
    return false;
}

bool isWebAddress(const QString& text) {
    if (text.size() > kMaxUrlUnits) {
        return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool isBaseName(const QString& text) {
    return !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..") &&
           !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')) && isPlainText(text, 255);
}

} // namespace field_rules
