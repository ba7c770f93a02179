/*
 * Splits comma-joined ids; the readers differ in a bad piece, which is skipped or, in
 * numbersOrZero, keeps its place as 0.
 */
#include "RVIdListText.h"

#include <QStringList>

namespace {
QStringList pieces(const QString& list) {
    QString text = list;
    // Takes off one comma only: "5,6," gives two pieces, "5,6,," still three, the last one empty.
    if (text.endsWith(QLatin1Char(','))) {
        text.chop(1);
    }
    return text.split(QLatin1Char(','));
}
} // namespace

std::vector<orm::SqlValue> RVIdListText::texts(const QString& list) {
    std::vector<orm::SqlValue> values;
    for (const auto& piece : pieces(list)) {
        if (!piece.isEmpty()) {
            values.emplace_back(piece);
        }
    }
    return values;
}

std::vector<orm::SqlValue> RVIdListText::numbers(const QString& list) {
    std::vector<orm::SqlValue> values;
    for (const auto& piece : pieces(list)) {
        bool ok = false;
        const qint64 number = piece.trimmed().toLongLong(&ok);
        if (ok) {
            values.emplace_back(number);
        }
    }
    return values;
}

std::vector<qint64> RVIdListText::numbersOrZero(const QString& list) {
    std::vector<qint64> values;
    // Splitting an empty text yields one empty piece, which would come out as a lone 0.
    if (list.isEmpty()) {
        return values;
    }
    for (const auto& piece : pieces(list)) {
        values.push_back(piece.trimmed().toLongLong());
    }
    return values;
}
