#include "UIFocusOrder.h"

#include "PaintedAccessible.h"
#include "UIAccessibilityAudit.h"
#include "UIAccessibleCell.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

using Target = UIFocusOrder::Target;

// The key of the row of a list whose rows are one stop that the focus was at last, and where
// that row was.
constexpr const char* kLastRowKeyProperty = "uikit.lastRowKey";
constexpr const char* kLastRowProperty = "uikit.lastRow";

QWidget* widgetOf(const QAccessibleInterface* element) {
    return element ? qobject_cast<QWidget*>(element->object()) : nullptr;
}

std::optional<Target> targetOf(QAccessibleInterface* element) {
    if (QWidget* widget = widgetOf(element)) {
        return Target{widget, -1};
    }
    QAccessibleInterface* parent = element->parent();
    QWidget* owner = widgetOf(parent);
    if (!owner) {
        return std::nullopt;
    }
    const int index = parent->indexOfChild(element);
    return index >= 0 ? std::optional<Target>(Target{owner, index}) : std::nullopt;
}

// Where the element starts in the text's flow, in global coordinates: a link wrapped over two
// lines is read where its first line is, not where its bounding box begins.
QRect readingRect(QAccessibleInterface* element) {
    const QList<QRect> lines = paintedItemLines(element);
    QWidget* owner = lines.isEmpty() ? nullptr : widgetOf(element->parent());
    return owner ? lines.first().translated(owner->mapToGlobal(QPoint(0, 0))) : element->rect();
}

bool isFocusable(QAccessibleInterface* element, const Target& target) {
    const QAccessible::State state = element->state();
    const bool walker = target.item < 0 && UIKeyboardNavigation::walksOwnStops(target.widget);
    if (state.disabled || !(walker || UIAccessibilityAudit::isInteractiveRole(element->role()))) {
        return false;
    }
    QWidget* widget = target.widget;
    // A field that only shows what its row picks (导龄's years) is read with the row, which is
    // the stop: it takes no focus of its own.
    if (target.item < 0 && element->role() == QAccessible::EditableText && state.readOnly &&
        widget->focusPolicy() == Qt::NoFocus) {
        return false;
    }
    return widget->isVisible() && widget->isEnabled() &&
           !UIFocusOrder::unclippedInWindow(widget, UIFocusOrder::localRect(target, element)).isEmpty();
}

// Siblings in reading order: rows top to bottom, and left to right within a row. Two elements
// share a row when they overlap vertically by at least half of the lower one.
struct Placed {
    QRect rect;
    QList<Target> targets;
};

bool shareRow(const QRect& a, const QRect& b) {
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return overlap * 2 >= std::min(a.height(), b.height());
}

void sortReadingOrder(QList<Placed>& placed) {
    // Of two that begin at one point (a bar laid over a page that runs under it), the smaller is
    // read first.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.rect.top() != b.rect.top()) {
            return a.rect.top() < b.rect.top();
        }
        if (a.rect.left() != b.rect.left()) {
            return a.rect.left() < b.rect.left();
        }
        return a.rect.height() < b.rect.height();
    });
    QList<Placed> ordered;
    for (qsizetype start = 0; start < placed.size();) {
        qsizetype end = start + 1;
        while (end < placed.size() && shareRow(placed[start].rect, placed[end].rect)) {
            ++end;
        }
        QList<Placed> row = placed.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(),
                         [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        ordered += row;
        start = end;
    }
    placed = ordered;
}

// The row of a list whose rows are one stop that the widget lies in (or is), and its list.
std::pair<UITableView*, UITableViewCell*> oneStopRowAround(QWidget* widget) {
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        auto* cell = qobject_cast<UITableViewCell*>(up);
        auto* list = cell ? UIAccessibleCell::listOf<UITableView>(cell) : nullptr;
        if (list && UIKeyboardNavigation::rowsAreOneStop(list) && list->indexPathForCell(cell)) {
            return {list, cell};
        }
    }
    return {nullptr, nullptr};
}

// Whether all of the widget shows within the views around it.
bool showsWhole(const QWidget* widget) {
    return widget->isVisible() &&
           UIFocusOrder::unclippedInWindow(widget, widget->rect()).size() == widget->size();
}

// The row by which Tab enters a list whose rows are one stop: the row with the focus, else the
// one the focus was at last while it shows, else the last row that shows whole (or in part).
UITableViewCell* entryRow(UITableView* list) {
    if (auto [around, row] = oneStopRowAround(QApplication::focusWidget()); around == list) {
        return row;
    }
    const QString key = list->property(kLastRowKeyProperty).toString();
    const QPoint at = list->property(kLastRowProperty).toPoint(); // (row, section)
    const IndexPath where = IndexPath::forRow(at.x(), at.y());
    if (const auto path = list->indexPathForRowKey(key, where)) {
        if (UITableViewCell* last = list->cellForRowAtIndexPath(*path); last && last->isVisible()) {
            return last;
        }
    }
    UITableViewCell* whole = nullptr;
    UITableViewCell* partly = nullptr;
    for (const IndexPath& path : list->indexPathsForVisibleRows()) {
        UITableViewCell* cell = list->cellForRowAtIndexPath(path);
        if (!cell || !cell->isVisible()) {
            continue;
        }
        partly = cell;
        if (showsWhole(cell)) {
            whole = cell;
        }
    }
    return whole ? whole : partly;
}

bool isModalPanel(QAccessibleInterface* element) {
    const QAccessible::Role role = element->role();
    return (role == QAccessible::Dialog || role == QAccessible::AlertMessage) && element->state().modal;
}

