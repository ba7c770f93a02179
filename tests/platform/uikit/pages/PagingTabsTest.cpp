/*
 * Checks how a title bar and a container of pages stay in step, and how a paging view shares one
 * vertical drag between a header and a list. The bar is tied to its container with
 * setListContainer, after which a drag on the pages moves the bar's colours and indicator, and a
 * tap on a title moves the pages. Pages makes its scrolling pages on request and records the
 * order, which is how the tests see that a page is made late. Each made page gets a forwarder that
 * passes its scrolls to the callback registered on it. Time is virtual, so the clock must be
 * advanced after a release before the end state is read.
 */
#include "../lists/ListTestSupport.h"
#include "CategoryTitleView.h"
#include "PagingListContainerView.h"
#include "PagingView.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

using list_tests::click;
using list_tests::drag;

namespace {

// The two colours are far apart in red (0x1C to 0xFF) and in blue (0x19 to 0x4B) but differ by
// just 2 in green. The blend is therefore measured on red and blue, where an error would show.
const QColor kNormal(0x1C, 0x19, 0x19);
const QColor kSelected(0xFF, 0x17, 0x4B);

// A page whose content is a tall scroll view, so it can scroll by itself.
class ScrollingPage : public PagingListContent {
public:
    // Made without a parent. Its content is 2000 high, far more than the space a page gets here,
    // so it has room to scroll.
    explicit ScrollingPage(int index) : m_scroll(new UIScrollView) {
        auto* label = new QLabel(QStringLiteral("第 %1 页").arg(index), m_scroll->contentView());
        label->move(20, 20);
        m_scroll->setContentSize(QSizeF(300, 2000));
    }
    // The QPointer turns null if the view was already deleted, for instance with a parent it was
    // placed in. Deleting null does nothing, so the view is not deleted twice.
    ~ScrollingPage() override { delete m_scroll.data(); }
    QWidget* listView() override { return m_scroll; }
    UIScrollView* listScrollView() override { return m_scroll; }
    void listViewDidScrollCallback(ScrollCallback callback) override { m_callback = std::move(callback); }
    void notifyScroll() {
        // The callback is empty until one is registered, and the view may scroll before that.
        if (m_callback) {
            m_callback(m_scroll);
        }
    }

private:
    QPointer<UIScrollView> m_scroll;
    ScrollCallback m_callback;
};

// Tells the paging view of every scroll of a page, as a list's scroll delegate would.
class PageScrollForwarder : public UIScrollViewDelegate {
public:
    // Holds the page without owning it, so the page must be alive whenever its view reports a
    // scroll.
    explicit PageScrollForwarder(ScrollingPage* page) : m_page(page) {}
    void scrollViewDidScroll(UIScrollView*) override { m_page->notifyScroll(); }

private:
    ScrollingPage* m_page;
};

class Pages : public PagingListContainerViewDelegate {
public:
    explicit Pages(int count) : m_count(count) {}
    // The forwarders are freed here. The pages are handed to the caller and not kept, so this
    // class does not delete them.
    ~Pages() override { qDeleteAll(forwarders); }
    int numberOfListsInListContainerView(PagingListContainerView*) override { return m_count; }
    PagingListContent* listContainerViewInitListForIndex(PagingListContainerView*, int index) override {
        // Records each request in order. A repeated or too early request would show up as an extra
        // number in the list.
        made.append(index);
        auto* page = new ScrollingPage(index);
        forwarders.append(new PageScrollForwarder(page));
        // The forwarder is attached before the page is returned, so no scroll made after the
        // hand-over is missed.
        page->listScrollView()->setDelegate(forwarders.last());
        return page;
    }
    QList<int> made;
    QList<PageScrollForwarder*> forwarders;

private:
    int m_count;
};

CategoryTitleView* makeTitleBar(QWidget* parent, const QStringList& titles) {
    auto* bar = new CategoryTitleView(parent);
    bar->setTitles(titles);
    // Zero spacing, a fixed width of 75 and no averaging make the geometry easy to compute: cell i
    // runs from 75 * i to 75 * (i + 1), with its centre at 37.5 + 75 * i. The tap position and the
    // indicator check depend on this.
    bar->setCellSpacing(0);
    bar->setCellWidth(75);
    bar->setAverageCellSpacingEnabled(false);
    bar->setTitleColor(kNormal);
    bar->setTitleSelectedColor(kSelected);
    bar->setTitleColorGradientEnabled(true);
    bar->setIndicators({CategoryIndicatorLine{kSelected, 20, 2, -1, 5}});
    return bar;
}

class PagingTabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 500);
        bar = makeTitleBar(&window, {QStringLiteral("全部"), QStringLiteral("已到账"),
                                     QStringLiteral("未到账"), QStringLiteral("已失效")});
        // Four titles of 75 fill the 300 exactly. The bar's 51 and the container's 449 add up to
        // the window's 500.
        bar->setGeometry(0, 0, 300, 51);
        container = new PagingListContainerView(&pages, &window);
        container->setGeometry(0, 51, 300, 449);
        bar->setListContainer(container);
        // The flag tells a tap on a title (true) from a page change by dragging (false).
        bar->setDidSelectHandler([this](int index, bool byTap) { selections.append({index, byTap}); });
        window.show();
        // Bar and container are loaded after they are tied together and the window is shown.
        // Loading adds nothing to selections, as the drag test expects a single entry after its
        // one page change.
        bar->reloadData();
        container->reloadData();
    }

    VirtualTimeScope time;
    QWidget window;
    Pages pages{4};
    CategoryTitleView* bar = nullptr;
    PagingListContainerView* container = nullptr;
    QList<std::pair<int, bool>> selections;
};

