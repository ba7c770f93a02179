#pragma once

// The host of the picker's bottom bar (the grid or the full-screen preview).
class RVPhotoPickerBarViewDelegate {
public:
    virtual ~RVPhotoPickerBarViewDelegate() = default;
    virtual void bottomBarDidClickEditBtn() = 0;
    // After the toggle has flipped itself.
    virtual void bottomBarDidClickOriginalBtn() = 0;
    virtual void bottomBarDidClickDoneBtn() = 0;
    virtual void bottomBarDidClickPreviewBtn() {}
};
