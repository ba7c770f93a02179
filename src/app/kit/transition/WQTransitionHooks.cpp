/*
 * Registers one set of hooks that the controllers call as they disappear, push and present. The
 * snapshots taken here are stored on the controller and show the whole navigation view, bar
 * included, for transitions to draw. The touch block set in willPush is lifted by the shared
 * delegate when the new screen has shown.
 */
#include "WQTransitionHooks.h"

#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewControllerAnimatedTransition.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"
#include "WQNavigationControllerDelegate.h"

#include <QWidget>

#include <mutex>

namespace {

void snapshotNavigationView(UIViewController* controller, UINavigationController* navigationController) {
    if (navigationController && navigationController->isViewLoaded()) {
        wq_setSnapshot(controller, UIView::snapshotView(navigationController->view()));
    }
}

} // namespace

void installAnimatedTransitionHooks() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        UIViewControllerHooks hooks;
        hooks.viewWillDisappear = [](UIViewController* controller, bool) {
            // A controller that is merely covered by a push also disappears, but it is not leaving
            // its parent and is skipped here.
            if (controller->isMovingFromParentViewController()) {
                snapshotNavigationView(controller, controller->navigationController());
            }
        };
        hooks.willPush = [](UINavigationController* navigationController, UIViewController*) {
            // Other delegates are left alone, since only the shared one switches the touches on
            // again.
            if (navigationController->delegate() != WQNavigationControllerDelegate::defaultDelegate()) {
                return;
            }
            navigationController->view()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            UIViewController* top = navigationController->topViewController();
            if (top && !wq_snapshot(top)) {
                snapshotNavigationView(top, navigationController);
            }
        };
        hooks.willPresent = [](UIViewController*, UIViewController* presented) {
            rv_prepareModalPresentation(presented);
        };
        UIViewController::setHooks(std::move(hooks));
    });
}
