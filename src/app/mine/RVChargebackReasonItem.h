#pragma once

#include <QString>

#include <memory>

// One feedback type: the key sent as "type", the chip's text, and whether the chip is chosen.
// The form and its type row share the same objects, so a flip by the row is seen by the form.
struct RVChargebackReasonItem {
    QString reasonKey;
    QString reasonTitle;
    bool isSelected = false;

    [[nodiscard]] static std::shared_ptr<RVChargebackReasonItem> factoryItemWithKey(const QString& key,
                                                                                    const QString& title);
};
using RVChargebackReasonItemPtr = std::shared_ptr<RVChargebackReasonItem>;
