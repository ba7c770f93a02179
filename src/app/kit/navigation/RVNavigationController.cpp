/*
 * Keeps one look and one back action across a navigation stack. Controllers enter through
 * pushViewController or setViewControllers, and both hand newcomers to prepareForStack before the
 * base class takes over. The bar is styled when the controller loads. Rotation questions go to the
 * visible controller, with the base class answering when there is none.
 */
#include "RVNavigationController.h"

#include "NavigationButtons.h"
#include "RVButton.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UINavigationBar.h"
#include "UINavigationBarHairline.h"
#include "UINavigationItem.h"
#include "WQTransitionHooks.h"

RVNavigationController::RVNavigationController(UIViewController* root, QObject* parent)
    : UINavigationController(root, parent) {
    installAnimatedTransitionHooks();
}

void RVNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    navigationBar()->setItemSpacing(kItemSpacing);
    configureNavBarTheme();
}

void RVNavigationController::configureNavBarTheme() {
    UINavigationBar* bar = navigationBar();
    bar->setTranslucent(false);
    bar->setTintColor(UIColorXXKit::textBlackColor());
    setBottomHairlineColor(bar, UIColorXXKit::navBottomLineColor());
    bar->setTitleColor(UIColorXXKit::textBlackColor());
    bar->setTitleFont(UIFontCustomFont::boldSystemFontOfSize(18));
    // A white, opaque bar whose line does not show: white shadow and background.
    bar->setBarTintColor(Qt::white);
    // Both hairline helpers write the same shadow colour, so this call has to stay after
    // setBottomHairlineColor for the line to remain hidden.
    hideBottomHairline(bar);
}

void RVNavigationController::prepareForStack(UIViewController* controller) {
    controller->setHidesBottomBarWhenPushed(true);
    auto* back = makeImageButton(nullptr, QStringLiteral("返回"), QStringLiteral("icon_nav_back_normal"),
                                 QStringLiteral("icon_nav_back_high"), [this] { navGoBack(); });
    back->setGeometry(0, 0, 40, 44);
    // setGeometry gives only a starting size; the fixed size holds the button at 40 x 44 when a
    // layout places it.
    back->setFixedSize(40, 44);
    controller->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(back));
}

void RVNavigationController::pushViewController(UIViewController* controller, bool animated) {
    // The first controller on an empty stack has nothing to go back to, so it gets no back button.
    // A null or already stacked controller goes to the base class unprepared.
    if (controller && !viewControllers().isEmpty() && !viewControllers().contains(controller)) {
        prepareForStack(controller);
    }
    UINavigationController::pushViewController(controller, animated);
}

void RVNavigationController::setViewControllers(const QList<UIViewController*>& controllers, bool animated) {
    // Taken before the base class changes the stack, so controllers that were already on it keep
    // their present bar items.
    const QList<UIViewController*> current = viewControllers();
    for (UIViewController* controller : controllers) {
        if (controller && !current.contains(controller)) {
            prepareForStack(controller);
        }
    }
    UINavigationController::setViewControllers(controllers, animated);
}

void RVNavigationController::navGoBack() {
    popViewController(true);
}

bool RVNavigationController::shouldAutorotate() const {
    const UIViewController* visible = visibleViewController();
    // The comparison with this prevents endless recursion: the call is virtual and would come
    // straight back here.
    return visible && visible != this ? visible->shouldAutorotate()
                                      : UINavigationController::shouldAutorotate();
}

int RVNavigationController::supportedInterfaceOrientations() const {
    const UIViewController* visible = visibleViewController();
    if (!visible || visible == this) {
        return UINavigationController::supportedInterfaceOrientations();
    }
    // An alert on top answers with portrait alone, whatever it would report itself. The check goes
    // by class name, so subclasses match too.
    if (visible->inherits("UIAlertController")) {
        return int(UIInterfaceOrientation::Portrait);
    }
    return visible->supportedInterfaceOrientations();
}

UIInterfaceOrientation RVNavigationController::preferredInterfaceOrientationForPresentation() const {
    const UIViewController* visible = visibleViewController();
    return visible && visible != this
               ? visible->preferredInterfaceOrientationForPresentation()
               : UINavigationController::preferredInterfaceOrientationForPresentation();
}
