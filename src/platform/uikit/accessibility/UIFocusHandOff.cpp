#include "UIFocusHandOff.h"

#include "SoftKeyboard.h"
#include "UIKeyboardNavigation.h"
#include "UIViewController.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

namespace {

using Target = UIKeyboardNavigation::Target;

// What had the focus when each screen came, until the screen goes.
QHash<const UIViewController*, Target>& savedFocus() {
    static QHash<const UIViewController*, Target> table;
    return table;
}

bool inside(const QWidget* view, const QWidget* widget) {
    return view && widget && (view == widget || view->isAncestorOf(widget));
}

} // namespace

void UIFocusHandOff::screenWillCover(UIViewController* arriving, QWidget* covered) {
    QWidget* focused = QApplication::focusWidget();
    if (!arriving || !focused || !inside(covered, focused) || SoftKeyboard::isTextInput(focused) ||
        (arriving->isViewLoaded() && inside(arriving->view(), focused))) {
        return;
    }
    if (!savedFocus().contains(arriving)) {
        QObject::connect(arriving, &QObject::destroyed, [arriving] { savedFocus().remove(arriving); });
    }
    savedFocus().insert(arriving, UIKeyboardNavigation::shared().current());
    focused->clearFocus();
}

void UIFocusHandOff::screenDidArrive(UIViewController* arrived, QWidget* view) {
    // The screen that arrived may have put the focus somewhere itself (a field it edits).
    if (!arrived || !view || !savedFocus().contains(arrived) || QApplication::focusWidget()) {
        return;
    }
    for (const Target& stop : UIKeyboardNavigation::focusOrder(view->window())) {
        if (inside(view, stop.widget)) {
            UIKeyboardNavigation::shared().restore(stop);
            return;
        }
    }
}

void UIFocusHandOff::releaseFocusFrom(QWidget* leavingView) {
    QWidget* focused = QApplication::focusWidget();
    if (inside(leavingView, focused) && !SoftKeyboard::isTextInput(focused)) {
        focused->clearFocus();
    }
}

void UIFocusHandOff::screenDidLeave(UIViewController* leaving) {
    const Target saved = savedFocus().take(leaving);
    // The screen that came back may have put the focus somewhere itself.
    if (!saved.isValid() || QApplication::focusWidget() || !saved.widget->isVisible()) {
        return;
    }
    QWidget* scope = UIKeyboardNavigation::focusScope(saved.widget->window());
    if (inside(scope, saved.widget)) {
        UIKeyboardNavigation::shared().restore(saved);
    }
}
