/*
 * Builds a feedback type from its key and title; isSelected keeps its default, so a new item
 * starts unchosen.
 */
#include "RVChargebackReasonItem.h"

std::shared_ptr<RVChargebackReasonItem> RVChargebackReasonItem::factoryItemWithKey(const QString& key,
                                                                                   const QString& title) {
    auto item = std::make_shared<RVChargebackReasonItem>();
    item->reasonKey = key;
    item->reasonTitle = title;
    return item;
}
