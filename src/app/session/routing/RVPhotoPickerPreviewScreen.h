#pragma once

#include "RVPhotoPickerOptions.h"
#include "RVPickedMedia.h"

struct PhotoAsset;

// The picker's full-screen preview opened on one library photo by itself (the chat's offer of
// the newest photo): it implements this and registers as "RVPhotoPickerPreviewVC". Set the
// photo and the blocks, then push it; it pops itself after sending. The photo goes as an
// exported file at its sent size (isOriginal false).
class RVPhotoPickerPreviewScreen {
public:
    virtual ~RVPhotoPickerPreviewScreen() = default;
    // The photo is picked already, so a tap on send sends it.
    virtual void setTopPhoto(const PhotoAsset& asset, const RVPhotoPickerOptions& options) = 0;
    virtual void setSendPickedMediaBlock(RVSendPickedMediaBlock block) = 0;
    virtual void setSendEditedPhotoBlock(RVSendEditedPhotoBlock block) = 0;
};
