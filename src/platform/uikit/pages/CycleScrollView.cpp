/*
 * Runs a carousel on a strip of page widgets inside a paging scroll view. With wrap-around the
 * strip starts with a copy of the last page and ends with a copy of the first; a slot is a place
 * on the strip, an index the page shown there. A new source, delegate or loop setting goes through
 * rebuildPages(), which fills the strip and returns to the first page. When a movement ends,
 * settle() exchanges a copy for its real page and reports the index. Automatic turning keeps at
 * most one timed task pending.
 */
#include "CycleScrollView.h"

#include "Clock.h"
#include "PageControl.h"
#include "UIAccessibility.h"
#include "UIScrollView.h"

#include <QUrl>

#include <cmath>
#include <utility>

// The strip of pages; a press that does not become a drag is a tap on the page.
class CycleScrollView::PagesScrollView : public UIScrollView {
public:
    PagesScrollView(CycleScrollView* owner) : UIScrollView(owner), m_owner(owner) {}

protected:
    void handleTap(QPointF) override { m_owner->pageTapped(); }

private:
    CycleScrollView* m_owner;
};

CycleScrollView::CycleScrollView(QWidget* parent)
    : QWidget(parent), m_scroll(new PagesScrollView(this)), m_pageControl(new PageControl(this)) {
    installPaintedAccessibleFactory();
    m_scroll->setPagingEnabled(true);
    m_scroll->setShowsHorizontalScrollIndicator(false);
    m_scroll->setShowsVerticalScrollIndicator(false);
    m_scroll->setAlwaysBounceVertical(false);
    m_scroll->setDelegate(this);
    m_pageControl->setPageRequestHandler([this](int page) { scrollToIndex(page, true); });
}

CycleScrollView::~CycleScrollView() {
    stopAutoScroll();
    // The scroll view is a child and is deleted by the QWidget base after this body has run, so it
    // must not keep a pointer back to this object.
    m_scroll->setDelegate(nullptr);
}

UIScrollView* CycleScrollView::scrollView() const {
    return m_scroll;
}

void CycleScrollView::setDelegate(CycleScrollViewDelegate* delegate) {
    // Pages another delegate made are not this one's to fill.
    qDeleteAll(std::exchange(m_pageViews, {}));
    m_delegate = delegate;
    // Both flags are reset so that rebuildPages() asks the new delegate whether it makes its own
    // pages.
    m_customPages = false;
    m_customPagesKnown = false;
    rebuildPages();
}

void CycleScrollView::setImageURLStringsGroup(const QStringList& addresses) {
    m_addresses = addresses;
    // Only one source is kept, because fillPage() looks at the images first and would show them
    // instead of the addresses.
    m_images.clear();
    m_pageCount = int(addresses.size());
    rebuildPages();
}

void CycleScrollView::setLocalImages(const QList<QImage>& images) {
    m_images = images;
    m_addresses.clear();
    m_pageCount = int(images.size());
    rebuildPages();
}

void CycleScrollView::setPlaceholderImage(const QImage& image) {
    m_placeholder = image;
    rebuildPages();
}

void CycleScrollView::setBannerImageViewContentMode(UIViewContentMode mode) {
    m_contentMode = mode;
    // Existing pages are changed in place, since a rebuild would jump back to the first page.
    for (QWidget* page : m_pageViews) {
        if (auto* image = qobject_cast<UIImageView*>(page)) {
            image->setContentMode(mode);
        }
    }
}

void CycleScrollView::setBackgroundColor(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    setAutoFillBackground(color.alpha() > 0);
}

void CycleScrollView::setAutoScroll(bool on) {
    m_autoScroll = on;
    scheduleAutoScroll();
}

void CycleScrollView::setAutoScrollTimeInterval(double seconds) {
    // The lower limit keeps an interval of 0 from turning pages without a pause.
    m_interval = std::max(0.1, seconds);
    scheduleAutoScroll();
}

void CycleScrollView::setInfiniteLoop(bool on) {
    m_infiniteLoop = on;
    rebuildPages();
}

void CycleScrollView::setShowPageControl(bool show) {
    m_showPageControl = show;
    m_pageControl->setVisible(show);
}

