#pragma once

class RVPhotoPickerPicListCell;

// The grid screen, told when a cell's iCloud fetch of its current item has finished.
class RVPhotoPickerPicListCellDelegate {
public:
    virtual ~RVPhotoPickerPicListCellDelegate() = default;
    virtual void picListCellRequestICloudAssetComplete(RVPhotoPickerPicListCell* cell) { (void)cell; }
};
