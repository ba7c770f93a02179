#pragma once

#include "FrameTicker.h"
#include "IndexPath.h"
#include "UIContextualAction.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class SwipeActionsView;
class UITableView;

// The swipe buttons of a table: at most one row is open at a time; a horizontal drag opens
// or closes it, a button runs its action, and the row closes when the action says it is done.
class TableSwipeController {
public:
    explicit TableSwipeController(UITableView* table);
    ~TableSwipeController();
    TableSwipeController(const TableSwipeController&) = delete;
    TableSwipeController& operator=(const TableSwipeController&) = delete;

    [[nodiscard]] std::optional<IndexPath> row() const { return m_row; }
    // The buttons a swipe on the row would reveal; null when it reveals none (no delegate, the
    // table editing, a row the data source keeps from editing).
    [[nodiscard]] UISwipeActionsConfigurationPtr configurationFor(const IndexPath& path) const;
    // A sideways drag starts on the row at the point: true when it belongs to the swipe.
    bool beginDrag(QPointF contentPoint);
    void drag(double dx, bool finished);
    // Opens the row's buttons whole, as a swipe that is let go does (the keyboard's menu key);
    // false when it has none.
    bool open(const IndexPath& path);
    // Runs the row's button as a tap on it does, whether the row is open or not.
    bool perform(const IndexPath& path, int index);
    void close(bool animated);
    // The row's widget went away (reuse, reload).
    void forget(const IndexPath& path);

private:
    // Puts the row's buttons under it, closed; false when the row has none or no widget.
    bool prepare(const IndexPath& path);
    void slideTo(double target, bool animated);
    void perform(int index);

    UITableView* m_table;
    // Context of the watch on the focus, which closes the open row once the focus has moved on
    // out of it (Tab past its buttons); goes with this controller.
    QObject m_focusWatch;
    std::optional<IndexPath> m_row;
    QPointer<SwipeActionsView> m_view;
    UISwipeActionsConfigurationPtr m_configuration;
    double m_startOffset = 0;
    FrameTicker m_ticker;
};
