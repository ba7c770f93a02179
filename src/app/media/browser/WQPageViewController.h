#pragma once

#include "UIScrollViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>

class UIScrollView;
class WQPageViewController;

class WQPageViewControllerDataSource {
public:
    virtual ~WQPageViewControllerDataSource() = default;
    // Null past either end.
    virtual UIViewController* viewControllerBefore(WQPageViewController* pager, UIViewController* page) = 0;
    virtual UIViewController* viewControllerAfter(WQPageViewController* pager, UIViewController* page) = 0;
};

class WQPageViewControllerDelegate {
public:
    virtual ~WQPageViewControllerDelegate() = default;
    virtual void willTransitionToViewController(WQPageViewController* pager, UIViewController* pending) {
        (void)pager, (void)pending;
    }
    // completed: the pending page is now the one shown.
    virtual void didFinishAnimating(WQPageViewController* pager, bool finished, UIViewController* previous,
                                    bool completed) {
        (void)pager, (void)finished, (void)previous, (void)completed;
    }
};

// A horizontally paged set of pages asked of a data source one neighbour at a time, with a gap
// between pages: the shown page and its two neighbours live in a paging scroll view, and the
// neighbours move along as a swipe settles. The shown page gets the appearance calls.
class WQPageViewController : public UIViewController, private UIScrollViewDelegate {
    Q_OBJECT
public:
    explicit WQPageViewController(double interPageSpacing, QObject* parent = nullptr);
    ~WQPageViewController() override;

    void setDataSource(WQPageViewControllerDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(WQPageViewControllerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] UIViewController* currentViewController() const { return m_current; }
    // Shows the page at once (the neighbours are asked again), then calls the completion.
    void setViewController(UIViewController* page, const std::function<void(bool finished)>& completion = {});
    [[nodiscard]] UIScrollView* scrollView() const { return m_scrollView; }
    // Turns to the neighbour as a swipe would, with the scroll animation.
    void scrollToNeighbour(bool forward);

    [[nodiscard]] QList<UIViewController*> childViewControllersForAppearance() const override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) override;

    void refreshNeighbours();
    void layoutPages();
    void settle();
    void adopt(UIViewController* page);
    void release(UIViewController* page);
    [[nodiscard]] double stride() const;
    [[nodiscard]] int currentSlot() const { return m_before ? 1 : 0; }

    double m_spacing;
    WQPageViewControllerDataSource* m_dataSource = nullptr;
    WQPageViewControllerDelegate* m_delegate = nullptr;
    UIScrollView* m_scrollView = nullptr;
    QPointer<UIViewController> m_before;
    QPointer<UIViewController> m_current;
    QPointer<UIViewController> m_after;
    QPointer<UIViewController> m_pending;
    bool m_laying = false;
};
