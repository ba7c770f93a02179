#pragma once

#include <QString>

// Pinyin of Chinese text through ICU's Han-Latin transliteration: no tone marks, ü as "v",
// lower case, no separator between syllables. Thread-safe.
class RVPinyin {
public:
    // Full pinyin of the text; characters without a reading pass through (lower-cased).
    [[nodiscard]] static QString fullPinyin(const QString& text);
    // The first letter of each character's reading, stopping at the first character without one.
    [[nodiscard]] static QString initials(const QString& text);
};
