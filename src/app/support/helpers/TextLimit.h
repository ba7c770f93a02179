#pragma once

#include <QString>

// The first `limit` UTF-16 units of the text, one fewer when the cut would fall between the
// two halves of a surrogate pair (an emoji is kept whole or dropped whole, never halved).
[[nodiscard]] QString cutToUnits(const QString& text, qsizetype limit);
// Where that cut falls: the text's length when it fits.
[[nodiscard]] qsizetype cutIndexForUnits(const QString& text, qsizetype limit);
