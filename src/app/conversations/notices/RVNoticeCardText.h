#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

class AttributedLabel;

// A card text of notice data: a map with "text" and a hex "color". The server chooses both, so
// a missing entry, a missing text or an unreadable colour never fails: the text is empty and the
// colour is the palette's fallback for rejected hex texts.
class RVNoticeCardText {
public:
    [[nodiscard]] static QString text(const QVariant& entry);
    [[nodiscard]] static QColor color(const QVariant& entry);
    // The label gets the entry's colour, then its text: with the given line spacing when that is
    // above 0 and the text is not empty, else as plain text.
    static void fill(AttributedLabel* label, const QVariant& entry, double lineSpace = 0);
};
