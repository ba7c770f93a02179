/*
 * Finds where composer text can be cut or shortened at its end without splitting a face code, a
 * composed character or a surrogate pair. Lengths and indexes count UTF-16 units, as QString does.
 */
#include "WQComposerTextRules.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

qsizetype WQComposerTextRules::faceTokenLengthAtEnd(const QString& text, const QStringList& faceList) {
    if (!text.endsWith(QLatin1Char(']'))) {
        return 0;
    }
    static const QRegularExpression pattern(kFacePattern, QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch last;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        last = it.next();
    }
    // The last match must reach the end of the text and be a listed face; otherwise the closing
    // bracket is ordinary text.
    if (!last.hasMatch() || last.capturedEnd() != text.size() || !faceList.contains(last.captured())) {
        return 0;
    }
    return last.capturedLength();
}

qsizetype WQComposerTextRules::lastComposedCharacterLength(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    // A letter followed by a combining accent gives 2.
    return start < 0 ? 1 : text.size() - start;
}

qsizetype WQComposerTextRules::cutIndex(const QString& text, qsizetype cap) {
    if (text.size() <= cap) {
        return text.size();
    }
    // With "ab" plus an emoji of two units and a cap of 3, the cut moves back to 2.
    if (cap > 0 && text.at(cap - 1).isHighSurrogate() && text.at(cap).isLowSurrogate()) {
        return cap - 1;
    }
    return cap;
}
