#pragma once

#include "orm/SqlValue.h"

#include <QString>

#include <vector>

// Lists of ids travel between the message centre and the store as one text joined by ",",
// which may end with one ",". Empty pieces match nothing and are dropped.
class RVIdListText {
public:
    [[nodiscard]] static std::vector<orm::SqlValue> texts(const QString& list);
    // Pieces that are not whole numbers are dropped.
    [[nodiscard]] static std::vector<orm::SqlValue> numbers(const QString& list);
    // Every piece as a 64-bit number, 0 for a piece that is not one.
    [[nodiscard]] static std::vector<qint64> numbersOrZero(const QString& list);
};
