#pragma once

#include "UIScrollViewDelegate.h"
#include "UIViewController.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class PagingListContainerView;
class UIScrollView;

// One page of a paging container. A page whose content scrolls vertically gives its scroll
// view and calls the callback on every scroll of it (the paging view keeps its main table and
// the page in step through it).
class PagingListContent {
public:
    using ScrollCallback = std::function<void(UIScrollView* scrollView)>;
    virtual ~PagingListContent() = default;
    [[nodiscard]] virtual QWidget* listView() = 0;
    [[nodiscard]] virtual UIScrollView* listScrollView() { return nullptr; }
    virtual void listViewDidScrollCallback(ScrollCallback callback) { Q_UNUSED(callback); }
    virtual void listWillAppear() {}
    virtual void listDidAppear() {}
    virtual void listWillDisappear() {}
    virtual void listDidDisappear() {}
};

class PagingListContainerViewDelegate {
public:
    virtual ~PagingListContainerViewDelegate() = default;
    virtual int numberOfListsInListContainerView(PagingListContainerView* view) = 0;
    // A new page for the index; the container owns it from then on (a QObject is deleted later,
    // anything else deleted), and a UIViewController page becomes a child of the container's
    // parent controller when one is set.
    virtual PagingListContent* listContainerViewInitListForIndex(PagingListContainerView* view,
                                                                 int index) = 0;
    // The horizontal scroll view to page with (a subclass with its own gesture rules); null: plain.
    virtual UIScrollView* listContainerViewMakeScrollView(PagingListContainerView* view) {
        Q_UNUSED(view);
        return nullptr;
    }
};

// Pages side by side in a horizontally paging scroll view, each created only when it first comes
// into view (or is selected), then kept. The title bar drives it (a tap selects a page) and
// follows it (every offset change is reported, so titles blend while pages are dragged).
class PagingListContainerView : public QWidget, private UIScrollViewDelegate {
    Q_OBJECT
public:
    explicit PagingListContainerView(PagingListContainerViewDelegate* delegate, QWidget* parent = nullptr);
    ~PagingListContainerView() override;

    void setParentViewController(UIViewController* controller) { m_parentController = controller; }
    [[nodiscard]] UIScrollView* scrollView() const { return m_scroll; }
    void setBackgroundColor(const QColor& color);
    // Pages whose horizontal scrolling may be switched off (the paging view does while its main
    // table moves).
    void setScrollEnabled(bool enabled);

    void reloadData();
    [[nodiscard]] int numberOfLists() const { return m_count; }
    [[nodiscard]] int currentIndex() const { return m_current; }
    // The page made for the index, or null while it has not been needed yet.
    [[nodiscard]] PagingListContent* listAtIndex(int index) const;
    [[nodiscard]] QMap<int, PagingListContent*> validLists() const;
    // Moves to the page, animated or at once; the page is created first when needed.
    void selectIndex(int index, bool animated);
    void setDefaultSelectedIndex(int index) { m_defaultIndex = index; }

signals:
    // The horizontal offset changed (dragging, deceleration or animation).
    void contentOffsetChanged(double offsetX, double pageWidth);
    // A drag or a selection came to rest on this page.
    void didSelectIndex(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) override;

    void makeScrollView();
    void ensureList(int index);
    void releaseLists();
    void layoutLists();
    void settle();
    void moveCurrent(int index);

    PagingListContainerViewDelegate* m_delegate;
    QPointer<UIViewController> m_parentController;
    UIScrollView* m_scroll = nullptr;
    struct Entry {
        PagingListContent* list = nullptr;
        // Set for a page that is a QObject: its parent controller may delete it first.
        QPointer<QObject> object;
        bool isObject = false;
        [[nodiscard]] bool alive() const { return !isObject || object; }
    };
    QMap<int, Entry> m_lists;
    int m_count = 0;
    int m_current = 0;
    int m_defaultIndex = 0;
};
