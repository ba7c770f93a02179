/*
 * Runs a screen's life: loads its view on first use, keeps the tree of child controllers and
 * passes appearance changes down it in begin and end pairs. Presentation is tracked on the topmost
 * parent, so all controllers of a tree share one presented and one presenting controller. An event
 * filter on the view turns resizes and marked layout requests into the layout callbacks. Links to
 * other controllers and to views are QPointers, since either side may be deleted first. A
 * controller dropped by its owner can go to releaseIfUnowned(), which deletes it later unless it
 * was placed again.
 */
#include "UIViewController.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "PresentationTransition.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITabBarController.h"
#include "UITabBarItem.h"
#include "UIView.h"
#include "UIWindow.h"
#include "ViewLayoutRequest.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {
UIViewControllerHooks& installedHooks() {
    // Built on first use, so the order of static initialisation does not matter.
    static UIViewControllerHooks hooks;
    return hooks;
}
} // namespace

void UIViewController::setHooks(UIViewControllerHooks hooks) {
    installedHooks() = std::move(hooks);
}

const UIViewControllerHooks& UIViewController::hooks() {
    return installedHooks();
}

UIViewController::UIViewController(QObject* parent) : QObject(parent) {}

UIViewController::~UIViewController() {
    // Children first, while this controller's view (which holds theirs) still stands.
    for (const auto& child : m_children) {
        // Leaves out a child that has since been given another QObject parent. Deleting does not
        // disturb the loop: ~UIViewController() does not edit its parent's list, and the entry
        // just turns null.
        if (child && child->parent() == this) {
            delete child.data();
        }
    }
    delete m_dimmingView.data();
    // Null when a parent widget already deleted the view; delete then does nothing.
    delete m_view.data();
}

QWidget* UIViewController::view() {
    if (!m_view) {
        loadView();
        // An overriding loadView() may set no view; a plain widget then stands in, so
        // viewDidLoad() has one to work on.
        if (!m_view) {
            setView(new QWidget);
        }
        // m_view is set by now, so view() called from viewDidLoad() does not load again. Should
        // the widget be deleted from outside, the next view() loads a new one and comes here
        // again.
        viewDidLoad();
    }
    return m_view;
}

void UIViewController::loadView() {
    auto* view = new QWidget;
    UIView::setBackgroundColor(view, Qt::white);
    setView(view);
}

void UIViewController::setView(QWidget* view) {
    if (m_view) {
        // The old view is only let go, not deleted.
        m_view->removeEventFilter(this);
    }
    m_view = view;
    if (view) {
        // Gives viewDidLoad() the screen's size to work with before a container places the view.
        view->resize(DeviceProfile::current().screenSize());
        view->installEventFilter(this);
    }
}

bool UIViewController::eventFilter(QObject* watched, QEvent* event) {
    const bool asked =
        watched == m_view && event->type() == QEvent::LayoutRequest && ViewLayoutRequest::isMarked(m_view);
    if (watched == m_view && (event->type() == QEvent::Resize || asked)) {
        // Cleared before the callbacks, so a setNeedsLayout() made inside them posts a new
        // request. A resize clears it too, and the request still queued then causes no second
        // layout.
        ViewLayoutRequest::mark(m_view, false);
        viewWillLayoutSubviews();
        viewDidLayoutSubviews();
    }
    // A layout request goes on even when it was ours: a QLayout of the view needs it too.
    return QObject::eventFilter(watched, event);
}

void UIViewController::setTitle(const QString& title) {
    m_title = title;
    navigationItem()->setTitle(title);
    // After setTitle("A") and then setTitle("B"), the navigation item reads B but the tab keeps A.
    if (tabBarItem()->title().isEmpty()) {
        tabBarItem()->setTitle(title);
    }
}