TEST_F(PagingTabsTest, DraggingThePagesBlendsTheTitleColoursAndSwitchesThePageOnRelease) {
    EXPECT_EQ(pages.made, QList<int>({0})) << "only the shown page is made";
    EXPECT_EQ(bar->titleColorAt(0), kSelected);
    EXPECT_EQ(bar->titleColorAt(1), kNormal);

    // The last argument leaves the finger down and hands it back, so the half-turned state can be
    // examined before the release.
    auto finger = drag(&window, {250, 300}, {100, 300}, 10, 0.05, false);
    ASSERT_TRUE(finger.has_value());
    const double fraction = container->scrollView()->contentOffset().x() / 300.0;
    // The finger moves 150 of 300, about half a page, but the exact offset is read from the view
    // and not assumed. The wide bounds only make sure that both colours are truly mixed.
    ASSERT_GT(fraction, 0.2);
    ASSERT_LT(fraction, 0.8);
    const QColor first = bar->titleColorAt(0);
    const QColor second = bar->titleColorAt(1);
    // Title 0 fades from selected to normal while title 1 goes the other way by the same fraction.
    // At 0.5 the red of title 0 is halfway between 255 and 28, about 141.
    EXPECT_NEAR(first.redF(), kSelected.redF() + (kNormal.redF() - kSelected.redF()) * fraction, 0.01);
    EXPECT_NEAR(second.blueF(), kNormal.blueF() + (kSelected.blueF() - kNormal.blueF()) * fraction, 0.01);
    EXPECT_EQ(bar->titleColorAt(2), kNormal);
    const double indicatorCenter = bar->indicatorFrame().center().x();
    // The centre runs from 37.5 under title 0 to 112.5 under title 1. At a fraction of 0.5 it is
    // at 75.
    EXPECT_NEAR(indicatorCenter, 37.5 + 75 * fraction, 0.5) << "the indicator moves with the pages";
    EXPECT_EQ(pages.made, QList<int>({0, 1})) << "the next page is made once part of it shows";
    testing_support::saveScreenshot(&window, QStringLiteral("kit-pages-tabs-dragging"));

    finger->lift({100, 300});
    Clock::advance(1.0);
    EXPECT_EQ(container->currentIndex(), 1);
    EXPECT_EQ(bar->selectedIndex(), 1);
    EXPECT_EQ(bar->titleColorAt(1), kSelected);
    EXPECT_EQ(bar->titleColorAt(0), kNormal);
    // One entry for the whole gesture, marked as not tapped: the colours blended during the drag,
    // but no selection was reported until the page changed.
    EXPECT_EQ(selections, (QList<std::pair<int, bool>>{{1, false}}));
    EXPECT_EQ(pages.made, QList<int>({0, 1}));
}

