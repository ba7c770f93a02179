/*
 * Shares one vertical movement between a main table and the lists inside it. layoutMain stacks the
 * header, the pinned bar and the list container in the table's content. A list's scrolling arrives
 * in listDidScroll, which may hand the movement to the table; the table's own arrives in
 * scrollViewDidScroll, which may send lists back to their top. Each can set off the other, and
 * m_syncing breaks that loop.
 */
#include "PagingView.h"

#include "UIAccessibility.h"
#include "UIScrollView.h"

class PagingView::MainScrollView : public UIScrollView {
public:
    MainScrollView(PagingView* owner) : UIScrollView(owner), m_owner(owner) {}

protected:
    // The bar lies in the scrolled content, so it has to be placed again as the table moves to
    // look fixed.
    void layoutSubviews() override { m_owner->placePinnedHeader(); }

private:
    PagingView* m_owner;
};

// m_main is declared before m_container and so is built first; the container needs its content
// view as parent.
PagingView::PagingView(PagingViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate), m_main(new MainScrollView(this)),
      m_container(new PagingListContainerView(this, m_main->contentView())) {
    m_main->setShowsHorizontalScrollIndicator(false);
    m_main->setShowsVerticalScrollIndicator(false);
    m_main->setAlwaysBounceVertical(true);
    m_main->setDelegate(this);
    // The lists are made before the head above them and the pinned bar over them.
    UIAccessibility::setChildrenInReadingOrder(m_main->contentView());
}

PagingView::~PagingView() {
    m_main->setDelegate(nullptr);
}

UIScrollView* PagingView::mainTableView() const {
    return m_main;
}

void PagingView::setPinSectionHeaderVerticalOffset(int offset) {
    m_pinVerticalOffset = offset;
    layoutMain();
}

double PagingView::pinOffset() const {
    // With a header of 200 and a vertical offset of 44 the bar pins at 156.
    return m_headerHeight - m_pinVerticalOffset;
}

void PagingView::reloadData() {
    QWidget* header = m_delegate->tableHeaderViewInPagingView(this);
    // A replaced view is only hidden, not deleted, and remains a child of the content view.
    if (m_header && m_header != header) {
        m_header->hide();
    }
    m_header = header;
    m_headerHeight = std::max(0, m_delegate->tableHeaderViewHeightInPagingView(this));
    QWidget* pinned = m_delegate->viewForPinSectionHeaderInPagingView(this);
    if (m_pinned && m_pinned != pinned) {
        m_pinned->hide();
    }
    m_pinned = pinned;
    m_pinnedHeight = std::max(0, m_delegate->heightForPinSectionHeaderInPagingView(this));
    for (QWidget* view : {m_header.data(), m_pinned.data()}) {
        if (view) {
            view->setParent(m_main->contentView());
            view->show();
        }
    }
    // Comes before the container's reload, which sizes its pages from the geometry set here.
    layoutMain();
    m_container->reloadData();
}

void PagingView::resizeEvent(QResizeEvent*) {
    layoutMain();
}

void PagingView::layoutMain() {
    m_main->setGeometry(rect());
    // The list fills what the pinned bar leaves free. For a height of 600, a bar of 50, a header
    // of 200 and an offset of 44 it is 506 high and the content 756, so the table can travel 156,
    // exactly pinOffset().
    const int listHeight = std::max(0, height() - m_pinnedHeight - m_pinVerticalOffset);
    if (m_header) {
        m_header->setGeometry(0, 0, width(), m_headerHeight);
    }
    m_container->setGeometry(0, m_headerHeight + m_pinnedHeight, width(), listHeight);
    m_main->setContentSize(QSizeF(width(), m_headerHeight + m_pinnedHeight + listHeight));
    placePinnedHeader();
}

void PagingView::placePinnedHeader() {
    if (!m_pinned) {
        return;
    }
    const double y = m_main->contentOffset().y() + m_pinVerticalOffset;
    // With that header and offset, a table offset of 100 gives y = 144 and the bar keeps its
    // natural place at 200. Beyond 156 y is larger, and the bar stays 44 below the visible top.
    const int top = int(std::max<double>(m_headerHeight, y));
    m_pinned->setGeometry(0, top, width(), m_pinnedHeight);
    m_pinned->raise();
}

int PagingView::numberOfListsInListContainerView(PagingListContainerView*) {
    return m_delegate->numberOfListsInPagingView(this);
}

PagingListContent* PagingView::listContainerViewInitListForIndex(PagingListContainerView*, int index) {
    PagingListContent* list = m_delegate->pagingViewInitListAtIndex(this, index);
    if (list) {
        // Set before the container gets the list, so scrolling is reported here from the start.
        list->listViewDidScrollCallback([this](UIScrollView* scrollView) { listDidScroll(scrollView); });
    }
    return list;
}

UIScrollView* PagingView::listContainerViewMakeScrollView(PagingListContainerView*) {
    return m_delegate->pagingViewMakeListContainerScrollView(this);
}

void PagingView::listDidScroll(UIScrollView* list) {
    if (m_syncing) {
        return;
    }
    m_syncing = true;
    const double mainY = m_main->contentOffset().y();
    // Measured from the list's own top, since its minimum offset need not be 0. Negative means
    // pulled down past the top.
    const double listY = list->contentOffset().y() - list->minimumContentOffset().y();
    if (listY > 0 && mainY < pinOffset()) {
        // Moving up before the bar is pinned: the main table takes the movement.
        const double move = std::min(listY, pinOffset() - mainY);
        m_main->setContentOffset(QPointF(0, mainY + move));
        list->shiftContentOffset(QPointF(0, -move));
    } else if (listY < 0 && mainY > m_main->minimumContentOffset().y()) {
        // Moving down with the list at its top: the main table comes back down first.
        const double move = std::max(listY, m_main->minimumContentOffset().y() - mainY);
        m_main->setContentOffset(QPointF(0, mainY + move));
        list->shiftContentOffset(QPointF(0, -move));
    }
    m_syncing = false;
}

void PagingView::scrollViewDidScroll(UIScrollView* scrollView) {
    // Skips only the resetting of lists when listDidScroll moved the table; the bar and the
    // delegate are still updated below.
    if (!m_syncing) {
        m_syncing = true;
        // While the header shows, every list stays at its top.
        if (m_main->contentOffset().y() < pinOffset()) {
            // Covers the pages out of sight too, so turning to one while the header shows finds it
            // at its top. A list pulled above its top is left alone.
            for (PagingListContent* list : m_container->validLists()) {
                if (UIScrollView* listScroll = list->listScrollView();
                    listScroll && listScroll->contentOffset().y() > listScroll->minimumContentOffset().y()) {
                    listScroll->setContentOffset(listScroll->minimumContentOffset());
                }
            }
        }
        m_syncing = false;
    }
    placePinnedHeader();
    m_delegate->pagingViewMainTableViewDidScroll(scrollView);
}