UINavigationItem* UIViewController::navigationItem() {
    // The item is a QObject child and goes with the controller, so a plain pointer is enough. It
    // starts with the title stored so far.
    if (!m_navigationItem) {
        m_navigationItem = new UINavigationItem(this);
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

UITabBarItem* UIViewController::tabBarItem() {
    if (!m_tabBarItem) {
        m_tabBarItem = new UITabBarItem(this);
        m_tabBarItem->setTitle(m_title);
    }
    return m_tabBarItem;
}

QList<UIViewController*> UIViewController::childViewControllers() const {
    QList<UIViewController*> children;
    for (const auto& child : m_children) {
        if (child) {
            children.append(child);
        }
    }
    return children;
}

void UIViewController::addChildViewController(UIViewController* child) {
    if (!child || child == this || child->m_parent == this) {
        return;
    }
    // The old parent lets go first, so the child is never listed twice; this also sends it
    // didMoveToParentViewController(nullptr). In the willMove call that follows,
    // parentViewController() is still null. The didMove call for the new parent is not sent from
    // here.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    child->m_parent = this;
    child->setParent(this);
    m_children.append(child);
}

void UIViewController::removeFromParentViewController() {
    UIViewController* parent = m_parent;
    if (!parent) {
        return;
    }
    parent->m_children.removeAll(QPointer<UIViewController>(this));
    m_parent = nullptr;
    // From here no QObject owns the controller: the caller must place it, delete it or pass it to
    // releaseIfUnowned().
    setParent(nullptr);
    didMoveToParentViewController(nullptr);
}

UINavigationController* UIViewController::navigationController() const {
    // The search starts above this controller, so a navigation controller finds an outer one or
    // null, never itself.
    for (UIViewController* up = m_parent; up; up = up->m_parent) {
        if (auto* navigation = qobject_cast<UINavigationController*>(up)) {
            return navigation;
        }
    }
    return nullptr;
}

UITabBarController* UIViewController::tabBarController() const {
    for (UIViewController* up = m_parent; up; up = up->m_parent) {
        if (auto* tabs = qobject_cast<UITabBarController*>(up)) {
            return tabs;
        }
    }
    return nullptr;
}

UIWindow* UIViewController::window() const {
    // Reads m_view and not view(), so asking does not load the view.
    return m_view ? qobject_cast<UIWindow*>(m_view->window()) : nullptr;
}

UIViewController* UIViewController::presentationRoot() const {
    auto* root = const_cast<UIViewController*>(this);
    while (root->m_parent) {
        root = root->m_parent;
    }
    return root;
}

void UIViewController::presentViewController(UIViewController* controller, bool animated,
                                             Completion completion) {
    // The hook gets the controller that was asked, while the transition below gets the root of its
    // tree.
    if (controller && hooks().willPresent) {
        hooks().willPresent(this, controller);
    }
    PresentationTransition::present(presentationRoot(), controller, animated, std::move(completion));
}

void UIViewController::dismissViewController(bool animated, Completion completion) {
    UIViewController* root = presentationRoot();
    // What the tree presented goes first. With A presenting B and B presenting C, a call on B
    // dismisses C; once C is gone, another call on B dismisses B through A. With neither, nothing
    // happens and the completion is not run.
    if (root->m_presented) {
        PresentationTransition::dismiss(root, animated, std::move(completion));
    } else if (root->m_presenting) {
        PresentationTransition::dismiss(root->m_presenting, animated, std::move(completion));
    }
}

bool UIViewController::isModalInPresentation() const {
    if (m_modalInPresentation) {
        return true;
    }
    // The question goes down the whole tree, so one modal descendant is enough.
    const QList<UIViewController*> children = childViewControllers();
    return std::any_of(children.begin(), children.end(),
                       [](const UIViewController* child) { return child->isModalInPresentation(); });
}

UIViewController* UIViewController::presentedViewController() const {
    return presentationRoot()->m_presented;
}

UIViewController* UIViewController::presentingViewController() const {
    return presentationRoot()->m_presenting;
}

QList<UIViewController*> UIViewController::childViewControllersForAppearance() const {
    return childViewControllers();
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Only a repeat in the same direction is ignored. A turn halfway is accepted: Appearing may go
    // to Disappearing without viewDidAppear() in between.
    if (appearing && (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)) {
        return;
    }
    if (!appearing && (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)) {
        return;
    }
    m_appearance = appearing ? Appearance::Appearing : Appearance::Disappearing;
    // Kept for endAppearanceTransition(), which is not told whether the change was animated.
    m_appearanceAnimated = animated;
    if (appearing) {
        // Loading first puts viewDidLoad() before viewWillAppear().
        view();
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
        if (hooks().viewWillDisappear) {
            hooks().viewWillDisappear(this, animated);
        }
    }
    for (UIViewController* child : childViewControllersForAppearance()) {
        child->beginAppearanceTransition(appearing, animated);
    }
}

void UIViewController::endAppearanceTransition() {
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    // The list is asked for anew and may differ from the one at the start; a child with no
    // transition under way returns at once.
    for (UIViewController* child : childViewControllersForAppearance()) {
        child->endAppearanceTransition();
    }
}

void UIViewController::releaseIfUnowned(UIViewController* controller) {
    if (!controller) {
        return;
    }
    const auto shownElsewhere = [](const UIViewController& c) {
        return c.m_parent || c.m_presenting || c.m_isWindowRoot;
    };
    // Off screen from here on: its views leave the window now, so a window that goes before the
    // next turn cannot take them while the controller still points at them.
    if (controller->m_view && !shownElsewhere(*controller) && !controller->m_view->isVisible()) {
        controller->m_view->setParent(nullptr);
    }
    QPointer<UIViewController> guard(controller);
    dispatch::mainAsync([guard, shownElsewhere] {
        // Checked again because the controller may have been placed or deleted since. Here a plain
        // QObject parent also counts as an owner and keeps it alive.
        if (guard && !guard->parent() && !shownElsewhere(*guard)) {
            delete guard.data();
        }
    });
}
