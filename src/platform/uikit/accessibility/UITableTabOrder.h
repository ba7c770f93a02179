#pragma once

#include "UIKeyboardNavigation.h"

#include <optional>

class QWidget;

// Tab and Shift+Tab through a table in the table's own order, a section's header first and then
// its rows, rather than in the order they lie on screen: a plain table pins a section's header
// over the top of the rows that scroll under it, so the rows above the first that shows, and
// the header's place among them, are nowhere on screen. The stop the step comes to is scrolled
// into view whole first, below the pinned header.
class UITableTabOrder {
public:
    using Target = UIKeyboardNavigation::Target;

    // The stop after (or before) `now` when `now` is a row's (or a section header's) last (or
    // first) stop and the table has a row or header on that side; nothing when the step leaves
    // the table, stays inside one row, or the table's rows are one stop.
    [[nodiscard]] static std::optional<Target> step(QWidget* window, const Target& now, bool forward);
};