TEST_F(PagingTabsTest, ATapOnATitleOrItsAccessiblePressMovesThePages) {
    // x is 180, inside the third cell, which runs from 150 to 225. y is 25, about the middle of
    // the bar.
    click(&window, {75 * 2 + 30, 25});
    Clock::advance(1.0);
    EXPECT_EQ(container->currentIndex(), 2);
    EXPECT_EQ(bar->selectedIndex(), 2);
    ASSERT_FALSE(selections.isEmpty());
    // Just the first report is compared, so one that might follow while the pages move does not
    // decide the test.
    EXPECT_EQ(selections.first(), std::make_pair(2, true));
    EXPECT_NE(container->listAtIndex(2), nullptr);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::PageTabList);
    QAccessibleInterface* last = nullptr;
    QStringList names;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        // Children with another role are passed over. After the loop, last is the tab of the
        // fourth title, index 3.
        if (child && child->role() == QAccessible::PageTab) {
            names << child->text(QAccessible::Name);
            last = child;
        }
    }
    EXPECT_EQ(names, QStringList({"全部", "已到账", "未到账", "已失效"}));
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->state().selected);
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Clock::advance(1.0);
    EXPECT_EQ(container->currentIndex(), 3);
    // The state is asked for again after the press, since the value read before it was only a
    // snapshot.
    EXPECT_TRUE(last->state().selected);
}

TEST_F(PagingTabsTest, ReloadWithFewerPagesKeepsAValidSelectionAndMakesPagesAnew) {
    // Index 3 is chosen because it will not exist in the two-title bar below.
    bar->selectItemAtIndex(3);
    Clock::advance(1.0);
    Pages fewer(2);
    auto* other = new PagingListContainerView(&fewer, &window);
    other->setGeometry(0, 51, 300, 449);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    other->show();
    bar->setListContainer(other);
    bar->setTitles({QStringLiteral("甲"), QStringLiteral("乙")});
    bar->reloadData();
    other->reloadData();
    // The old selection 3 is outside 0 to 1, so the bar falls back to the last title it has.
    EXPECT_EQ(bar->selectedIndex(), 1);
    EXPECT_EQ(bar->titleColorAt(1), kSelected);
    EXPECT_EQ(fewer.made, QList<int>({0}));
}

// The home page's shape: a header, a bar pinned under the top once the header has gone, and
// pages that scroll vertically under it.
class HomeLayout : public PagingViewDelegate {
public:
    // The header and the bar get the window as their first parent; the layout just hands them out
    // and does not delete them.
    explicit HomeLayout(QWidget* parent) {
        header = new QLabel(QStringLiteral("头部"), parent);
        header->setAlignment(Qt::AlignCenter);
        bar = makeTitleBar(parent, {QStringLiteral("全部"), QStringLiteral("数码"), QStringLiteral("美妆")});
    }
    QWidget* tableHeaderViewInPagingView(PagingView*) override { return header; }
    // The header's 200 is the distance the main table scrolls before the bar, 40 high, is pinned.
    // The numbers in the drag test follow from it.
    int tableHeaderViewHeightInPagingView(PagingView*) override { return 200; }
    int heightForPinSectionHeaderInPagingView(PagingView*) override { return 40; }
    QWidget* viewForPinSectionHeaderInPagingView(PagingView*) override { return bar; }
    int numberOfListsInPagingView(PagingView*) override { return 3; }
    PagingListContent* pagingViewInitListAtIndex(PagingView* view, int index) override {
        // Uses the same page factory as the tab tests, so the pages here also report their scrolls
        // through a forwarder. Without those reports the paging view would not learn that a list
        // has moved.
        return pages.listContainerViewInitListForIndex(view->listContainerView(), index);
    }
    void pagingViewMainTableViewDidScroll(UIScrollView* scrollView) override {
        mainOffsets.append(scrollView->contentOffset().y());
    }

