/*
 * Shows one child controller at a time above a tab bar. User taps go through tabTapped(), which
 * asks the delegate, while setSelectedIndex() does the switch itself: appearance calls around a
 * layout pass, then the focus hand-off. Controllers and selection may be set before the view
 * exists; loadView() then fills the bar from them. The selection is an index into
 * viewControllers(), and updateTabBarHidden() has to follow each change of it because the content
 * height depends on the result.
 */
#include "UITabBarController.h"

#include "UIFocusHandOff.h"
#include "UINavigationController.h"
#include "UITabBar.h"
#include "UITabBarControllerDelegate.h"
#include "UITabBarItem.h"
#include "UIView.h"

#include <QApplication>
#include <QWidget>

UITabBarController::UITabBarController(QObject* parent) : UIViewController(parent) {}

void UITabBarController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("tabBarControllerView"));
    UIView::setBackgroundColor(view, Qt::white);
    m_tabBar = new UITabBar(view);
    connect(m_tabBar, &UITabBar::itemTapped, this, &UITabBarController::tabTapped);
    // The view must be set before layoutContent() runs, which returns early while no view is
    // loaded.
    setView(view);
    QList<UITabBarItem*> items;
    for (UIViewController* c : viewControllers()) {
        items.append(c->tabBarItem());
    }
    m_tabBar->setItems(items);
    m_tabBar->setSelectedIndex(m_selected);
    updateTabBarHidden();
    layoutContent();
}

UITabBar* UITabBarController::tabBar() {
    // Called for its effect: it loads the view, which creates m_tabBar.
    view();
    return m_tabBar;
}

void UITabBarController::setViewControllers(const QList<UIViewController*>& controllers) {
    // Taken before the list changes, as the index may mean another controller afterwards.
    UIViewController* oldSelected = selectedViewController();
    const bool appeared = appearance() == Appearance::Appeared;
    for (UIViewController* c : viewControllers()) {
        if (!controllers.contains(c)) {
            // Only the selected child was on screen, so only it is told that it disappears, and it
            // must hear this while still a child.
            if (c == oldSelected && appeared) {
                c->beginAppearanceTransition(false, false);
                c->endAppearanceTransition();
            }
            // Checked first so that a view isn't loaded just to be hidden.
            if (c->isViewLoaded()) {
                c->view()->hide();
            }
            c->removeFromParentViewController();
            // The controller may be gone after this call; oldSelected is therefore only compared
            // as a pointer further down.
            UIViewController::releaseIfUnowned(c);
        }
    }
    m_controllers.clear();
    for (UIViewController* c : controllers) {
        addChildViewController(c);
        m_controllers.append(c);
        if (auto* navigation = qobject_cast<UINavigationController*>(c)) {
            // Controllers that stay are connected again on each call; the unique connection keeps
            // that to one slot call per signal.
            connect(navigation, &UINavigationController::bottomBarHiddenChanged, this,
                    &UITabBarController::updateTabBarHidden, Qt::UniqueConnection);
        }
    }
    // The position is kept, not the controller: index 3 with two controllers left becomes 1, and
    // -1 becomes 0 once there are any.
    m_selected = controllers.isEmpty() ? -1 : std::clamp(m_selected, 0, int(controllers.size()) - 1);
    if (m_tabBar) {
        QList<UITabBarItem*> items;
        for (UIViewController* c : controllers) {
            items.append(c->tabBarItem());
        }
        m_tabBar->setItems(items);
        m_tabBar->setSelectedIndex(m_selected);
    }
    UIViewController* selected = selectedViewController();
    // The selected child gets appearance calls only if it is new on screen and this controller is
    // already showing; otherwise it is left to the parent's own appearance.
    if (selected && selected != oldSelected && appeared) {
        selected->beginAppearanceTransition(true, false);
        selected->endAppearanceTransition();
    }
    updateTabBarHidden();
    layoutContent();
}

QList<UIViewController*> UITabBarController::viewControllers() const {
    QList<UIViewController*> result;
    for (const auto& c : m_controllers) {
        // Controllers destroyed elsewhere are skipped, so the positions after them move down by
        // one.
        if (c) {
            result.append(c);
        }
    }
    return result;
}

UIViewController* UITabBarController::selectedViewController() const {
    const auto controllers = viewControllers();
    return m_selected >= 0 && m_selected < controllers.size() ? controllers[m_selected] : nullptr;
}

void UITabBarController::setSelectedViewController(UIViewController* controller) {
    const qsizetype index = viewControllers().indexOf(controller);
    // A controller that isn't one of the tabs is ignored.
    if (index >= 0) {
        setSelectedIndex(int(index));
    }
}

