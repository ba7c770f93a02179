#pragma once

#include "PagingListContainerView.h"
#include "UIScrollViewDelegate.h"

#include <QPointer>
#include <QWidget>

class PagingView;
class UIScrollView;

class PagingViewDelegate {
public:
    virtual ~PagingViewDelegate() = default;
    virtual QWidget* tableHeaderViewInPagingView(PagingView* view) = 0;
    virtual int tableHeaderViewHeightInPagingView(PagingView* view) = 0;
    virtual int heightForPinSectionHeaderInPagingView(PagingView* view) = 0;
    virtual QWidget* viewForPinSectionHeaderInPagingView(PagingView* view) = 0;
    virtual int numberOfListsInPagingView(PagingView* view) = 0;
    virtual PagingListContent* pagingViewInitListAtIndex(PagingView* view, int index) = 0;
    virtual void pagingViewMainTableViewDidScroll(UIScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual UIScrollView* pagingViewMakeListContainerScrollView(PagingView* view) {
        Q_UNUSED(view);
        return nullptr;
    }
};

// A vertically scrolling main table with a header, a section header that pins to the top once the
// header has scrolled away, and under it a paging container of lists that scroll vertically
// themselves. One vertical drag moves whichever needs it: the main table until the section
// header is pinned, then the list; back down, the list to its top, then the main table.
class PagingView : public QWidget, private PagingListContainerViewDelegate, private UIScrollViewDelegate {
    Q_OBJECT
public:
    explicit PagingView(PagingViewDelegate* delegate, QWidget* parent = nullptr);
    ~PagingView() override;

    [[nodiscard]] UIScrollView* mainTableView() const;
    [[nodiscard]] PagingListContainerView* listContainerView() const { return m_container; }
    // Asks the delegate again for the header, its height, the pinned view and the lists.
    void reloadData();
    // The offset of the main table at which the section header pins.
    [[nodiscard]] double pinOffset() const;
    // Distance from the top at which the section header stays once pinned.
    void setPinSectionHeaderVerticalOffset(int offset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class MainScrollView;

    int numberOfListsInListContainerView(PagingListContainerView* view) override;
    PagingListContent* listContainerViewInitListForIndex(PagingListContainerView* view, int index) override;
    UIScrollView* listContainerViewMakeScrollView(PagingListContainerView* view) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    void layoutMain();
    void placePinnedHeader();
    void listDidScroll(UIScrollView* list);

    PagingViewDelegate* m_delegate;
    MainScrollView* m_main;
    PagingListContainerView* m_container;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_pinned;
    int m_headerHeight = 0;
    int m_pinnedHeight = 0;
    int m_pinVerticalOffset = 0;
    bool m_syncing = false;
};