void CycleScrollView::setPageDotColor(const QColor& color) {
    m_pageControl->setPageIndicatorColor(color);
}

void CycleScrollView::setCurrentPageDotColor(const QColor& color) {
    m_pageControl->setCurrentPageIndicatorColor(color);
}

void CycleScrollView::setPageControlDotSize(QSize size) {
    m_pageControl->setDotSize(size);
    placePageControl();
}

void CycleScrollView::setPageControlBottomOffset(double offset) {
    m_pageControlBottomOffset = offset;
    placePageControl();
}

// Three looping pages use slots 0 to 4, which show pages 2, 0, 1, 2, 0. Slot 0 is why the count is
// added before the second remainder: (0 - 1) % 3 is -1 in C++, and -1 + 3 gives 2.
int CycleScrollView::indexOfSlot(int slot) const {
    if (m_pageCount == 0) {
        return 0;
    }
    if (!loops()) {
        return std::clamp(slot, 0, m_pageCount - 1);
    }
    return ((slot - 1) % m_pageCount + m_pageCount) % m_pageCount;
}

// Rounds to the nearest slot: offset 500 at width 320 is 1.56, so slot 2. A width of at least 1
// avoids dividing by zero before the first layout, and the clamp covers offsets beyond the ends as
// well as an empty strip, which gives 0.
int CycleScrollView::currentSlot() const {
    const double width = std::max(1, m_scroll->width());
    return std::clamp(int(std::lround(m_scroll->contentOffset().x() / width)), 0,
                      std::max(0, slotCount() - 1));
}

int CycleScrollView::currentIndex() const {
    return indexOfSlot(currentSlot());
}

void CycleScrollView::rebuildPages() {
    // Custom pages are filled again rather than made again (one can be a whole widget tree);
    // image pages are cheap and start clean.
    QList<QWidget*> spare = std::exchange(m_pageViews, {});
    if (!m_customPages) {
        qDeleteAll(spare);
        spare.clear();
    }
    const int slotTotal = slotCount();
    if (!m_customPagesKnown && slotTotal > 0) {
        // Whether the delegate makes its own pages shows in its first one, which a slot keeps.
        QWidget* first = m_delegate ? m_delegate->customPageViewForCycleScrollView(this) : nullptr;
        m_customPages = first != nullptr;
        m_customPagesKnown = true;
        if (first) {
            spare.append(first);
        }
    }
    for (int slot = 0; slot < slotTotal; ++slot) {
        // Views kept from the last strip are used up first, then the delegate is asked for more,
        // and an image page is the last resort.
        QWidget* page = spare.isEmpty() ? nullptr : spare.takeFirst();
        if (!page && m_customPages) {
            page = m_delegate->customPageViewForCycleScrollView(this);
        }
        if (!page) {
            auto* image = new UIImageView;
            image->setContentMode(m_contentMode);
            page = image;
        }
        // The strip takes ownership and this class deletes the pages itself, so the delegate has
        // to return a new widget on each call.
        page->setParent(m_scroll->contentView());
        // This covers the page's child widgets too, so presses reach the scroll view, which needs
        // them for dragging and for pageTapped().
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        fillPage(page, indexOfSlot(slot));
        page->show();
        m_pageViews.append(page);
    }
    // Views are left over when the new strip is shorter, for example 4 slots after 5.
    qDeleteAll(spare);
    m_pageControl->setNumberOfPages(m_pageCount);
    // Forgets the last report, so settle() announces the first page of the new content even if
    // index 0 was also the last one reported.
    m_lastReported = -1;
    // Has to come before the offset is set, which counts in widths of the scroll view that this
    // call gives it.
    layoutPages();
    m_scroll->setContentOffset(QPointF(slotOfIndex(0) * m_scroll->width(), 0));
    settle();
    scheduleAutoScroll();
}

