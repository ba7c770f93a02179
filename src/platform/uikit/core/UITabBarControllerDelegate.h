/*
 * Two overridable callbacks about tab selection with working defaults: the question answers true
 * and the notice does nothing, so an implementer overrides only what it needs.
 */
#pragma once

class UITabBarController;
class UIViewController;

// Optional hooks of a tab bar controller's delegate.
class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(UITabBarController* tabBarController,
                                            UIViewController* controller) {
        (void)tabBarController, (void)controller;
        return true;
    }
    virtual void didSelectViewController(UITabBarController* tabBarController, UIViewController* controller) {
        (void)tabBarController, (void)controller;
    }
};
