#pragma once

#include "WQMoreMenuItem.h"

// Taps on the more panel's functions.
class WQMoreMenuViewDelegate {
public:
    virtual ~WQMoreMenuViewDelegate() = default;
    virtual void didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) = 0;
};
