#pragma once

#include "RVEditPhotoItem.h"
#include "RVPhotoItem.h"

#include <QList>

#include <memory>

// The picker's client. Every operation is optional; the picker closes itself after each.
class RVPhotoPickerPicListVCDelegate {
public:
    virtual ~RVPhotoPickerPicListVCDelegate() = default;
    // Export mode: the items whose files were written, in the order their exports finished.
    virtual void photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) { (void)items; }
    // Send-without-operation mode: the picked items with names and thumbnails, in picking order.
    virtual void photoPickerFinishSelectPhotosWithoutOperation(const QList<RVPhotoItemPtr>& items,
                                                               bool isOriginal) {
        (void)items;
        (void)isOriginal;
    }
    virtual void photoPickerFinishEditPhoto(const std::shared_ptr<RVEditPhotoItem>& item) { (void)item; }
};
