#pragma once

#include "WQCaptureMediaItem.h"

#include <functional>

// The camera screen (photo by a tap, clip by a hold): it implements this and registers as
// "WQShortVideoController". Present it modally after setting what it needs; it closes itself.
class RVShortVideoScreen {
public:
    virtual ~RVShortVideoScreen() = default;
    // Called on send with the item; a clip's file stays in place and belongs to the caller.
    virtual void setSendHandler(std::function<void(const WQCaptureMediaItemPtr& item)> handler) = 0;
    virtual void setDidDisappear(std::function<void()> handler) = 0;
    // Before the screen loads: a hold records nothing.
    virtual void setOnlyTakePhoto(bool only) = 0;
};
