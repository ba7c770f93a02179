#pragma once

#include <QString>

// What a user may store in a text field of the server, so a stored value is what the client's
// screens show and bounded by what they let a person type.
namespace field_rules {

// At most maxUnits UTF-16 units, well-formed (no lone surrogate), and free of control
// characters (NUL, line breaks) and of the marks that reorder text (U+202A to U+202E,
// U+2066 to U+2069).
[[nodiscard]] bool isPlainText(const QString& text, qsizetype maxUnits);
// Something a person can see: not only blanks, zero-width and other format characters.
[[nodiscard]] bool hasVisibleText(const QString& text);
// An http(s) address with a host, of at most kMaxUrlUnits.
[[nodiscard]] bool isWebAddress(const QString& text);
// A file's own name: no folder part, no "." or "..", plain text of at most 255 units.
[[nodiscard]] bool isBaseName(const QString& text);

inline constexpr qsizetype kMaxUrlUnits = 1024;

} // namespace field_rules
