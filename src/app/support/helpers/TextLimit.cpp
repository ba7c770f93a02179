/*
 * One function finds the cut and the other cuts there, so the two agree; a negative limit keeps
 * the whole text.
 */
#include "TextLimit.h"

qsizetype cutIndexForUnits(const QString& text, qsizetype limit) {
    if (limit < 0 || text.size() <= limit) {
        return text.size();
    }
    // The text is longer than the limit here, so at(limit) exists. A letter followed by an emoji
    // has 3 units; limit 2 gives 1.
    if (limit > 0 && text.at(limit - 1).isHighSurrogate() && text.at(limit).isLowSurrogate()) {
        return limit - 1;
    }
    return limit;
}

QString cutToUnits(const QString& text, qsizetype limit) {
    return text.left(cutIndexForUnits(text, limit));
}
