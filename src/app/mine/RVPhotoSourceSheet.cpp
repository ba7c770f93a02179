/*
 * Offers a choice between camera and library, and opens either of them over a presenting screen.
 * The three functions are independent: present only runs the callbacks it was given, and the
 * caller's callbacks decide what opens next. Sheet and camera callbacks can fire long after the
 * call returned, so they hold the presenter through a QPointer, which turns null when that screen
 * is destroyed. The presenter itself must be non-null at the time of each call.
 */
#include "RVPhotoSourceSheet.h"

#include "RVNavigationController.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVScreenRegistry.h"
#include "RVShortVideoScreen.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIViewController.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"

#include <QPointer>

namespace {

// Wraps a callback so that a tap does nothing once the presenter is gone or when the callback is
// empty. The callback may therefore use the presenter without checking it again.
std::shared_ptr<UIAlertAction> sourceAction(const QString& title, QPointer<UIViewController> presenter,
                                            std::function<void()> handler) {
    return UIAlertAction::actionWithTitle(title, UIAlertActionStyle::Default,
                                          [presenter, handler = std::move(handler)](UIAlertAction*) {
                                              if (presenter && handler) {
                                                  handler();
                                              }
                                          });
}

} // namespace

void RVPhotoSourceSheet::present(UIViewController* presenter, const QString& cameraTitle,
                                 const QString& libraryTitle, std::function<void()> onCamera,
                                 std::function<void()> onLibrary) {
    auto* sheet = UIAlertController::alertControllerWithTitle({}, {}, UIAlertControllerStyle::ActionSheet);
    // Turned off before the style is set below, so that the explicit Custom style is the one that
    // counts.
    setRv_automaticallySetModalPresentationStyle(sheet, false);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    const QPointer<UIViewController> weak(presenter);
    sheet->addAction(sourceAction(cameraTitle, weak, std::move(onCamera)));
    sheet->addAction(sourceAction(libraryTitle, weak, std::move(onLibrary)));
    // Has no handler, so cancelling runs neither callback.
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel));
    presenter->presentViewController(sheet, true);
}

void RVPhotoSourceSheet::presentCamera(UIViewController* presenter,
                                       std::function<void(const QImage& photo)> onPhoto) {
    // The in-app camera in photo mode stands in for the system's camera picker.
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("WQShortVideoController"));
    // The registry hands back a general screen; the cast finds out whether it is one that can be
    // put into photo mode. Both pointers then refer to the same object.
    auto* camera = dynamic_cast<RVShortVideoScreen*>(screen);
    if (!camera) {
        // Reached when nothing was created, where delete on null does nothing, or when the screen
        // is of another type and still belongs to this function.
        delete screen;
        return;
    }
    camera->setOnlyTakePhoto(true);
    const QPointer<UIViewController> weak(presenter);
    // Set before the camera is presented, so no picture can arrive without a receiver. onPhoto
    // must hold a callable, as it is called without a test for empty.
    camera->setSendHandler([weak, onPhoto = std::move(onPhoto)](const WQCaptureMediaItemPtr& item) {
        // Lets through a photo with real pixels and drops a null item, another media type or a
        // null image.
        if (weak && item && item->type == WQCaptureMediaItem::Photo && !item->captureImage.isNull()) {
            onPhoto(item->captureImage);
        }
    });
    presenter->presentViewController(screen, true);
}

void RVPhotoSourceSheet::presentLibrary(UIViewController* presenter, RVPhotoPickerPicListVCDelegate* delegate,
                                        int maxCount) {
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setType(RVPhotoPickerConfig::kTypePhotos);
    config->setMaxNum(maxCount);
    // Goes with the photos-only type: maxCount limits photos, and the allowance for videos is
    // zero.
    config->setVideoMaxNum(0);
    config->setPhotoCanEdit(false);
    config->setVideoCanEdit(false);
    config->setBtnTitle(QStringLiteral("确定"));
    auto* picker = new RVPhotoPickerPicListVC;
    picker->setConfig(config);
    picker->setDelegate(delegate);
    // The picker is wrapped in a navigation controller of its own, which gives it a stack to push
    // further pages on while it is presented.
    presenter->presentViewController(new RVNavigationController(picker), true);
}
