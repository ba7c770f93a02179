#pragma once

#include <QColor>

class UINavigationBar;

// The line under a navigation bar: hidden, or drawn in a colour half a point thick.
void hideBottomHairline(UINavigationBar* bar);
void setBottomHairlineColor(UINavigationBar* bar, const QColor& color);
