/*
 * Slides a row's cell sideways to uncover its action buttons, and runs those actions. prepare()
 * puts the buttons under the cell and records the row, its configuration and the button view;
 * drag(), open() and close() then work on that recorded row. A drag sets the cell's offset
 * directly, while m_ticker animates the rest of the way open or shut. close() forgets the row at
 * once, before the cell has finished sliding back, and removes the buttons at the end of the
 * slide.
 */
#include "TableSwipeController.h"

#include "ReusePool.h"
#include "SwipeActionsView.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>

namespace {

constexpr double kSwipeAnimationDuration = 0.25;

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace

TableSwipeController::TableSwipeController(UITableView* table) : m_table(table), m_ticker(table) {
    QObject::connect(qApp, &QApplication::focusChanged, &m_focusWatch, [this](QWidget*, QWidget* now) {
        // A null `now`, as when the application loses the focus altogether, leaves the row open.
        UITableViewCell* cell = m_row && now ? m_table->liveCell(*m_row) : nullptr;
        if (cell && now != cell && !cell->isAncestorOf(now)) {
            close(true);
        }
    });
}

TableSwipeController::~TableSwipeController() {
    m_ticker.stop();
}

// Unlike close(), this does not touch the cell, which may already be serving another row.
void TableSwipeController::forget(const IndexPath& path) {
    if (m_row == path) {
        m_row.reset();
        m_configuration.reset();
        m_ticker.stop();
    }
}

UISwipeActionsConfigurationPtr TableSwipeController::configurationFor(const IndexPath& path) const {
    if (m_table->isEditing() || !m_table->delegate() ||
        (m_table->dataSource() && !m_table->dataSource()->canEditRowAtIndexPath(m_table, path))) {
        return nullptr;
    }
    auto configuration =
        m_table->delegate()->trailingSwipeActionsConfigurationForRowAtIndexPath(m_table, path);
    // An empty list of actions counts as none, so callers have only null to test for.
    return configuration && !configuration->actions.empty() ? configuration : nullptr;
}

bool TableSwipeController::prepare(const IndexPath& path) {
    UITableViewCell* cell = m_table->liveCell(path);
    auto configuration = cell ? configurationFor(path) : nullptr;
    if (!configuration) {
        return false;
    }
    // State is stored only after the configuration is known to exist, so a refused row leaves the
    // earlier state as it was.
    m_configuration = configuration;
    m_row = path;
    auto* view = new SwipeActionsView(*configuration, [this](int index) { perform(index); });
    m_view = view;
    cell->setSwipeActionsView(view);
    // Escape closes the buttons as a tap beside them does.
    UIKeyboardNavigation::setEscape(view, [this] { close(true); });
    return true;
}

bool TableSwipeController::beginDrag(QPointF contentPoint) {
    if (m_table->isEditing() || !m_table->delegate()) {
        return false;
    }
    const auto path = m_table->indexPathForRowAtPoint(contentPoint);
    // A press outside the rows gives no path, which also differs from the open row, so it closes
    // that row too. The drag is then refused and does not open another row in the same movement.
    if (m_row && m_row != path) {
        close(true);
        return false;
    }
    if (!path) {
        return false;
    }
    UITableViewCell* cell = m_table->liveCell(*path);
    // A row that is already open is not prepared again and keeps its buttons and offset.
    if (!cell || (!m_row && !prepare(*path))) {
        return false;
    }
    // The animation stops before the offset is read, so a cell caught halfway is dragged on from
    // where it stands.
    m_ticker.stop();
    m_startOffset = cell->swipeOffset();
    return true;
}

bool TableSwipeController::open(const IndexPath& path) {
    if (m_row != path) {
        close(true);
        if (!prepare(path)) {
            return false;
        }
    }
    m_ticker.stop();
    slideTo(m_view ? m_view->totalWidth() : 0, true);
    return true;
}

bool TableSwipeController::perform(const IndexPath& path, int index) {
    if (m_row == path && m_configuration) {
        perform(index);
        return true;
    }
    // For a row that is not open the configuration is asked for afresh, and the handler gets no
    // source widget. The result is true even when the action has no handler.
    UISwipeActionsConfigurationPtr configuration = configurationFor(path);
    if (!configuration || index < 0 || index >= int(configuration->actions.size())) {
        return false;
    }
    UIContextualAction& action = configuration->actions[size_t(index)];
    if (action.handler) {
        // Nothing slid open, so nothing closes when it is done.
        action.handler(action, nullptr, [](bool) {});
    }
    return true;
}

void TableSwipeController::drag(double dx, bool finished) {
    if (!m_row || !m_view) {
        return;
    }
    UITableViewCell* cell = m_table->liveCell(*m_row);
    if (!cell) {
        return;
    }
    const double total = m_view->totalWidth();
    // A drag to the left has a negative dx and uncovers the buttons: with a total of 160, a start
    // of 0 and dx of -100 the offset is 100. Letting go there opens the row, as 100 is more than
    // half of 160; exactly 80 would close it.
    const double offset = std::clamp(m_startOffset - dx, 0.0, total);
    if (!finished) {
        cell->setSwipeOffset(offset);
        return;
    }
    if (offset > total / 2.0) {
        slideTo(total, true);
    } else {
        close(true);
    }
}

void TableSwipeController::slideTo(double target, bool animated) {
    UITableViewCell* cell = m_row ? m_table->liveCell(*m_row) : nullptr;
    if (!cell) {
        return;
    }
    const double from = cell->swipeOffset();
    if (!animated) {
        cell->setSwipeOffset(target);
        return;
    }
    // The cell can be destroyed while it slides, so each step tests the guard before using it.
    QPointer<UITableViewCell> guard(cell);
    m_ticker.start([guard, from, target](double elapsed) {
        if (!guard) {
            return false;
        }
        guard->setSwipeOffset(lerp(from, target, easing::easeOut(elapsed / kSwipeAnimationDuration)));
        return elapsed < kSwipeAnimationDuration;
    });
}

void TableSwipeController::close(bool animated) {
    if (!m_row) {
        return;
    }
    UITableViewCell* cell = m_table->liveCell(*m_row);
    // The focus on a button goes back to its row, not on along Qt's chain as the buttons go.
    if (cell && m_view && ReusePool::holdsFocus(m_view)) {
        // This must come before m_row is cleared and the buttons go. Focus landing on the cell
        // itself does not make the focus watch call close() again.
        UIKeyboardNavigation::shared().restore({cell, -1});
    }
    m_row.reset();
    m_configuration.reset();
    m_ticker.stop();
    if (!cell) {
        return;
    }
    if (!animated) {
        cell->setSwipeOffset(0);
        cell->setSwipeActionsView(nullptr);
        return;
    }
    QPointer<UITableViewCell> guard(cell);
    const double from = cell->swipeOffset();
    m_ticker.start([guard, from](double elapsed) {
        if (!guard) {
            return false;
        }
        guard->setSwipeOffset(lerp(from, 0, easing::easeOut(elapsed / kSwipeAnimationDuration)));
        if (elapsed >= kSwipeAnimationDuration) {
            // The buttons stay until the last step, so they remain visible while the cell slides
            // back over them.
            guard->setSwipeActionsView(nullptr);
            return false;
        }
        return true;
    });
}

void TableSwipeController::perform(int index) {
    if (!m_configuration || !m_row || index < 0 || index >= int(m_configuration->actions.size())) {
        return;
    }
    // The handler may reload the table, which drops the configuration: keep it alive.
    UISwipeActionsConfigurationPtr configuration = m_configuration;
    UIContextualAction& action = configuration->actions[size_t(index)];
    if (!action.handler) {
        // A button without a handler has nothing to wait for and just closes the row.
        close(true);
        return;
    }
    QPointer<UITableView> table(m_table);
    TableSwipeController* self = this;
    QWidget* source = m_view ? static_cast<QWidget*>(m_view->buttonAt(index)) : nullptr;
    action.handler(action, source, [table, self, configuration](bool performed) {
        // The handler may report back much later. The table is tested first so that `self` is not
        // read once the table is gone, and comparing configurations keeps a late answer from
        // closing a row opened since.
        if (table && performed && self->m_configuration == configuration) {
            self->close(true);
        }
    });
}
