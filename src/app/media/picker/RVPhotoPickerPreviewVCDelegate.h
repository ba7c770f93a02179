/*
 * A callback interface whose events have empty default bodies, so an implementer overrides just
 * those it handles; the preview keeps it as a raw pointer and never deletes it.
 */
#pragma once

#include "RVPhotoItem.h"

#include <QImage>

// What the full-screen preview tells the grid that pushed it.
class RVPhotoPickerPreviewVCDelegate {
public:
    virtual ~RVPhotoPickerPreviewVCDelegate() = default;
    virtual void photoPickerPreviewDidPop() {}
    virtual void photoPickerPreviewDidClickOriginalBtn() {}
    virtual void photoPickerPreviewDidClickSendBtn() {}
    virtual void photoPickerPreviewDidSendEdit(const QImage& image) { (void)image; }
    virtual void photoPickerPreviewDownLoadICloudAssetCompletePhoto(const RVPhotoItemPtr& item) {
        (void)item;
    }
};
