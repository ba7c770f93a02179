/*
 * Hosts one root controller whose view fills the window, and keeps track of the key window. The
 * root gets no appearance calls until makeKeyAndVisible sets m_visibleAsKey; from then on
 * setRootViewController sends them itself, to the outgoing root before the incoming one. The
 * window deletes the root it still holds when it is destroyed, and passes a replaced one to
 * UIViewController::releaseIfUnowned.
 */
#include "UIWindow.h"

#include "DeviceProfile.h"
#include "PresentationTransition.h"
#include "UIAccessibility.h"
#include "UIFocusHandOff.h"
#include "UIKeyboardNavigation.h"
#include "UIView.h"
#include "UIViewController.h"

#include <QApplication>

namespace {
// The QPointer clears itself when its window is destroyed, so keyWindow() then gives null and the
// next window constructed becomes key.
QPointer<UIWindow>& keyWindowRef() {
    static QPointer<UIWindow> window;
    return window;
}
} // namespace

UIWindow::UIWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("window"));
    UIAccessibility::install();
    setFixedSize(DeviceProfile::current().screenSize());
    UIView::setBackgroundColor(this, Qt::white);
    if (!keyWindowRef()) {
        keyWindowRef() = this;
    }
}

UIWindow::~UIWindow() {
    if (m_root) {
        m_root->m_isWindowRoot = false;
        delete m_root.data();
    }
}

UIWindow* UIWindow::keyWindow() {
    return keyWindowRef();
}

void UIWindow::setRootViewController(UIViewController* controller) {
    if (controller == m_root) {
        return;
    }
    QPointer<UIViewController> old = m_root;
    bool focusMoves = false;
    if (old) {
        PresentationTransition::dismiss(old, false, {});
        // The focus on the screen that goes (signing out from 设置) moves to the new one's
        // first stop once it shows, rather than to whatever Qt finds next or to nothing; so
        // does the place of a person at the keyboard whose focus a busy message took (正在退出).
        QWidget* focused = QApplication::focusWidget();
        // Decided before the old view is hidden, because Qt takes the focus away from a widget
        // that gets hidden and the answer would be lost.
        focusMoves = controller && m_visibleAsKey && old->m_view &&
                     (old->m_view->isAncestorOf(focused) ||
                      (!focused && UIKeyboardNavigation::shared().isKeyboardInUse()));
        if (focusMoves && focused) {
            focused->clearFocus();
        }
        if (m_visibleAsKey) {
            old->beginAppearanceTransition(false, false);
        }
        if (old->m_view) {
            old->m_view->hide();
        }
        if (m_visibleAsKey) {
            old->endAppearanceTransition();
        }
        old->m_isWindowRoot = false;
    }
    m_root = controller;
    if (controller) {
        controller->m_isWindowRoot = true;
        controller->setParent(nullptr);
        QWidget* view = controller->view();
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
        // Goes beneath its siblings, so whatever already lies in the window stays above the root.
        view->lower();
        if (m_visibleAsKey) {
            controller->beginAppearanceTransition(true, false);
            controller->endAppearanceTransition();
        }
        if (focusMoves) {
            UIFocusHandOff::screenDidReplaceFocused(view);
        }
    }
    // Comes last, when m_root, the flag and the screen have all moved on to the new root.
    if (old) {
        UIViewController::releaseIfUnowned(old);
    }
}

void UIWindow::makeKeyAndVisible() {
    keyWindowRef() = this;
    show();
    // The appearance pair goes out on the first call only; a later call just shows the window and
    // takes the key role again.
    if (!m_visibleAsKey) {
        m_visibleAsKey = true;
        if (m_root) {
            m_root->beginAppearanceTransition(true, false);
            m_root->endAppearanceTransition();
        }
    }
}

void UIWindow::bringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

UIViewController* UIWindow::topPresentedViewController() const {
    UIViewController* top = m_root;
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return top;
}

void UIWindow::resizeEvent(QResizeEvent*) {
    // Checks isViewLoaded first, so a resize does not ask for a view that has not been loaded yet.
    if (m_root && m_root->isViewLoaded()) {
        m_root->view()->setGeometry(rect());
    }
}
