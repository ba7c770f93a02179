#pragma once

#include "RVPhotoItem.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>

class RVPhotoPickerManager;
class RVPhotoPickerPreviewVCDelegate;
class UIViewController;

// The screens the grid opens that live in other parts of the client: the full-screen preview
// and the doodle editor. Those parts install their makers at start-up; until then the grid
// offers nothing for them (the taps are logged and ignored).
struct RVPhotoPickerScreens {
    struct PreviewRequest {
        QList<RVPhotoItemPtr> modelArray;
        std::shared_ptr<RVPhotoPickerManager> manager;
        int currentModelIndex = 0;
        RVPhotoPickerPreviewVCDelegate* delegate = nullptr;
    };
    using PreviewMaker = std::function<UIViewController*(const PreviewRequest& request)>;
    using PaintEditorMaker = std::function<UIViewController*(
        const QImage& editImage, std::function<void(const QImage& painted)> send)>;

    static PreviewMaker& previewMaker();
    static PaintEditorMaker& paintEditorMaker();
};
