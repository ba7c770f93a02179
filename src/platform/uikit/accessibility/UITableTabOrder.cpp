#include "UITableTabOrder.h"

#include "IndexPath.h"
#include "UIAccessibleCell.h"
#include "UIFocusOrder.h"
#include "UITableView.h"
#include "UITableViewCell.h"

#include <QList>
#include <QWidget>

#include <algorithm>

namespace {

using Target = UITableTabOrder::Target;

// A place in a table's order: a section's header (row -1) or a row.
struct Place {
    int section = 0;
    int row = -1;
};

UITableView* tableAround(const QWidget* widget) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* table = qobject_cast<UITableView*>(up)) {
            return table;
        }
    }
    return nullptr;
}

// The table row or section header that holds the widget (or is it), and its table.
UITableView* placeOf(QWidget* widget, Place& place) {
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (auto* cell = qobject_cast<UITableViewCell*>(up)) {
            auto* table = UIAccessibleCell::listOf<UITableView>(cell);
            const auto path = table ? table->indexPathForCell(cell) : std::nullopt;
            if (!path) {
                return nullptr;
            }
            place = {path->section, path->row};
            return table;
        }
        UITableView* table = tableAround(up);
        if (table && up->parentWidget() == table->contentView()) {
            for (int section = 0; section < table->numberOfSections(); ++section) {
                if (table->headerViewForSection(section) == up) {
                    place = {section, -1};
                    return table;
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

QWidget* viewAt(UITableView* table, const Place& place) {
    return place.row < 0 ? table->headerViewForSection(place.section)
                         : table->cellForRowAtIndexPath(IndexPath::forRow(place.row, place.section));
}

bool hasHeader(UITableView* table, int section) {
    return table->rectForHeaderInSection(section).height() > 0;
}

// The row or header beside the place in the table's order, if the table has one.
std::optional<Place> besides(UITableView* table, const Place& place, bool forward) {
    if (forward) {
        if (place.row + 1 < table->numberOfRowsInSection(place.section)) {
            return Place{place.section, place.row + 1};
        }
        for (int section = place.section + 1; section < table->numberOfSections(); ++section) {
            if (hasHeader(table, section)) {
                return Place{section, -1};
            }
            if (table->numberOfRowsInSection(section) > 0) {
                return Place{section, 0};
            }
        }
        return std::nullopt;
    }
    if (place.row > 0) {
        return Place{place.section, place.row - 1};
    }
    if (place.row == 0 && hasHeader(table, place.section)) {
        return Place{place.section, -1};
    }
    for (int section = place.section - 1; section >= 0; --section) {
        if (const int rows = table->numberOfRowsInSection(section); rows > 0) {
            return Place{section, rows - 1};
        }
        if (hasHeader(table, section)) {
            return Place{section, -1};
        }
    }
    return std::nullopt;
}

// Scrolls the row whole into view below the header pinned over it, or the header to where it
// lies above its first row.
void reveal(UITableView* table, const Place& place) {
    if (place.row >= 0) {
        // The focus's own scroll (a list that loads more near its end asks for nothing), aimed
        // once more when rows that measured themselves on the way in moved the row.
        const IndexPath path = IndexPath::forRow(place.row, place.section);
        for (int aim = 0; aim < 2; ++aim) {
            const double y = table->contentOffsetShowingRow(path);
            if (y == table->contentOffset().y()) {
                return;
            }
            table->setContentOffsetFollowingFocus(QPointF(table->contentOffset().x(), y));
        }
        return;
    }
    const QRectF header = table->rectForHeaderInSection(place.section);
    const double top = table->contentOffset().y() + table->contentInset().top;
    const double bottom = table->contentOffset().y() + table->height() - table->contentInset().bottom;
    double y = table->contentOffset().y();
    if (header.top() < top) {
        y = header.top() - table->contentInset().top;
    } else if (header.bottom() > bottom) {
        y = header.bottom() - table->height() + table->contentInset().bottom;
    }
    y = std::clamp(y, table->minimumContentOffset().y(), table->maximumContentOffset().y());
    if (y != table->contentOffset().y()) {
        table->setContentOffsetFollowingFocus(QPointF(table->contentOffset().x(), y));
    }
}

QList<Target> stopsInside(const QList<Target>& order, const QWidget* view) {
    QList<Target> inside;
    for (const Target& stop : order) {
        if (view && stop.widget && (stop.widget == view || view->isAncestorOf(stop.widget))) {
            inside << stop;
        }
    }
    return inside;
}

} // namespace

std::optional<Target> UITableTabOrder::step(QWidget* window, const Target& now, bool forward) {
    Place place;
    UITableView* table = now.widget ? placeOf(now.widget, place) : nullptr;
    if (!table || UIKeyboardNavigation::rowsAreOneStop(table)) {
        return std::nullopt;
    }
    // Only from the edge of the row or header: the stops inside one go in reading order.
    const QList<Target> own = stopsInside(UIFocusOrder::focusOrder(window), viewAt(table, place));
    if (own.isEmpty() || (forward ? own.last() : own.first()) != now) {
        return std::nullopt;
    }
    // A header that holds no control (a title) is passed over; a row that holds none ends the
    // step, which goes on as the screen lies.
    const QPointF from = table->contentOffset();
    std::optional<Place> next = besides(table, place, forward);
    for (int passed = 0; next && passed < 2; ++passed, next = besides(table, *next, forward)) {
        reveal(table, *next);
        const QList<Target> stops = stopsInside(UIFocusOrder::focusOrder(window), viewAt(table, *next));
        if (!stops.isEmpty()) {
            return forward ? stops.first() : stops.last();
        }
        if (next->row >= 0) {
            break;
        }
    }
    if (table->contentOffset() != from) {
        table->setContentOffsetFollowingFocus(from);
    }
    return std::nullopt;
}
