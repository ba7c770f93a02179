#pragma once

#include "UIViewController.h"

#include <QList>
#include <QPointer>

class UITabBar;
class UITabBarControllerDelegate;

// Tabs of screens with the bar at the bottom. The bar hides while the selected navigation
// stack holds a screen that hides the bottom bar when pushed; the screens' area then takes
// the whole height.
class UITabBarController : public UIViewController {
    Q_OBJECT
public:
    explicit UITabBarController(QObject* parent = nullptr);

    virtual void setViewControllers(const QList<UIViewController*>& controllers);
    [[nodiscard]] QList<UIViewController*> viewControllers() const;
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    virtual void setSelectedIndex(int index);
    [[nodiscard]] UIViewController* selectedViewController() const;
    void setSelectedViewController(UIViewController* controller);

    UITabBar* tabBar();
    [[nodiscard]] bool isTabBarHidden() const { return m_tabBarHidden; }

    void setDelegate(UITabBarControllerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] UITabBarControllerDelegate* delegate() const { return m_delegate; }

    [[nodiscard]] QList<UIViewController*> childViewControllersForAppearance() const override;
    [[nodiscard]] UIViewController* childViewControllerForStatusBarStyle() const override {
        return selectedViewController();
    }
    [[nodiscard]] UIStatusBarStyle preferredStatusBarStyle() const override;

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    void tabTapped(int index);
    void layoutContent();
    void updateTabBarHidden();

    QList<QPointer<UIViewController>> m_controllers;
    UITabBar* m_tabBar = nullptr;
    UITabBarControllerDelegate* m_delegate = nullptr;
    int m_selected = -1;
    bool m_tabBarHidden = false;
};
