/*
 * Slides cells between two rectangles over a fixed time. start() places each cell at its first
 * rectangle and the ticker blends it towards the second. When time is up, or on an early finish(),
 * leaving cells go to the pool or are deleted and the table is laid out again. Until then moves()
 * tells which cells are listed in the animation.
 */
#include "TableRowAnimator.h"

#include "UITableView.h"
#include "UITableViewCell.h"

#include <algorithm>

namespace {

constexpr double kRowAnimationDuration = 0.3;

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

QRectF mixRect(const QRectF& a, const QRectF& b, double t) {
    return {mix(a.x(), b.x(), t), mix(a.y(), b.y(), t), mix(a.width(), b.width(), t),
            mix(a.height(), b.height(), t)};
}

} // namespace

TableRowAnimator::TableRowAnimator(UITableView* table) : m_table(table), m_ticker(table) {}

TableRowAnimator::~TableRowAnimator() {
    m_ticker.stop();
}

QRectF TableRowAnimator::edgeRect(const QRectF& rect, UITableViewRowAnimation animation) const {
    switch (animation) {
    case UITableViewRowAnimation::Right:
        // One table width aside, so the row slides in or out sideways; the vertical cases fold it
        // to zero height instead.
        return rect.translated(m_table->width(), 0);
    case UITableViewRowAnimation::Left:
        return rect.translated(-m_table->width(), 0);
    case UITableViewRowAnimation::Bottom:
        return {rect.left(), rect.bottom(), rect.width(), 0};
    case UITableViewRowAnimation::Middle:
        return {rect.left(), rect.center().y(), rect.width(), 0};
    default: // fade, top, automatic: fold into the row's top edge
        return {rect.left(), rect.top(), rect.width(), 0};
    }
}

void TableRowAnimator::start(std::vector<Move> moves) {
    // Replaces the earlier list without releasing its leaving cells, so a running animation needs
    // finish() first.
    m_moves = std::move(moves);
    if (m_moves.empty()) {
        return;
    }
    for (Move& a : m_moves) {
        // The QPointer turns null if a cell is destroyed during the animation.
        if (a.cell) {
            a.cell->setGeometry(m_table->pixelRect(a.from));
            if (a.leaving) {
                // Leaving rows go to the back, so rows that move over them cover them.
                a.cell->lower();
            }
        }
    }
    m_ticker.start([this](double elapsed) {
        const double t = easing::easeInOut(elapsed / kRowAnimationDuration);
        for (Move& a : m_moves) {
            if (a.cell) {
                a.cell->setGeometry(m_table->pixelRect(mixRect(a.from, a.to, t)));
            }
        }
        if (elapsed >= kRowAnimationDuration) {
            finish();
            return false;
        }
        return true;
    });
}

void TableRowAnimator::finish() {
    if (m_moves.empty()) {
        return;
    }
    m_ticker.stop();
    // Emptied before the cells are released and the table is laid out: moves() then claims no
    // cell, and a nested finish() returns at once.
    auto moves = std::move(m_moves);
    m_moves.clear();
    for (Move& a : moves) {
        if (a.leaving && a.cell) {
            // A reused cell must not come back still swiped open.
            a.cell->setSwipeOffset(0);
            if (a.cell->reuseIdentifier().isEmpty()) {
                // Hidden right away, because deleteLater() waits for the event loop.
                a.cell->hide();
                a.cell->deleteLater();
            } else {
                m_table->m_cellPool.put(a.cell->reuseIdentifier(), a.cell);
            }
        }
    }
    m_table->layoutSubviews();
}

bool TableRowAnimator::moves(const UITableViewCell* cell) const {
    return std::any_of(m_moves.begin(), m_moves.end(), [cell](const Move& a) { return a.cell == cell; });
}

int TableRowAnimator::leavingCount() const {
    return int(std::count_if(m_moves.begin(), m_moves.end(), [](const Move& a) { return a.leaving; }));
}
