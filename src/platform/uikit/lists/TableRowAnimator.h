#pragma once

#include "FrameTicker.h"

#include <QPointer>
#include <QRectF>

#include <vector>

class UITableView;
class UITableViewCell;
enum class UITableViewRowAnimation;

// The rows of a table sliding to their new places after an update, new rows coming in from an
// edge and rows that went folding or sliding away; a row that went goes back to the table's
// pool once it has gone.
class TableRowAnimator {
public:
    struct Move {
        QPointer<UITableViewCell> cell;
        QRectF from;
        QRectF to;
        bool leaving = false;
    };

    explicit TableRowAnimator(UITableView* table);
    ~TableRowAnimator();
    TableRowAnimator(const TableRowAnimator&) = delete;
    TableRowAnimator& operator=(const TableRowAnimator&) = delete;

    // Where a row comes in from, or goes out to, for the animation.
    [[nodiscard]] QRectF edgeRect(const QRectF& rect, UITableViewRowAnimation animation) const;
    // Keeps the moves without running them, so that a layout meanwhile leaves their rows alone.
    void hold(std::vector<Move> moves) { m_moves = std::move(moves); }
    void start(std::vector<Move> moves);
    // Puts every row at its end at once.
    void finish();
    [[nodiscard]] bool isRunning() const { return m_ticker.isRunning(); }
    [[nodiscard]] bool moves(const UITableViewCell* cell) const;
    [[nodiscard]] int leavingCount() const;

private:
    UITableView* m_table;
    std::vector<Move> m_moves;
    FrameTicker m_ticker;
};
