#pragma once

#include <QString>

#include <functional>

class QImage;
class RVPhotoPickerPicListVCDelegate;
class UIViewController;

// Where the mine pages take a picture from: an action sheet of the camera and the library, the
// in-app camera in photo mode, and the photo picker for photos only. Every hand-back runs only
// while the presenting screen still lives.
class RVPhotoSourceSheet {
public:
    // No title and no message, custom presentation, the two sources then "取消"; presented animated.
    static void present(UIViewController* presenter, const QString& cameraTitle, const QString& libraryTitle,
                        std::function<void()> onCamera, std::function<void()> onLibrary);
    // The in-app camera, photos only; onPhoto gets the picture as taken. Nothing opens while no
    // camera screen is registered.
    static void presentCamera(UIViewController* presenter, std::function<void(const QImage& photo)> onPhoto);
    // The photo picker for up to maxCount photos, its choice told to delegate.
    static void presentLibrary(UIViewController* presenter, RVPhotoPickerPicListVCDelegate* delegate,
                               int maxCount);
};
