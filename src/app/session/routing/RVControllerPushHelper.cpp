/*
 * Finds the screen the user is looking at and opens others from there, for pushes and for chats. A
 * push goes through getTargetControllerWithPushInfo, which either switches a tab itself or creates
 * a screen through RVScreenRegistry, and the result lands on the navigation stack of the displayed
 * screen. The lookups keep no state: they start at the key window's root on each call and tell
 * screens inside the root from those presented over it. A created screen has no owner until it is
 * on a stack, so the paths that don't use it hand it to releaseIfUnowned.
 */
#include "RVControllerPushHelper.h"

#include "RVAccountManager.h"
#include "RVChatScreen.h"
#include "RVContactItem.h"
#include "RVScreenRegistry.h"
#include "UINavigationController.h"
#include "UITabBarController.h"
#include "UIWindow.h"

namespace {

// The root must be of the named class or derive from it; another kind of tab bar gives null, and
// routes then open nothing.
UITabBarController* tabBarRoot(UIViewController* root) {
    return root && root->inherits(qPrintable(RVControllerPushHelper::kTabBarClass))
               ? qobject_cast<UITabBarController*>(root)
               : nullptr;
}

// A route argument: text, or a number the server sent as one.
QString routeArgument(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double:
        // Going through a whole number keeps fractions and exponents out of the text: 12345.0
        // becomes "12345".
        return QString::number(value.toLongLong());
    // A missing value, a bool, a list or a map yields an empty argument.
    default:
        return {};
    }
}

void showTab(UITabBarController* tabBar, int index) {
    // The tab being left is popped to its root, so this has to happen before the index changes.
    // The stack of the tab being entered is not touched, unless it is the same tab.
    if (auto* navigation = qobject_cast<UINavigationController*>(tabBar->selectedViewController())) {
        navigation->popToRootViewController(false);
    }
    tabBar->setSelectedIndex(index);
}

} // namespace

