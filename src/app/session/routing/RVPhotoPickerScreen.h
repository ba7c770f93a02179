#pragma once

#include "RVPhotoPickerOptions.h"
#include "RVPickedMedia.h"

// The photo picker's grid: it implements this and registers as "RVPhotoPickerPicListVC". Set
// the options and the blocks before it loads, then present it in a navigation controller; it
// closes itself after handing back a result.
class RVPhotoPickerScreen {
public:
    virtual ~RVPhotoPickerScreen() = default;
    virtual void setOptions(const RVPhotoPickerOptions& options) = 0;
    virtual void setSendPickedMediaBlock(RVSendPickedMediaBlock block) = 0;
    virtual void setSendEditedPhotoBlock(RVSendEditedPhotoBlock block) = 0;
};