// The last modal panel that shows under the element, in tree order (the one drawn on top).
QWidget* frontModalPanel(QAccessibleInterface* element) {
    if (!element || !element->isValid() || element->state().invisible) {
        return nullptr;
    }
    QWidget* found = nullptr;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        QWidget* inside = frontModalPanel(child);
        if (!inside && child && child->isValid() && !child->state().invisible && isModalPanel(child)) {
            inside = widgetOf(child);
        }
        if (inside) {
            found = inside;
        }
    }
    return found;
}

bool isListContainer(QAccessible::Role role) {
    return role == QAccessible::List || role == QAccessible::PageTabList || role == QAccessible::Table ||
           role == QAccessible::Tree;
}

} // namespace

QWidget* UIFocusOrder::focusScope(QWidget* window) {
    if (!window) {
        return nullptr;
    }
    QWidget* scope = window;
    if (UIViewController* top = presentedOnTop(window)) {
        scope = top->view();
    }
    QWidget* panel = frontModalPanel(QAccessible::queryAccessibleInterface(scope));
    return panel ? panel : scope;
}

QList<Target> UIFocusOrder::focusOrder(QWidget* window) {
    QWidget* scope = focusScope(window);
    return scope ? orderedTargets(QAccessible::queryAccessibleInterface(scope)) : QList<Target>();
}

bool UIFocusOrder::isEditedThroughItsField(QAccessibleInterface* element) {
    if (!element || element->role() != QAccessible::ListItem) {
        return false;
    }
    const std::function<bool(QAccessibleInterface*)> holdsField = [&](QAccessibleInterface* inside) {
        for (int i = 0; i < inside->childCount(); ++i) {
            QAccessibleInterface* child = inside->child(i);
            if (!child || !child->isValid() || child->state().invisible) {
                continue;
            }
            if ((child->role() == QAccessible::EditableText && !child->state().readOnly &&
                 !child->state().disabled) ||
                holdsField(child)) {
                return true;
            }
        }
        return false;
    };
    return holdsField(element);
}

QRect UIFocusOrder::unclippedInWindow(const QWidget* widget, QRect rect) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        rect &= w->rect();
        if (rect.isEmpty() || w->isWindow()) {
            return rect;
        }
        rect.translate(w->pos());
    }
    return rect;
}

QRect UIFocusOrder::localRect(const Target& target, const QAccessibleInterface* element) {
    if (target.item < 0) {
        const QRect area = UIKeyboardNavigation::focusArea(target.widget) & target.widget->rect();
        return area.isEmpty() ? target.widget->rect() : area;
    }
    const QRect global = element->rect();
    return QRect(target.widget->mapFromGlobal(global.topLeft()), global.size());
}

QList<Target> UIFocusOrder::orderedTargets(QAccessibleInterface* element, bool everyRow) {
    QList<Target> targets;
    if (!element || !element->isValid() || element->state().invisible) {
        return targets;
    }
    // A view faded out to nothing is not there for the user, as on the phone (a bar's second
    // layer before the page scrolls).
    if (QWidget* widget = widgetOf(element);
        widget && (UIView::alpha(widget) < kInvisibleAlpha || UIKeyboardNavigation::hasNoStops(widget))) {
        return targets;
    }
    const std::optional<Target> own = targetOf(element);
    if (own && isFocusable(element, *own) && !isEditedThroughItsField(element)) {
        targets << *own;
    }
    // What lies inside a view that walks its own stops is its own to reach.
    if (own && own->item < 0 && UIKeyboardNavigation::walksOwnStops(own->widget)) {
        return targets;
    }
    auto* oneStop = own && own->item < 0 && !everyRow && UIKeyboardNavigation::rowsAreOneStop(own->widget)
                        ? qobject_cast<UITableView*>(own->widget)
                        : nullptr;
    const QWidget* onlyRow = oneStop ? entryRow(oneStop) : nullptr;
    QList<Placed> children;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        if (oneStop && widgetOf(child) != onlyRow) {
            continue;
        }
        QList<Target> inside = orderedTargets(child, everyRow);
        if (!inside.isEmpty()) {
            children.append({readingRect(child), inside});
        }
    }
    sortReadingOrder(children);
    for (const Placed& child : children) {
        targets += child.targets;
    }
    return targets;
}

QAccessibleInterface* UIFocusOrder::containerOf(QAccessibleInterface* element) {
    for (QAccessibleInterface* up = element ? element->parent() : nullptr; up; up = up->parent()) {
        if (isListContainer(up->role())) {
            return up;
        }
    }
    return nullptr;
}

UIViewController* UIFocusOrder::presentedOnTop(QWidget* window) {
    auto* ui = qobject_cast<UIWindow*>(window);
    if (!ui) {
        return nullptr;
    }
    UIViewController* top = ui->topPresentedViewController();
    if (!top || top == ui->rootViewController() || !top->isViewLoaded() || !top->view()->isVisible()) {
        return nullptr;
    }
    return top;
}

bool UIFocusOrder::readsAfter(const QRect& a, const QRect& b) {
    return shareRow(a, b) ? b.left() > a.left() : b.top() > a.top();
}

void UIFocusOrder::noteFocusIn(QWidget* focused) {
    if (auto [list, row] = oneStopRowAround(focused); list) {
        list->setProperty(kLastRowKeyProperty, list->keyForCell(row));
        const IndexPath path = *list->indexPathForCell(row);
        list->setProperty(kLastRowProperty, QPoint(path.row, path.section));
    }
}
