#pragma once

#include <QString>

// What a painted widget may add about its items, next to PaintedAccessibleSource.
class PaintedAccessibleItemDetails {
public:
    virtual ~PaintedAccessibleItemDetails() = default;
    // What the item says after its name, when that says more (a link's address).
    [[nodiscard]] virtual QString accessibleItemValue(int index) const = 0;
    // Whether the item offers a press at all (a caption among links does not).
    [[nodiscard]] virtual bool isAccessibleItemPressable(int index) const = 0;
};