void UITabBarController::setSelectedIndex(int index) {
    const auto controllers = viewControllers();
    // Choosing the current tab does nothing here; tabTapped() handles the repeated tap itself.
    if (index < 0 || index >= controllers.size() || index == m_selected) {
        return;
    }
    UIViewController* from = selectedViewController();
    UIViewController* to = controllers[index];
    const bool appeared = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    // Chosen from inside the tab that goes (更多兼职 on the home tab): the focus goes along to
    // the chosen tab rather than stay on a control that no longer shows.
    QWidget* focused = QApplication::focusWidget();
    // Worked out before the switch, while the focused widget is still inside the outgoing view.
    const bool focusMoves = appeared && from && from->isViewLoaded() && from->view()->isAncestorOf(focused);
    if (focusMoves) {
        // Hiding a view that holds the focus makes Qt move it to some other widget, so it is
        // dropped first.
        focused->clearFocus();
    }
    // Both children begin before the layout swaps their views and end after it, so each sees its
    // start and end calls on either side of the change.
    if (appeared) {
        if (from) {
            from->beginAppearanceTransition(false, false);
        }
        to->beginAppearanceTransition(true, false);
    }
    m_selected = index;
    if (m_tabBar) {
        m_tabBar->setSelectedIndex(index);
    }
    // The hidden flag has to match the new tab before the content is laid out.
    updateTabBarHidden();
    layoutContent();
    if (appeared) {
        if (from) {
            from->endAppearanceTransition();
        }
        to->endAppearanceTransition();
    }
    if (focusMoves) {
        // Comes last, when the new view is laid out and shown and can take the focus.
        UIFocusHandOff::screenDidReplaceFocused(to->view());
    }
}

void UITabBarController::tabTapped(int index) {
    const auto controllers = viewControllers();
    if (index < 0 || index >= controllers.size()) {
        return;
    }
    UIViewController* target = controllers[index];
    // Only taps ask the delegate; a selection made in code goes straight to setSelectedIndex(). A
    // refusal also stops the return to the root.
    if (m_delegate && !m_delegate->shouldSelectViewController(this, target)) {
        return;
    }
    if (index == m_selected) {
        // A second tap on the selected tab goes back to the stack's root.
        if (auto* navigation = qobject_cast<UINavigationController*>(target)) {
            navigation->popToRootViewController(true);
        }
    } else {
        setSelectedIndex(index);
    }
    if (m_delegate) {
        // Also sent for a repeated tap on the selected tab.
        m_delegate->didSelectViewController(this, target);
    }
}

void UITabBarController::updateTabBarHidden() {
    auto* navigation = qobject_cast<UINavigationController*>(selectedViewController());
    // Only a navigation controller can hide the bar; with another kind of child, or none, it
    // shows.
    m_tabBarHidden = navigation && navigation->hidesBottomBar();
    if (m_tabBar) {
        m_tabBar->setVisible(!m_tabBarHidden);
        layoutContent();
    }
}

QList<UIViewController*> UITabBarController::childViewControllersForAppearance() const {
    UIViewController* selected = selectedViewController();
    // Only the selected child takes part in this controller's own appearance changes; the others
    // are off screen.
    return selected ? QList<UIViewController*>{selected} : QList<UIViewController*>{};
}

UIStatusBarStyle UITabBarController::preferredStatusBarStyle() const {
    UIViewController* selected = selectedViewController();
    return selected ? selected->preferredStatusBarStyle() : UIViewController::preferredStatusBarStyle();
}

void UITabBarController::viewDidLayoutSubviews() {
    layoutContent();
}

void UITabBarController::layoutContent() {
    if (!isViewLoaded() || !m_tabBar) {
        return;
    }
    QWidget* container = view();
    const int barHeight = UITabBar::barHeight();
    m_tabBar->setGeometry(0, container->height() - barHeight, container->width(), barHeight);
    // With a container 800 high and a bar of 83, the content gets 717, or all 800 while the bar is
    // hidden.
    const int contentHeight = m_tabBarHidden ? container->height() : container->height() - barHeight;
    UIViewController* selected = selectedViewController();
    for (UIViewController* c : viewControllers()) {
        if (c == selected) {
            // A tab's view is loaded here when the tab is first selected, not when it is added.
            QWidget* childView = c->view();
            // Setting a parent hides a widget, so it is done only when the parent differs, and
            // show() follows.
            if (childView->parentWidget() != container) {
                childView->setParent(container);
            }
            childView->setGeometry(0, 0, container->width(), contentHeight);
            childView->show();
        } else if (c->isViewLoaded()) {
            c->view()->hide();
        }
    }
    // A newly parented view lands on top of its siblings, so the bar is lifted above it again.
    m_tabBar->raise();
}
