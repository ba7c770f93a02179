#pragma once

#include "UINavigationController.h"

// The navigation controller of every stack: one bar look, the same back button on every pushed
// screen, the tab bar hidden for pushed screens, and rotation and status bar decided by the
// screen on top.
class RVNavigationController : public UINavigationController {
    Q_OBJECT
public:
    explicit RVNavigationController(UIViewController* root = nullptr, QObject* parent = nullptr);

    void pushViewController(UIViewController* controller, bool animated) override;
    void setViewControllers(const QList<UIViewController*>& controllers, bool animated) override;
    void navGoBack();
    void configureNavBarTheme();

    [[nodiscard]] bool shouldAutorotate() const override;
    [[nodiscard]] int supportedInterfaceOrientations() const override;
    [[nodiscard]] UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

    // Room between bar items once a navigation controller has loaded (the start-up value is 8).
    static constexpr int kItemSpacing = 4;

protected:
    void viewDidLoad() override;

private:
    // Hides the tab bar while the controller is on top and gives it the back button.
    void prepareForStack(UIViewController* controller);
};
