#pragma once

#include <QString>

class UITabBarItem;
class YLBadge;

// One badge per tab bar item, placed just off the item's icon. The badge lives in the item's
// button (widgets clip their children, so one inside the icon would be cut off), positioned
// against the icon's frame.
YLBadge* yl_badge(UITabBarItem* item);
void yl_showBadge(UITabBarItem* item);
void yl_showBadgeNumber(UITabBarItem* item, quint64 number);
void yl_showBadgeText(UITabBarItem* item, const QString& text);
void yl_clearBadge(UITabBarItem* item);
