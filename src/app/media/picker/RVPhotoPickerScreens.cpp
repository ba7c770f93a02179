/*
 * Each maker is a function-local static, empty until assigned through the returned reference.
 */
#include "RVPhotoPickerScreens.h"

RVPhotoPickerScreens::PreviewMaker& RVPhotoPickerScreens::previewMaker() {
    static PreviewMaker maker;
    return maker;
}

RVPhotoPickerScreens::PaintEditorMaker& RVPhotoPickerScreens::paintEditorMaker() {
    static PaintEditorMaker maker;
    return maker;
}