    QLabel* header;
    CategoryTitleView* bar;
    Pages pages{3};
    QList<double> mainOffsets;
};

TEST(PagingViewTest, OneDragMovesTheHeaderAwayPinsTheBarThenScrollsTheListAndBackDown) {
    VirtualTimeScope time;
    QWidget window;
    window.resize(300, 600);
    HomeLayout layout(&window);
    // Declared after the layout and the window, so it is destroyed before both: its delegate stays
    // valid throughout, and it leaves the window before the window deletes its children.
    PagingView paging(&layout, &window);
    paging.setGeometry(window.rect());
    layout.bar->setListContainer(paging.listContainerView());
    window.show();
    paging.reloadData();
    layout.bar->reloadData();
    UIScrollView* main = paging.mainTableView();
    // The cast holds because Pages makes nothing but ScrollingPage. The page exists by now because
    // reloadData has run.
    auto* page = static_cast<ScrollingPage*>(paging.listContainerView()->listAtIndex(0));
    ASSERT_NE(page, nullptr);
    UIScrollView* list = page->listScrollView();

    // Drags that come to rest before the finger lifts, so nothing is flung.
    const auto dragAndHold = [&window](QPoint from, QPoint to) {
        auto finger = drag(&window, from, to, 15, 0.05, false);
        // The pause and the move to the same point bring the finger's speed to zero before it
        // lifts. The two seconds after the lift let any bounce end.
        Clock::advance(0.3);
        finger->moveTo(to);
        finger->lift(to);
        Clock::advance(2.0);
    };
    // Of the 300, the first 200 scroll the header away and the remaining 100 go to the list.
    dragAndHold({150, 500}, {150, 200}); // 300 up
    EXPECT_DOUBLE_EQ(main->contentOffset().y(), paging.pinOffset()) << "the header scrolled away first";
    EXPECT_NEAR(list->contentOffset().y(), 100, 1.0) << "the rest of the movement scrolled the list";
    // Mapped to the window, since a position inside the parent would not tell where the bar
    // appears on screen.
    EXPECT_EQ(layout.bar->mapTo(&window, QPoint(0, 0)).y(), 0) << "the bar is pinned at the top";
    EXPECT_FALSE(layout.mainOffsets.isEmpty());
    testing_support::saveScreenshot(&window, QStringLiteral("kit-pages-paging-pinned"));

    // The list takes the first 100 to return to its top. The remaining 50 bring the main table
    // from 200 back to about 150.
    dragAndHold({150, 200}, {150, 350}); // 150 down
    EXPECT_NEAR(list->contentOffset().y(), 0, 1.0) << "the list went back to its top first";
    // The list's pull at its top stretches a little before the main table takes over.
    EXPECT_NEAR(main->contentOffset().y(), 150, 8.0) << "then the header came back";
    // Both sides subtract the same offset, so this compares the bar's y in its parent with 200,
    // the height of the header above it.
    EXPECT_EQ(layout.bar->y() - int(main->contentOffset().y()), 200 - int(main->contentOffset().y()))
        << "the bar sits under the header again, not pinned";

    // A sideways drag inside a page still pages.
    drag(&window, {250, 400}, {50, 400}, 10, 0.03);
    Clock::advance(1.0);
    EXPECT_EQ(paging.listContainerView()->currentIndex(), 1);
    EXPECT_EQ(layout.bar->selectedIndex(), 1);
}

} // namespace