void CycleScrollView::fillPage(QWidget* page, int index) {
    // m_customPages is true only after the current delegate has returned a page, so a delegate
    // exists here.
    if (m_customPages) {
        m_delegate->setupCustomPageView(page, index, this);
        return;
    }
    auto* image = qobject_cast<UIImageView*>(page);
    if (!image) {
        return;
    }
    if (index < m_images.size()) {
        image->setImage(m_images.at(index));
    } else if (index < m_addresses.size()) {
        const QString address = m_addresses.at(index);
        // An empty address shows the placeholder directly and starts no load.
        if (address.isEmpty()) {
            image->setImage(m_placeholder);
        } else {
            image->setImageWithURL(QUrl(address), m_placeholder);
        }
    }
}

void CycleScrollView::layoutPages() {
    const int width = this->width();
    const int height = this->height();
    m_scroll->setGeometry(rect());
    for (int slot = 0; slot < m_pageViews.size(); ++slot) {
        m_pageViews.at(slot)->setGeometry(slot * width, 0, width, height);
    }
    m_scroll->setContentSize(QSizeF(double(slotCount()) * width, height));
    placePageControl();
}

void CycleScrollView::placePageControl() {
    const QSize hint = m_pageControl->sizeHint();
    // Measured up from the bottom edge: height 180, dots 20 high and an offset of 5 give a top of
    // 180 - 20 - 10 - 5 = 145.
    m_pageControl->setGeometry(0, height() - hint.height() - 10 - int(m_pageControlBottomOffset), width(),
                               hint.height());
    m_pageControl->raise();
}

void CycleScrollView::resizeEvent(QResizeEvent*) {
    // Must be read before layoutPages() changes the scroll view's width: slot 2 at width 320 is
    // offset 640, which at a new width of 640 would read as slot 1.
    const int slot = currentSlot();
    layoutPages();
    m_scroll->setContentOffset(QPointF(slot * width(), 0));
}

void CycleScrollView::showEvent(QShowEvent*) {
    scheduleAutoScroll();
}

// A page that turns by itself under the keyboard's focus would move what is being read.
void CycleScrollView::focusInEvent(QFocusEvent*) {
    stopAutoScroll();
}

void CycleScrollView::focusOutEvent(QFocusEvent*) {
    scheduleAutoScroll();
}

bool CycleScrollView::holdsFocus() const {
    // Also while its window is in the background: the focus comes back to it with the window.
    const QWidget* top = window();
    return hasFocus() || (top && top->focusWidget() == this);
}

void CycleScrollView::hideEvent(QHideEvent*) {
    stopAutoScroll();
}

void CycleScrollView::scrollToIndex(int index, bool animated) {
    if (m_pageCount == 0) {
        return;
    }
    int slot = slotOfIndex(std::clamp(index, 0, m_pageCount - 1));
    m_scroll->setContentOffset(QPointF(slot * m_scroll->width(), 0), animated);
    // An animated move is settled by the callback at its end; a direct one has to be settled here.
    if (!animated) {
        settle();
    }
}

