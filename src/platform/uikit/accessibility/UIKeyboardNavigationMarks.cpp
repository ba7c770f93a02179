/*
 * Stores marks about a view's stops as dynamic properties on the view itself, so they end with it,
 * and a null or unmarked view reads as false or an empty rectangle. Escapes and self-hiding bars
 * sit in two process-wide tables that pair a guarded pointer with a callback. Registering a view
 * again moves it to the end of its table. Escape searches from that end and runs one callback,
 * while Tab's bars are gone through from the start and each one that qualifies is shown.
 */
#include "UIKeyboardNavigation.h"

#include "UIFocusOrder.h"
#include "UITableView.h"

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

#include <utility>

// What views tell of their stops (marks kept as properties of the view), and what Escape and Tab
// do for the views that registered it.

namespace {

constexpr const char* kWalksOwnStopsProperty = "uikit.walksOwnStops";
constexpr const char* kNoStopsProperty = "uikit.noStops";
constexpr const char* kRowsAreOneStopProperty = "uikit.rowsAreOneStop";
constexpr const char* kFocusAreaProperty = "uikit.focusArea";

// Views with an escape, oldest first; an entry goes with its view.
QList<QPair<QPointer<QWidget>, std::function<void()>>>& escapeTable() {
    static QList<QPair<QPointer<QWidget>, std::function<void()>>> table;
    return table;
}

// Bars that Tab shows, oldest first; an entry goes with its bar.
QList<QPair<QPointer<QWidget>, std::function<void()>>>& shownByTabTable() {
    static QList<QPair<QPointer<QWidget>, std::function<void()>>> table;
    return table;
}

} // namespace

void UIKeyboardNavigation::setWalksOwnStops(QWidget* view) {
    view->setProperty(kWalksOwnStopsProperty, true);
}

bool UIKeyboardNavigation::walksOwnStops(const QWidget* view) {
    return view && view->property(kWalksOwnStopsProperty).toBool();
}

void UIKeyboardNavigation::setNoStops(QWidget* view) {
    view->setProperty(kNoStopsProperty, true);
}

bool UIKeyboardNavigation::hasNoStops(const QWidget* view) {
    return view && view->property(kNoStopsProperty).toBool();
}

void UIKeyboardNavigation::setFocusArea(QWidget* view, const QRect& area) {
    // An invalid QVariant removes the dynamic property, so focusArea() then reads back an empty
    // rectangle.
    view->setProperty(kFocusAreaProperty, area.isEmpty() ? QVariant() : QVariant(area));
}

QRect UIKeyboardNavigation::focusArea(const QWidget* view) {
    return view ? view->property(kFocusAreaProperty).toRect() : QRect();
}

void UIKeyboardNavigation::setRowsAreOneStop(UITableView* list) {
    list->setProperty(kRowsAreOneStopProperty, true);
}

bool UIKeyboardNavigation::rowsAreOneStop(const QWidget* list) {
    return list && list->property(kRowsAreOneStopProperty).toBool();
}

void UIKeyboardNavigation::setEscape(QWidget* view, std::function<void()> escape) {
    auto& table = escapeTable();
    // Entries whose view was destroyed are dropped here too, since nothing else takes them out of
    // the table.
    table.removeIf([view](const auto& entry) { return entry.first.isNull() || entry.first == view; });
    if (escape) {
        table.append({view, std::move(escape)});
    }
}

void UIKeyboardNavigation::setShownByTab(QWidget* bar, std::function<void()> show) {
    auto& table = shownByTabTable();
    table.removeIf([bar](const auto& entry) { return entry.first.isNull() || entry.first == bar; });
    if (show) {
        table.append({bar, std::move(show)});
    }
}

bool UIKeyboardNavigation::performEscape(QWidget* root) {
    const auto table = escapeTable(); // the escape may change the table
    for (auto it = table.crbegin(); it != table.crend(); ++it) {
        QWidget* view = it->first;
        // A guarded pointer turns null with its view, and a view that is hidden or outside root is
        // passed over for an older one. With a null root nothing matches.
        if (view && view->isVisible() && root && (view == root || root->isAncestorOf(view))) {
            it->second();
            return true;
        }
    }
    return false;
}

void UIKeyboardNavigation::showBarsHiddenFromTab(QWidget* window) {
    QWidget* scope = focusScope(window);
    const auto table = shownByTabTable(); // a show may change the table
    for (const auto& [bar, show] : table) {
        QWidget* holder = bar ? bar->parentWidget() : nullptr;
        // The bar must be hidden itself, not merely through an ancestor, while its parent shows
        // with some part unclipped in the window. The parent may also be the focus scope itself.
        if (holder && bar->isHidden() && holder->isVisible() &&
            !UIFocusOrder::unclippedInWindow(holder, holder->rect()).isEmpty() && scope &&
            (scope == holder || scope->isAncestorOf(holder))) {
            show();
        }
    }
}
