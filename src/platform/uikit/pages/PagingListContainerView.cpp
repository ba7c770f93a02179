/*
 * Pages lists sideways in a scroll view and asks the delegate for a list when its index is first
 * needed. Scrolling makes the lists that come into sight and reports the offset. When movement
 * ends, settle works out the page from the offset, moveCurrent sends the appear and disappear
 * calls, and didSelectIndex is emitted. reloadData has to run before selectIndex has any effect,
 * because m_count is 0 until then.
 */
#include "PagingListContainerView.h"

#include "UIScrollView.h"
#include "UIViewController.h"

#include <cmath>

PagingListContainerView::PagingListContainerView(PagingListContainerViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate) {}

PagingListContainerView::~PagingListContainerView() {
    // The scroll view is a child widget, deleted by the QWidget destructor after this class's own
    // part is gone. Without the delegate cleared it could still call back into that part.
    if (m_scroll) {
        m_scroll->setDelegate(nullptr);
    }
    releaseLists();
}

void PagingListContainerView::makeScrollView() {
    // Every entry point that needs the scroll view calls this first, so the delegate is asked on
    // first use and the same view is kept afterwards.
    if (m_scroll) {
        return;
    }
    m_scroll = m_delegate->listContainerViewMakeScrollView(this);
    if (!m_scroll) {
        m_scroll = new UIScrollView;
    }
    m_scroll->setParent(this);
    m_scroll->setPagingEnabled(true);
    m_scroll->setShowsHorizontalScrollIndicator(false);
    m_scroll->setShowsVerticalScrollIndicator(false);
    m_scroll->setDelegate(this);
    m_scroll->setGeometry(rect());
    // setParent hides a widget, so it has to be shown again.
    m_scroll->show();
}

void PagingListContainerView::setBackgroundColor(const QColor& color) {
    makeScrollView();
    m_scroll->setBackgroundColor(color);
}

void PagingListContainerView::setScrollEnabled(bool enabled) {
    makeScrollView();
    m_scroll->setScrollEnabled(enabled);
}

PagingListContent* PagingListContainerView::listAtIndex(int index) const {
    const auto entry = m_lists.constFind(index);
    // An entry whose object was deleted elsewhere keeps its key but reads as null here, so callers
    // never get the dangling pointer.
    return entry != m_lists.cend() && entry->alive() ? entry->list : nullptr;
}

QMap<int, PagingListContent*> PagingListContainerView::validLists() const {
    QMap<int, PagingListContent*> lists;
    for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it) {
        if (it->alive()) {
            lists.insert(it.key(), it->list);
        }
    }
    return lists;
}

void PagingListContainerView::releaseLists() {
    for (const Entry& entry : std::as_const(m_lists)) {
        if (!entry.alive()) {
            continue;
        }
        PagingListContent* list = entry.list;
        // Taken before the list goes, as a deleted list can't be asked for its view. The QPointer
        // turns null if the list's destructor deletes the view too, which prevents a second
        // deletion below.
        const QPointer<QWidget> view = list->listView();
        // Tested before the plain QObject case: a controller is a QObject as well and would
        // otherwise never be taken out of its parent controller.
        if (auto* controller = dynamic_cast<UIViewController*>(list)) {
            controller->removeFromParentViewController();
            controller->deleteLater();
        } else if (auto* object = dynamic_cast<QObject*>(list)) {
            object->deleteLater();
        } else {
            delete list;
        }
        if (view) {
            view->hide();
            view->deleteLater();
        }
    }
    m_lists.clear();
}

void PagingListContainerView::reloadData() {
    makeScrollView();
    releaseLists();
    m_count = std::max(0, m_delegate->numberOfListsInListContainerView(this));
    // A reload keeps the current page within the new count: page 5 of a set that now has 3 becomes
    // page 2. A current index of 0 takes the default index instead, clamped in the same way.
    m_current = m_count > 0 ? std::clamp(m_current, 0, m_count - 1) : 0;
    if (m_count > 0 && m_current == 0) {
        m_current = std::clamp(m_defaultIndex, 0, m_count - 1);
    }
    // Sets the scroll view's geometry, from whose width the offset on the next line is computed.
    layoutLists();
    m_scroll->setContentOffset(QPointF(m_current * m_scroll->width(), 0));
    if (m_count > 0) {
        ensureList(m_current);
        if (PagingListContent* list = listAtIndex(m_current)) {
            // Sent from here because moveCurrent returns early for a page that is already current
            // and made.
            list->listWillAppear();
            list->listDidAppear();
        }
    }
}

