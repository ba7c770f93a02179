#pragma once

#include <QString>

#include <functional>
#include <memory>

// One button of the share sheet: a title under an icon (named image, with its pressed form).
struct WQShareSheetItem {
    QString title;
    QString icon;
    QString iconHigh;
    std::function<void()> handler;

    static std::shared_ptr<WQShareSheetItem> itemWithTitle(const QString& title, const QString& icon,
                                                           const QString& iconHigh,
                                                           std::function<void()> handler);
};
using WQShareSheetItemPtr = std::shared_ptr<WQShareSheetItem>;