void CycleScrollView::settle() {
    // A wrap-around copy at either end stands in for the real page: jump there unseen.
    if (loops()) {
        const int slot = currentSlot();
        // With three pages slot 4 shows page 0, whose real place is slot 1. The index is the same
        // before and after, so the jump is not reported as a new page.
        if (slot == 0 || slot == slotCount() - 1) {
            m_scroll->setContentOffset(QPointF(slotOfIndex(indexOfSlot(slot)) * m_scroll->width(), 0));
        }
    }
    const int index = currentIndex();
    m_pageControl->setCurrentPage(index);
    if (index != m_lastReported && m_pageCount > 0) {
        // Stored before the event and the delegate call, so a scroll started from there to the
        // same page does not report it again.
        m_lastReported = index;
        // What says the page: the description of a named carousel, else its name.
        QAccessibleEvent changed(this, accessibleName().isEmpty() ? QAccessible::NameChanged
                                                                  : QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
        if (m_delegate) {
            m_delegate->cycleScrollViewDidScrollToIndex(this, index);
        }
    }
}

void CycleScrollView::pageTapped() {
    if (m_delegate && m_pageCount > 0) {
        m_delegate->cycleScrollViewDidSelectItemAtIndex(this, currentIndex());
    }
}

QString CycleScrollView::accessibleText() const {
    return accessibleName().isEmpty() ? accessibleValue() : accessibleName();
}

bool CycleScrollView::exposesChildView(const QWidget* child) const {
    return child != m_scroll && child != m_pageControl;
}

QString CycleScrollView::accessibleValue() const {
    const QString position =
        QStringLiteral("轮播第 %1 页，共 %2 页").arg(currentIndex() + 1).arg(m_pageCount);
    const int slot = currentSlot();
    QString shown;
    // Only custom pages are searched for text; an image page is described by its position alone.
    if (m_customPages && slot >= 0 && slot < m_pageViews.size()) {
        QWidget* page = m_pageViews.at(slot);
        shown = UIAccessibility::shownText(page); // the card's button too: it is no element here
        if (QAccessibleInterface* own =
                shown.isEmpty() ? QAccessible::queryAccessibleInterface(page) : nullptr) {
            shown = own->text(QAccessible::Name); // a card that is a label itself
        }
    }
    return shown.isEmpty() ? position : shown + QStringLiteral("，") + position;
}

QString CycleScrollView::accessibleDescription() const {
    // Without a name accessibleText() already gives the value, so repeating it here would have it
    // read twice.
    return accessibleName().isEmpty() ? QString() : accessibleValue();
}

void CycleScrollView::accessibleAdjust(bool forward) {
    if (m_pageCount < 2) {
        return;
    }
    const int index = currentIndex() + (forward ? 1 : -1);
    if (loops()) {
        // Through the wrap-around copy, so the last page turns to the first as a swipe does.
        m_scroll->setContentOffset(QPointF((currentSlot() + (forward ? 1 : -1)) * m_scroll->width(), 0),
                                   false);
        // From slot 3 of three pages a step forward lands on slot 4, and settling moves it on to
        // slot 1, where the next step can start.
        settle();
    } else {
        // Without wrap-around the clamp makes a step past either end stay on that page.
        scrollToIndex(std::clamp(index, 0, m_pageCount - 1), false);
    }
}

// Cancels first and checks afterwards, so a second task cannot pile up and a state that forbids
// turning also ends the wait in progress. A hidden carousel is started again by showEvent(), one
// that held the focus by focusOutEvent().
void CycleScrollView::scheduleAutoScroll() {
    stopAutoScroll();
    if (!m_autoScroll || m_pageCount < 2 || !isVisible() || holdsFocus()) {
        return;
    }
    m_autoTask = Clock::schedule(
        m_interval, [this] { autoScrollStep(); }, this);
}

void CycleScrollView::stopAutoScroll() {
    if (m_autoTask) {
        Clock::cancel(m_autoTask);
        m_autoTask = 0;
    }
}

void CycleScrollView::autoScrollStep() {
    // This task has already fired, so its id is dropped and not cancelled; the call at the end
    // sets up the next turn.
    m_autoTask = 0;
    const int next = currentSlot() + 1;
    // With wrap-around the step after the last page goes to the copy of the first, so the strip
    // keeps moving forward.
    if (next < slotCount()) {
        m_scroll->setContentOffset(QPointF(next * m_scroll->width(), 0), true);
    } else {
        // Without wrap-around the last page goes back to the first.
        scrollToIndex(0, true);
    }
    scheduleAutoScroll();
}

void CycleScrollView::scrollViewDidScroll(UIScrollView*) {
    // The dots follow during the movement already, while the delegate hears of a page only from
    // settle().
    m_pageControl->setCurrentPage(currentIndex());
}

void CycleScrollView::scrollViewWillBeginDragging(UIScrollView*) {
    stopAutoScroll();
}

void CycleScrollView::scrollViewDidEndDragging(UIScrollView*, bool willDecelerate) {
    // While the strip still has to slow down, settling could jump in mid-movement;
    // scrollViewDidEndDecelerating() does it then. The waiting time starts anew from the release
    // in both cases.
    if (!willDecelerate) {
        settle();
    }
    scheduleAutoScroll();
}

void CycleScrollView::scrollViewDidEndDecelerating(UIScrollView*) {
    settle();
}

void CycleScrollView::scrollViewDidEndScrollingAnimation(UIScrollView*) {
    settle();
}
