#include "UIAccessibleList.h"

#include "UIAccessibility.h"
#include "UIScrollView.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <algorithm>

namespace {

QList<QWidget*> childWidgets(const QWidget* parent) {
    QList<QWidget*> widgets;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow()) {
            widgets << widget;
        }
    }
    return widgets;
}

int indexIn(const QList<QWidget*>& widgets, const QAccessibleInterface* child) {
    auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
    return widget ? int(widgets.indexOf(widget)) : -1;
}

QAccessibleInterface* interfaceAt(const QList<QWidget*>& widgets, int index) {
    return index >= 0 && index < widgets.size() ? QAccessible::queryAccessibleInterface(widgets[index])
                                                : nullptr;
}

} // namespace

UIAccessibleList::UIAccessibleList(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

QList<QWidget*> UIAccessibleList::entries() const {
    return entriesOf(widget());
}

QList<QWidget*> UIAccessibleList::entriesOf(const QWidget* list) {
    auto* scroll = qobject_cast<const UIScrollView*>(list);
    QWidget* content = scroll ? scroll->contentView() : nullptr;
    QList<QWidget*> entries = childWidgets(list);
    entries.removeAll(content);
    if (content) {
        entries = childWidgets(content) + entries;
    }
    // Shown entries in screen order, the list's own views (a header over the rows, a placeholder)
    // among the rows where they show; rows waiting in the reuse pool (hidden) after them.
    std::stable_sort(entries.begin(), entries.end(), [list](const QWidget* a, const QWidget* b) {
        if (a->isVisibleTo(a->parentWidget()) != b->isVisibleTo(b->parentWidget())) {
            return a->isVisibleTo(a->parentWidget());
        }
        const QPoint at = a->mapTo(list, QPoint(0, 0));
        const QPoint bt = b->mapTo(list, QPoint(0, 0));
        return at.y() != bt.y() ? at.y() < bt.y() : at.x() < bt.x();
    });
    return entries;
}

int UIAccessibleList::childCount() const {
    return int(entries().size());
}

QAccessibleInterface* UIAccessibleList::child(int index) const {
    return interfaceAt(entries(), index);
}

int UIAccessibleList::indexOfChild(const QAccessibleInterface* child) const {
    return indexIn(entries(), child);
}

QAccessibleInterface* UIAccessibleList::listAround(const QWidget* entry) {
    QWidget* parent = entry ? entry->parentWidget() : nullptr;
    // On the content, or one of the list's own views beside it (a pull-to-refresh control).
    auto* scroll = qobject_cast<UIScrollView*>(parent);
    if (scroll ? entry == scroll->contentView() : !parent) {
        return nullptr;
    }
    if (!scroll) {
        scroll = qobject_cast<UIScrollView*>(parent->parentWidget());
        if (!scroll || scroll->contentView() != parent) {
            return nullptr;
        }
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(scroll);
    return dynamic_cast<UIAccessibleList*>(list) ? list : nullptr;
}

namespace {

// The nearest scroll view that the view scrolls with: laid out on its content, or one of its own
// views that follow the content (a pull-to-refresh control).
const UIScrollView* scrollingWith(const QWidget* view) {
    for (const QWidget* up = view; up && !up->isWindow(); up = up->parentWidget()) {
        if (const auto* scroll = qobject_cast<const UIScrollView*>(up->parentWidget())) {
            return view == scroll->contentView() ? nullptr : scroll;
        }
    }
    return nullptr;
}

} // namespace

bool UIAccessibleList::isScrolledOut(const QWidget* view) {
    const UIScrollView* scroll = view ? scrollingWith(view) : nullptr;
    if (!scroll || !view->isVisibleTo(scroll)) {
        return false;
    }
    const QWidget* window = scroll->window();
    QRect shown(scroll->mapTo(window, QPoint(0, 0)), scroll->size());
    for (const QWidget* around = scroll->parentWidget(); around && around != window;
         around = around->parentWidget()) {
        shown &= QRect(around->mapTo(window, QPoint(0, 0)), around->size());
    }
    shown &= window->rect();
    return !QRect(view->mapTo(window, QPoint(0, 0)), view->size()).intersects(shown);
}

UIAccessibleWindow::UIAccessibleWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

QList<QWidget*> UIAccessibleWindow::shown() const {
    const QList<QWidget*> widgets = childWidgets(widget());
    auto* window = qobject_cast<UIWindow*>(widget());
    UIViewController* top = window ? window->topPresentedViewController() : nullptr;
    qsizetype from = 0;
    if (top && top != window->rootViewController() && top->isViewLoaded()) {
        from = std::max<qsizetype>(0, widgets.indexOf(top->view()));
    }
    // An alert laid over the window as a view of its own (not presented) covers what lies
    // under it just the same.
    for (qsizetype i = widgets.size() - 1; i > from; --i) {
        if (UIAccessibility::holdsModalPanel(widgets[i])) {
            from = i;
            break;
        }
    }
    return widgets.mid(from);
}

int UIAccessibleWindow::childCount() const {
    return int(shown().size());
}

QAccessibleInterface* UIAccessibleWindow::child(int index) const {
    return interfaceAt(shown(), index);
}

int UIAccessibleWindow::indexOfChild(const QAccessibleInterface* child) const {
    return indexIn(shown(), child);
}
