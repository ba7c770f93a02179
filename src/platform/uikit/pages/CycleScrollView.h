#pragma once

#include "PaintedAccessible.h"
#include "UIImageView.h"
#include "UIScrollViewDelegate.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class CycleScrollView;
class PageControl;
class UIScrollView;

// Optional callbacks of the carousel.
class CycleScrollViewDelegate {
public:
    virtual ~CycleScrollViewDelegate() = default;
    virtual void cycleScrollViewDidSelectItemAtIndex(CycleScrollView* view, int index) {
        Q_UNUSED(view);
        Q_UNUSED(index);
    }
    virtual void cycleScrollViewDidScrollToIndex(CycleScrollView* view, int index) {
        Q_UNUSED(view);
        Q_UNUSED(index);
    }
    // A page view of the owner's own kind instead of the plain image page; null keeps images.
    virtual QWidget* customPageViewForCycleScrollView(CycleScrollView* view) {
        Q_UNUSED(view);
        return nullptr;
    }
    // Fills a custom page view for the item it shows now.
    virtual void setupCustomPageView(QWidget* pageView, int index, CycleScrollView* view) {
        Q_UNUSED(pageView);
        Q_UNUSED(index);
        Q_UNUSED(view);
    }
};

// A horizontal carousel: one page per image address (or per item of a custom page view), a page
// control, automatic scrolling every autoScrollTimeInterval seconds on the foundation clock, and
// wrap-around from the last page to the first and back. A tap reports the page's index.
class CycleScrollView : public QWidget, public PaintedAccessibleSource, private UIScrollViewDelegate {
    Q_OBJECT
public:
    explicit CycleScrollView(QWidget* parent = nullptr);
    ~CycleScrollView() override;

    void setDelegate(CycleScrollViewDelegate* delegate);
    // Image pages from these addresses (through the shared image cache); the number of
    // addresses is the number of pages, also with custom page views.
    void setImageURLStringsGroup(const QStringList& addresses);
    [[nodiscard]] const QStringList& imageURLStringsGroup() const { return m_addresses; }
    // Local pictures as pages.
    void setLocalImages(const QList<QImage>& images);
    [[nodiscard]] int numberOfPages() const { return m_pageCount; }

    void setPlaceholderImage(const QImage& image);
    void setBannerImageViewContentMode(UIViewContentMode mode);
    void setBackgroundColor(const QColor& color);

    void setAutoScroll(bool on);
    [[nodiscard]] bool autoScroll() const { return m_autoScroll; }
    void setAutoScrollTimeInterval(double seconds);
    [[nodiscard]] double autoScrollTimeInterval() const { return m_interval; }
    void setInfiniteLoop(bool on);
    [[nodiscard]] bool infiniteLoop() const { return m_infiniteLoop; }

    void setShowPageControl(bool show);
    void setPageDotColor(const QColor& color);
    void setCurrentPageDotColor(const QColor& color);
    void setPageControlDotSize(QSize size);
    void setPageControlBottomOffset(double offset);
    [[nodiscard]] PageControl* pageControl() const { return m_pageControl; }

    [[nodiscard]] int currentIndex() const;
    // Scrolls to the page (animated) the way the automatic scrolling does.
    void scrollToIndex(int index, bool animated = true);
    // The views of the pages as laid out, the wrap-around copies included.
    [[nodiscard]] QList<QWidget*> pageViews() const { return m_pageViews; }
    [[nodiscard]] UIScrollView* scrollView() const;

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    [[nodiscard]] QString accessibleText() const override;
    // The page that shows: what its card says, and where it is among the pages.
    [[nodiscard]] QString accessibleValue() const override;
    // The page that shows, where the carousel has a name of its own: a button's value reaches no
    // screen reader.
    [[nodiscard]] QString accessibleDescription() const override;
    [[nodiscard]] bool hasAccessiblePress() const override { return m_pageCount > 0; }
    void accessiblePress() override { pageTapped(); }
    // One element, the page that shows; the arrows turn the pages. A view its owner lays over
    // it (a rolling notice) is an element of its own.
    [[nodiscard]] bool exposesChildView(const QWidget* child) const override;
    [[nodiscard]] bool isAccessibleAdjustable() const override { return m_pageCount > 1; }
    void accessibleAdjust(bool forward) override;

    static constexpr double kDefaultInterval = 2.0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class PagesScrollView;

    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    void rebuildPages();
    void layoutPages();
    void fillPage(QWidget* page, int index);
    [[nodiscard]] bool loops() const { return m_infiniteLoop && m_pageCount > 1; }
    // Slot: the position on the strip; index: the page it shows.
    [[nodiscard]] int slotCount() const { return loops() ? m_pageCount + 2 : m_pageCount; }
    [[nodiscard]] int indexOfSlot(int slot) const;
    [[nodiscard]] int slotOfIndex(int index) const { return loops() ? index + 1 : index; }
    [[nodiscard]] int currentSlot() const;
    void settle();
    void pageTapped();
    [[nodiscard]] bool holdsFocus() const;
    // Turns the page after the interval, unless the carousel holds the focus.
    void scheduleAutoScroll();
    void stopAutoScroll();
    void autoScrollStep();
    void placePageControl();

    CycleScrollViewDelegate* m_delegate = nullptr;
    PagesScrollView* m_scroll;
    PageControl* m_pageControl;
    QList<QWidget*> m_pageViews;
    QStringList m_addresses;
    QList<QImage> m_images;
    QImage m_placeholder;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    int m_pageCount = 0;
    int m_lastReported = -1;
    double m_interval = kDefaultInterval;
    double m_pageControlBottomOffset = 0;
    quint64 m_autoTask = 0;
    bool m_autoScroll = true;
    bool m_infiniteLoop = true;
    bool m_showPageControl = true;
    bool m_customPages = false;      // the delegate makes the pages
    bool m_customPagesKnown = false; // asked of this delegate, with a page to show
};
