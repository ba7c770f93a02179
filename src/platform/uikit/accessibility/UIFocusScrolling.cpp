/*
 * Moves scroll views vertically so that keyboard focus can reach and show what lies outside the
 * visible part. One method brings a given target into view. The others find the scroll view to
 * move next, step it or take it to an end, and list those the focus enters on its way to a widget.
 * Nothing is kept between calls: each works from the current offsets and the chain of parent
 * widgets, and passes over scroll views whose scrolling is disabled.
 */
#include "UIFocusScrolling.h"

#include "UIFocusOrder.h"
#include "UIKeyboardNavigation.h"
#include "UIScrollView.h"
#include "UITableView.h"

#include <QAccessible>
#include <QWidget>

#include <algorithm>

void UIFocusScrolling::scrollIntoView(const Target& target, QAccessibleInterface* element) {
    QWidget* widget = target.widget;
    const QRect local = UIFocusOrder::localRect(target, element);
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<UIScrollView*>(up);
        if (!scroll || !scroll->isScrollEnabled()) {
            continue;
        }
        // The box stays in the widget's own coordinates and is mapped anew for each scroll view,
        // since nested ones each have their own content and offset.
        const QRect inContent(widget->mapTo(scroll->contentView(), local.topLeft()), local.size());
        const UIEdgeInsets insets = scroll->contentInset();
        const QPointF offset = scroll->contentOffset();
        const double top = offset.y() + insets.top;
        const double bottom = offset.y() + scroll->height() - insets.bottom;
        double y = offset.y();
        // QRect's bottom() is the last row inside, hence the + 1. With offset 0, no insets and a
        // height of 600, a box from 580 that is 44 high ends at 624, so y becomes 24.
        if (inContent.bottom() + 1 > bottom) {
            y += inContent.bottom() + 1 - bottom;
        }
        // Tested against the top edge as it would be after the move above, so a box taller than
        // the view shows its beginning rather than its end.
        if (inContent.top() < top + (y - offset.y())) {
            y = inContent.top() - insets.top;
        }
        if (y != offset.y()) {
            const double lowest = scroll->minimumContentOffset().y();
            const double highest = scroll->maximumContentOffset().y();
            scroll->setContentOffsetFollowingFocus(QPointF(offset.x(), std::clamp(y, lowest, highest)));
        }
    }
}

UIScrollView* UIFocusScrolling::enclosingList(QWidget* widget, bool forward) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<UIScrollView*>(up);
        // Tab leaves a list whose rows are one stop from the row it entered by.
        if (!scroll || !scroll->isScrollEnabled() || UIKeyboardNavigation::rowsAreOneStop(scroll)) {
            continue;
        }
        const double y = scroll->contentOffset().y();
        // A scroll view already at its end in this direction is passed over, so the innermost one
        // with room left is found.
        if (forward ? y < scroll->maximumContentOffset().y() : y > scroll->minimumContentOffset().y()) {
            return scroll;
        }
    }
    return nullptr;
}

bool UIFocusScrolling::scrollListOn(UIScrollView* list, QAccessibleInterface* element, bool forward) {
    // At least a quarter of the view: a page's rest may lie far below a small last control.
    const double height = std::max(element ? std::max(1, element->rect().height()) : 44, list->height() / 4);
    const QPointF offset = list->contentOffset();
    const double y = std::clamp(offset.y() + (forward ? height : -height), list->minimumContentOffset().y(),
                                list->maximumContentOffset().y());
    // False tells the caller that the list was already at its end and nothing moved.
    if (y == offset.y()) {
        return false;
    }
    list->setContentOffsetFollowingFocus(QPointF(offset.x(), y));
    return true;
}

bool UIFocusScrolling::scrollToItsEnd(UIScrollView* list, bool toEnd) {
    const QPointF offset = list->contentOffset();
    double y = toEnd ? list->maximumContentOffset().y() : list->minimumContentOffset().y();
    // A table may have a blank end below what it lists last (a tall footer): only as far as shows
    // that, its last row or, where the last sections are folded to their headers, its last header.
    if (auto* table = qobject_cast<UITableView*>(list); table && toEnd) {
        for (int section = table->numberOfSections() - 1; section >= 0; --section) {
            const int rows = table->numberOfRowsInSection(section);
            const QRectF header = table->rectForHeaderInSection(section);
            if (rows == 0 && header.height() <= 0) {
                continue;
            }
            const QRectF last =
                rows > 0 ? table->rectForRowAtIndexPath(IndexPath::forRow(rows - 1, section)) : header;
            // A last row ending at 900, with a bottom inset of 20 and a height of 600, gives 320
            // even if the maximum is 700. Content shorter than the view stays at the minimum
            // offset.
            y = std::clamp(last.bottom() + table->contentInset().bottom - table->height(),
                           table->minimumContentOffset().y(), y);
            break;
        }
    }
    if (y == offset.y()) {
        return false;
    }
    list->setContentOffsetFollowingFocus(QPointF(offset.x(), y));
    return true;
}

QList<UIScrollView*> UIFocusScrolling::scrollersEntered(QWidget* widget, const QWidget* from, bool wraps) {
    QList<UIScrollView*> entered;
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<UIScrollView*>(up);
        if (scroll && scroll->isScrollEnabled() && !UIKeyboardNavigation::rowsAreOneStop(scroll) &&
            (wraps || !from || !scroll->isAncestorOf(from))) {
            // Prepending while walking upwards puts the outermost first. One that already holds
            // the starting widget is not entered, unless the focus wraps round.
            entered.prepend(scroll);
        }
    }
    return entered;
}
