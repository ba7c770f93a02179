/*
 * Decides, just before a controller is presented, whether its modal style is forced to full
 * screen. A choice stored on the controller wins over the default of its class. When the answer is
 * no, or the system version is below 13, the style already set on the controller is left alone.
 */
#include "UIViewControllerInterfaceOrientationsConfig.h"

#include "AnimatedTransitionState.h"
#include "DeviceProfile.h"
#include "UIViewController.h"

bool rv_classAutomaticallySetsModalPresentationStyle(const UIViewController* controller) {
    for (const char* manual :
         {"UIAlertController", "UIImagePickerController", "UIDocumentPickerViewController"}) {
        // inherits compares class names up the whole chain, so subclasses of these three are left
        // out as well.
        if (controller->inherits(manual)) {
            return false;
        }
    }
    return true;
}

bool rv_automaticallySetModalPresentationStyle(UIViewController* controller) {
    auto* state = AnimatedTransitionState::of(controller, false);
    // The optional separates "not set" from "set to false": a stored false is returned as it is,
    // and only an empty one falls through to the class default.
    if (state && state->automaticallySetModalPresentationStyle) {
        return *state->automaticallySetModalPresentationStyle;
    }
    return rv_classAutomaticallySetsModalPresentationStyle(controller);
}

void setRv_automaticallySetModalPresentationStyle(UIViewController* controller, bool automatically) {
    if (auto* state = AnimatedTransitionState::of(controller)) {
        state->automaticallySetModalPresentationStyle = automatically;
    }
}

void rv_prepareModalPresentation(UIViewController* presented) {
    if (DeviceProfile::current().systemVersion >= 13.0 &&
        rv_automaticallySetModalPresentationStyle(presented)) {
        presented->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    }
}
