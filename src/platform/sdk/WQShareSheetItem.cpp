/*
 * Builds the item from its four fields and puts it under shared ownership; an empty handler is
 * kept as it is.
 */
#include "WQShareSheetItem.h"

std::shared_ptr<WQShareSheetItem> WQShareSheetItem::itemWithTitle(const QString& title, const QString& icon,
                                                                  const QString& iconHigh,
                                                                  std::function<void()> handler) {
    return std::make_shared<WQShareSheetItem>(WQShareSheetItem{title, icon, iconHigh, std::move(handler)});
}