void PagingListContainerView::ensureList(int index) {
    // Makes repeated calls cheap, which scrollViewDidScroll relies on at every step. A null answer
    // from the delegate is not stored, so that index is asked for again next time.
    if (index < 0 || index >= m_count || m_lists.contains(index)) {
        return;
    }
    PagingListContent* list = m_delegate->listContainerViewInitListForIndex(this, index);
    if (!list) {
        return;
    }
    if (auto* controller = dynamic_cast<UIViewController*>(list); controller && m_parentController) {
        m_parentController->addChildViewController(controller);
    }
    auto* object = dynamic_cast<QObject*>(list);
    // For a list that is no QObject the guarded pointer is null from the start; the flag lets
    // alive() tell that from a deleted object.
    m_lists.insert(index, Entry{list, object, object != nullptr});
    QWidget* view = list->listView();
    view->setParent(m_scroll->contentView());
    view->setGeometry(index * m_scroll->width(), 0, m_scroll->width(), m_scroll->height());
    view->show();
}

void PagingListContainerView::layoutLists() {
    if (!m_scroll) {
        return;
    }
    m_scroll->setGeometry(rect());
    m_scroll->setContentSize(QSizeF(double(m_count) * width(), height()));
    for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it) {
        if (it->alive()) {
            it->list->listView()->setGeometry(it.key() * width(), 0, width(), height());
        }
    }
}

void PagingListContainerView::resizeEvent(QResizeEvent*) {
    layoutLists();
    if (m_scroll) {
        // Page positions depend on the width, so the old offset would land between pages: page 2
        // is at 750 for a width of 375 but at 800 for 400.
        m_scroll->setContentOffset(QPointF(m_current * width(), 0));
    }
}

void PagingListContainerView::selectIndex(int index, bool animated) {
    makeScrollView();
    if (index < 0 || index >= m_count) {
        return;
    }
    ensureList(index);
    const QPointF target(index * m_scroll->width(), 0);
    // An animated move settles later, in scrollViewDidEndScrollingAnimation. If the target is
    // already the offset there is nothing to animate, so settle runs at once and didSelectIndex is
    // still emitted.
    if (animated && target != m_scroll->contentOffset()) {
        m_scroll->setContentOffset(target, true);
    } else {
        m_scroll->setContentOffset(target);
        settle();
    }
}

void PagingListContainerView::scrollViewDidScroll(UIScrollView* scrollView) {
    // At least 1, so a view not yet laid out doesn't divide by zero.
    const double width = std::max(1, scrollView->width());
    const double x = scrollView->contentOffset().x();
    // A page is made as soon as any of it shows.
    const int left = int(std::floor(x / width));
    ensureList(left);
    // At x = 400 and width 375, left is 1 and 25 points of page 2 show, so both are made. A
    // remainder up to 0.5 counts as rounding. Pulled back to x = -20, left is -1, which ensureList
    // ignores, and page 0 is made through left + 1.
    if (x - left * width > 0.5) {
        ensureList(left + 1);
    }
    emit contentOffsetChanged(x, width);
}

void PagingListContainerView::scrollViewDidEndDecelerating(UIScrollView*) {
    settle();
}

void PagingListContainerView::scrollViewDidEndDragging(UIScrollView*, bool willDecelerate) {
    // If the view still decelerates, the resting page isn't known yet and
    // scrollViewDidEndDecelerating settles instead.
    if (!willDecelerate) {
        settle();
    }
}

void PagingListContainerView::scrollViewDidEndScrollingAnimation(UIScrollView*) {
    settle();
}

void PagingListContainerView::settle() {
    if (m_count == 0) {
        return;
    }
    const double width = std::max(1, m_scroll->width());
    // Takes the nearest page: 560 / 375 is about 1.49 and gives page 1. The clamp covers offsets
    // pulled past either end.
    const int index = std::clamp(int(std::lround(m_scroll->contentOffset().x() / width)), 0, m_count - 1);
    moveCurrent(index);
    emit didSelectIndex(index);
}

void PagingListContainerView::moveCurrent(int index) {
    // A current page that was never made goes on, so that it is created and told that it appears.
    if (index == m_current && m_lists.contains(index)) {
        return;
    }
    PagingListContent* old = listAtIndex(m_current);
    ensureList(index);
    PagingListContent* next = listAtIndex(index);
    if (old && old != next) {
        old->listWillDisappear();
    }
    if (next && old != next) {
        next->listWillAppear();
    }
    // Changed between the two pairs of calls: currentIndex() gives the old page during the "will"
    // calls and the new one during the "did" calls.
    m_current = index;
    if (old && old != next) {
        old->listDidDisappear();
    }
    if (next && old != next) {
        next->listDidAppear();
    }
}