UIViewController* RVControllerPushHelper::currentRootViewCtl() {
    UIWindow* window = UIWindow::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

// Looks only inside the root, not at presented screens. A root that is neither the named tab bar
// nor the named navigation class gives null.
UIViewController* RVControllerPushHelper::getCurrentDisplayCtl() {
    UIViewController* root = currentRootViewCtl();
    if (UITabBarController* tabBar = tabBarRoot(root)) {
        UIViewController* selected = tabBar->selectedViewController();
        if (auto* navigation = qobject_cast<UINavigationController*>(selected)) {
            return navigation->topViewController();
        }
        return selected;
    }
    if (root && root->inherits(qPrintable(kNavigationClass))) {
        return qobject_cast<UINavigationController*>(root)->topViewController();
    }
    return nullptr;
}

// Follows one presentation only, and looks into a navigation controller to its top screen.
UIViewController* RVControllerPushHelper::getFirstPresentCtl() {
    UIViewController* root = currentRootViewCtl();
    UIViewController* presented = root ? root->presentedViewController() : nullptr;
    if (auto* navigation = qobject_cast<UINavigationController*>(presented)) {
        return navigation->topViewController();
    }
    return presented;
}

UIViewController* RVControllerPushHelper::getTopPresentCtl() {
    UIViewController* current = currentRootViewCtl();
    if (!current || !current->presentedViewController()) {
        return nullptr;
    }
    // On each pass current has a presented screen, so candidate is not null. If the root presents
    // navigation N, whose top T presents S, the first pass moves on to T and the second returns S.
    // If T presents nothing, the result is N itself and not T; an empty container also ends the
    // loop.
    for (;;) {
        UIViewController* candidate = current->presentedViewController();
        UIViewController* resolved = _topPresentViewController(candidate);
        if (!resolved || !resolved->presentedViewController()) {
            return candidate;
        }
        current = resolved;
    }
}

UIViewController* RVControllerPushHelper::getTopDisplayCtl() {
    UIViewController* presented = getTopPresentCtl();
    return presented ? presented : getCurrentDisplayCtl();
}

// Descends through nested containers until a plain screen is reached; an empty container gives
// null.
UIViewController* RVControllerPushHelper::_topViewController(UIViewController* controller) {
    if (auto* navigation = qobject_cast<UINavigationController*>(controller)) {
        return _topViewController(navigation->topViewController());
    }
    if (auto* tabBar = qobject_cast<UITabBarController*>(controller)) {
        return _topViewController(tabBar->selectedViewController());
    }
    return controller;
}

UIViewController* RVControllerPushHelper::_topPresentViewController(UIViewController* controller) {
    if (auto* navigation = qobject_cast<UINavigationController*>(controller)) {
        return _topViewController(navigation->topViewController());
    }
    if (qobject_cast<UITabBarController*>(controller)) {
        return _topViewController(controller);
    }
    return controller;
}

// The handler receives the created screen and with it the duty to place or release it. A missing
// page or a root without the tab bar counts as success with no screen; a screen the registry can't
// create is a failure. The two tab routes act at once and return without calling the handler.
void RVControllerPushHelper::getTargetControllerWithPushInfo(const QVariant& pushInfo,
                                                             const Completion& completionHandler) {
    const auto complete = [&completionHandler](bool success, UIViewController* controller) {
        if (completionHandler) {
            completionHandler(success, controller);
        } else {
            UIViewController::releaseIfUnowned(controller);
        }
    };
    // Anything but a map is read as an empty one and so ends as a push without a page.
    const QVariantMap info = pushInfo.typeId() == QMetaType::QVariantMap ? pushInfo.toMap() : QVariantMap();
    const QVariant pageValue = info.value(QStringLiteral("page"));
    const QString page = pageValue.typeId() == QMetaType::QString ? pageValue.toString() : QString();
    UITabBarController* tabBar = tabBarRoot(currentRootViewCtl());
    if (page.isEmpty() || !tabBar) {
        complete(true, nullptr);
        return;
    }
    const QString argument = routeArgument(info.value(QStringLiteral("key1")));
    if (page == kRouteFindJob) {
        showTab(tabBar, 1);
        return;
    }
    if (page == kRouteHome) {
        showTab(tabBar, 0);
        return;
    }
    // Two routes have screen names of their own; another page is looked up in the registry under
    // the name it came with.
    QString screen = page;
    if (page == kRouteGoodsDetails) {
        screen = kGoodsDetailScreen;
    } else if (page == kRouteWebView) {
        screen = kWebViewScreen;
    }
    UIViewController* target = RVScreenRegistry::createRoutable(screen, argument);
    complete(target != nullptr, target);
}

void RVControllerPushHelper::pushControllerWithPushParamer(const QVariant& pushParamer) {
    // A signed-out user or a presented screen stops the push before it is read, so the tab routes
    // are held back too.
    if (RVAccountManager::currentUid() <= 0 || getTopPresentCtl()) {
        return;
    }
    getTargetControllerWithPushInfo(pushParamer, [](bool success, UIViewController* controller) {
        // Nothing is presented at this point, so the displayed screen inside the root is the right
        // one to push from.
        UIViewController* display = success && controller ? getCurrentDisplayCtl() : nullptr;
        if (display && display->navigationController()) {
            display->navigationController()->pushViewController(controller, true);
        } else {
            UIViewController::releaseIfUnowned(controller);
        }
    });
}

UIViewController* RVControllerPushHelper::chatViewCtlWithContactItem(const RVContactItem& contact,
                                                                     UINavigationController* navCtl,
                                                                     bool removeCurrentCtl) {
    if (!navCtl) {
        return nullptr;
    }
    // A chat already on the stack is reused: it is set to the new contact first and then uncovered
    // without animation. In this case removeCurrentCtl has no effect. With several chats the one
    // lowest on the stack is taken.
    for (UIViewController* controller : navCtl->viewControllers()) {
        if (auto* chat = dynamic_cast<RVChatScreen*>(controller)) {
            chat->configCurrentChatViewController(contact, 1);
            navCtl->popToViewController(controller, false);
            return controller;
        }
    }
    UIViewController* created = RVScreenRegistry::create(kChatScreen);
    auto* chat = dynamic_cast<RVChatScreen*>(created);
    // The registry may return nothing or a screen that is no chat; neither can be configured, so
    // it is not shown.
    if (!chat) {
        UIViewController::releaseIfUnowned(created);
        return nullptr;
    }
    chat->setAllowsSendVoice(true);
    chat->configCurrentChatViewController(contact, 1);
    if (removeCurrentCtl) {
        // The top screen is exchanged in a single step: [A, B] becomes [A, chat], and going back
        // leads to A.
        QList<UIViewController*> stack = navCtl->viewControllers();
        if (!stack.isEmpty()) {
            stack.removeLast();
        }
        stack.append(created);
        navCtl->setViewControllers(stack, true);
    } else {
        navCtl->pushViewController(created, true);
    }
    return created;
}
