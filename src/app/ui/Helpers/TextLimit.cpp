/*
 * Cuts by UTF-16 units, stepping back one where the cut would split a surrogate pair; a negative
 * limit cuts nothing.
 */
#include "TextLimit.h"

QString cutToUnits(const QString& text, qsizetype limit) {
    if (limit < 0 || text.size() <= limit) {
        return text;
    }
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()) {
        --end;
    }
    return text.left(end);
}
