/*
 * Checks the collection view's layouts, cell reuse, selection, focus, paging and scrolling by
 * laying out real widgets and comparing frames and offsets with numbers worked out by hand. Items
 * acts as both data source and delegate: a test sets its counts and sizes, configures a layout,
 * then calls make(), which builds, shows and loads the view. Input comes from simulated clicks,
 * drags and wheel turns, and movement that takes time runs on a virtual clock that the test
 * advances itself. The last test nests a sideways collection view in a table and builds it without
 * make().
 */
#include "ListTestSupport.h"
#include "TestSupport.h"
#include "UICollectionView.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UICollectionViewFlowLayout.h"
#include "UICollectionViewLeftAlignedLayout.h"

#include <QLabel>

#include <map>
#include <ostream>

#include <gtest/gtest.h>

using namespace list_tests;

namespace {

class LabelCell : public UICollectionViewCell {
public:
    // The label is a child of the content view, so Qt deletes it together with the cell.
    explicit LabelCell(const QString& id) : UICollectionViewCell(id), label(new QLabel(contentView())) {
        setBackgroundColor(QColor(0xDD, 0xE6, 0xF3));
        label->setAlignment(Qt::AlignCenter);
    }
    void resizeEvent(QResizeEvent* e) override {
        // The base class handles the new size first; the label then copies the content view's
        // rectangle as it stands afterwards.
        UICollectionViewCell::resizeEvent(e);
        label->setGeometry(contentView()->rect());
    }
    QLabel* label;
};

class Items : public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    // One entry per section, holding that section's number of items; {4, 1, 8} makes three
    // sections.
    std::vector<int> counts{12};
    // Left empty by tests with uniform items. sizeForItemAtIndexPath then returns an invalid
    // QSizeF, and the layout's own item size applies.
    std::function<QSizeF(const IndexPath&)> size;
    // Counts the requests for cells, so a test can tell how many a reload caused.
    int cellAsks = 0;
    QStringList events;
    int numberOfSectionsInCollectionView(UICollectionView*) override { return int(counts.size()); }
    int numberOfItemsInSection(UICollectionView*, int s) override { return counts[size_t(s)]; }
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* view, const IndexPath& p) override {
        ++cellAsks;
        // The cast relies on make(), or the test itself, having registered LabelCell under
        // "Label". A dequeued cell may have shown another item before, so the text is set on each
        // request.
        auto* cell = static_cast<LabelCell*>(view->dequeueReusableCellWithReuseIdentifier("Label", p));
        cell->label->setText(QStringLiteral("%1-%2").arg(p.section).arg(p.item()));
        return cell;
    }
    UICollectionReusableView* viewForSupplementaryElementOfKind(UICollectionView* view, const QString& kind,
                                                                const IndexPath& p) override {
        // One identifier serves both kinds because make() registers "Header" for section headers
        // and for section footers.
        auto* v = view->dequeueReusableSupplementaryViewOfKind(kind, "Header", p);
        v->setBackgroundColor(Qt::darkGray);
        return v;
    }
    QSizeF sizeForItemAtIndexPath(UICollectionView*, const IndexPath& p) override {
        return size ? size(p) : QSizeF();
    }
    void didSelectItemAtIndexPath(UICollectionView*, const IndexPath& p) override {
        // Records the item number without the section, which is enough for the single-section
        // tests that read it.
        events << QStringLiteral("select %1").arg(p.item());
    }
};

class CollectionTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the view goes first, while the data source it points
    // to, its layout and the virtual clock still exist.
    VirtualTimeScope time;
    std::shared_ptr<UICollectionViewFlowLayout> flow = std::make_shared<UICollectionViewFlowLayout>();
    Items items;
    std::unique_ptr<UICollectionView> view;

    // Call it after the layout and the item counts are set, since it ends by showing and loading
    // the view. The fixture keeps its own reference to flow, so a test can still reach the layout
    // afterwards.
    void make(std::shared_ptr<UICollectionViewLayout> layout, QSize size = {375, 600}) {
        view = std::make_unique<UICollectionView>(std::move(layout));
        view->resize(size);
        view->registerClass<LabelCell>("Label");
        view->registerSupplementaryClass(UICollectionElementKindSectionHeader, "Header",
                                         [](const QString& id) { return new UICollectionReusableView(id); });
        view->registerSupplementaryClass(UICollectionElementKindSectionFooter, "Header",
                                         [](const QString& id) { return new UICollectionReusableView(id); });
        view->setDataSource(&items);
        view->setDelegate(&items);
        view->show();
        view->reloadData();
    }
};

struct GridCase {
    int screenWidth;
    int columns;
    double side;
};

// Printed by its width: CTest's name of the case holds what GoogleTest prints of the parameter.
void PrintTo(const GridCase& c, std::ostream* out) {
    *out << "width" << c.screenWidth;
}

class PickerGridTest : public CollectionTest, public ::testing::WithParamInterface<GridCase> {};

// The picker grid: no item spacing, 3 between lines, 2 at the sides, 3-high header and footer.
TEST_P(PickerGridTest, SquaresFillTheWidth) {
    const GridCase c = GetParam();
    // An odd width gives up 1 point and an even one 2 before the division. For 375 and 4 columns:
    // (375 - 13) / 4 = 90.5; for 414: (414 - 14) / 4 = 100; for 320 and 3 columns: (320 - 11) / 3
    // = 103.
    const int e = c.screenWidth % 2 ? 1 : 2;
    const double side = (c.screenWidth - (3.0 * c.columns + e)) / c.columns;
    EXPECT_DOUBLE_EQ(side, c.side);
    flow->setItemSize({side, side});
    flow->setMinimumInteritemSpacing(0);
    flow->setMinimumLineSpacing(3);
    flow->setSectionInset({0, 2, 0, 2});
    flow->setHeaderReferenceSize({0, 3});
    flow->setFooterReferenceSize({0, 3});
    // Three full rows and one lacking its last item: 15 items for 4 columns, 11 for 3.
    items.counts = {c.columns * 3 + c.columns - 1};
    make(flow, {c.screenWidth, 600});
    // The minimum spacing is 0, so the gap is whatever the insets and squares leave, shared
    // between the columns. At 375 that is (375 - 4 - 362) / 3 = 3; at 320 it is (320 - 4 - 309) /
    // 2 = 3.5.
    const double gap = (c.screenWidth - 4 - c.columns * side) / (c.columns - 1);
    // The last row, one short, starts at the left with the same spacing as the rows above.
    for (int i = 0; i < c.columns * 4 - 1; ++i) {
        const QRectF f = view->frameForItemAtIndexPath({0, i});
        EXPECT_DOUBLE_EQ(f.left(), 2 + (i % c.columns) * (side + gap)) << i;
        EXPECT_DOUBLE_EQ(f.top(), 3 + (i / c.columns) * (side + 3)) << i;
    }
    // Header, four rows, three line gaps and footer: at 375 wide, 3 + 362 + 9 + 3 = 377.
    EXPECT_DOUBLE_EQ(view->contentSize().height(), 3 + 4 * side + 3 * 3 + 3);
    EXPECT_NE(view->supplementaryViewForElementKind(UICollectionElementKindSectionHeader, {0, 0}), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Widths, PickerGridTest,
                         ::testing::Values(GridCase{375, 4, 90.5}, GridCase{414, 4, 100},
                                           GridCase{320, 3, 103}),
                         [](const auto& info) { return "width" + std::to_string(info.param.screenWidth); });

TEST_F(CollectionTest, LeftAlignedLinesPackItemsFromTheStart) {
    auto left = std::make_shared<UICollectionViewLeftAlignedLayout>();
    left->setMinimumInteritemSpacing(10);
    left->setMinimumLineSpacing(8);
    left->setSectionInset({5, 15, 5, 15});
    const double widths[] = {100, 60, 120, 200, 50, 300};
    items.counts = {6};
    items.size = [&](const IndexPath& p) { return QSizeF(widths[p.item()], 30); };
    make(left);
    // Line 1: 100 + 60 + 120 (+ 2 gaps) = 300 of 345; the 200 does not fit. Line 2: 200 + 50.
    struct Expect {
        double x;
        double y;
    };
    // Each x is the previous item's right edge plus 10: 15 + 100 + 10 = 125, then 125 + 60 + 10 =
    // 195. Each new line starts 30 + 8 lower, at 43 and 81. The 300 wraps because 225 + 50 + 10 +
    // 300 passes the right limit of 360.
    const Expect expected[] = {{15, 5}, {125, 5}, {195, 5}, {15, 43}, {225, 43}, {15, 81}};
    for (int i = 0; i < 6; ++i) {
        const QRectF f = view->frameForItemAtIndexPath({0, i});
        EXPECT_DOUBLE_EQ(f.left(), expected[i].x) << i;
        EXPECT_DOUBLE_EQ(f.top(), expected[i].y) << i;
    }
    testing_support::saveScreenshot(view.get(), "collection-left-aligned");
}

TEST_F(CollectionTest, FlowJustifiesFullLinesAndStartsTheLastLineWithTheirSpacing) {
    flow->setItemSize({100, 40});
    flow->setMinimumInteritemSpacing(10);
    flow->setSectionInset({0, 10, 0, 10});
    items.counts = {4, 1, 8};
    make(flow);
    // 355 available: three items per line with 27.5 between them; the fourth, on the section's
    // last line, at the leading edge.
    EXPECT_DOUBLE_EQ(view->frameForItemAtIndexPath({0, 1}).left(), 137.5);
    // The last item of a full line ends exactly at the right inset, 375 - 10.
    EXPECT_DOUBLE_EQ(view->frameForItemAtIndexPath({0, 2}).right(), 365);
    EXPECT_DOUBLE_EQ(view->frameForItemAtIndexPath({0, 3}).left(), 10);
    // A section of one line: a lone item is centred.
    EXPECT_DOUBLE_EQ(view->frameForItemAtIndexPath({1, 0}).left(), 10 + (355 - 100) / 2.0);
    // Two left over: in the first two places of the lines above, not at the two edges.
    for (int i = 6; i < 8; ++i) {
        // Items 6 and 7 sit below items 3 and 4, so the index less 3 names the place one line up.
        EXPECT_DOUBLE_EQ(view->frameForItemAtIndexPath({2, i}).left(),
                         view->frameForItemAtIndexPath({2, i - 3}).left())
            << i;
    }
}

TEST_F(CollectionTest, HorizontalFlowFillsColumnsAndScrollsSideways) {
    flow->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    flow->setItemSize({80, 80});
    flow->setMinimumLineSpacing(10);
    flow->setMinimumInteritemSpacing(10);
    items.counts = {30};
    make(flow, {375, 170});
    // Two items per column (80 + 10 + 80 = 170), 15 columns.
    EXPECT_EQ(view->frameForItemAtIndexPath({0, 1}).topLeft(), QPointF(0, 90));
    // Filling goes down before it goes across: item 1 lies under item 0, and item 2 opens the next
    // column at 80 + 10.
    EXPECT_EQ(view->frameForItemAtIndexPath({0, 2}).topLeft(), QPointF(90, 0));
    EXPECT_DOUBLE_EQ(view->contentSize().width(), 15 * 80 + 14 * 10);
    EXPECT_DOUBLE_EQ(view->contentSize().height(), 170);
    // 120 is one wheel notch in Qt's units, so this is five notches. They must move the view along
    // its scrolling axis and leave the other one at rest.
    wheel(view.get(), {100, 50}, -120 * 5);
    EXPECT_GT(view->contentOffset().x(), 0);
    EXPECT_DOUBLE_EQ(view->contentOffset().y(), 0);
}

TEST_F(CollectionTest, PagedHorizontalViewTurnsOnePagePerSwipe) {
    flow->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    flow->setItemSize({375, 600});
    flow->setMinimumLineSpacing(0);
    items.counts = {5};
    make(flow);
    view->setPagingEnabled(true);
    // The finger covers 100 of the 375 points in a page, less than a third, yet the view must come
    // to rest on the next page.
    drag(view.get(), {300, 300}, {200, 300}, 5, 0.01);
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(view->contentOffset().x(), 375);
    // Page 1 exactly fills the view, so pages 0 and 2, which merely touch its edges, must not
    // count as visible.
    EXPECT_EQ(view->indexPathsForVisibleItems(), QList<IndexPath>({{0, 1}}));
    EXPECT_EQ(static_cast<LabelCell*>(view->cellForItemAtIndexPath({0, 1}))->label->text(), "0-1");
}

TEST_F(CollectionTest, ScrollingReusesCellsAndTapsSelect) {
    flow->setItemSize({90, 90});
    flow->setMinimumLineSpacing(3);
    flow->setMinimumInteritemSpacing(0);
    items.counts = {2000};
    make(flow);
    int most = 0;
    // Walks the whole content in steps of 200, shorter than the view, and keeps the highest widget
    // count seen. Without reuse the count would climb towards the 2000 items.
    for (double y = 0; y < view->contentSize().height(); y += 200) {
        view->setContentOffset({0, y});
        most = std::max(most, view->elementWidgetCount());
    }
    EXPECT_LE(most, 4 * 10) << "ten lines of four at the most on 720 points";
    view->setContentOffset({0, 0});
    click(view.get(), {140, 140}); // second line, second column
    EXPECT_EQ(items.events, QStringList({"select 5"}));
    EXPECT_TRUE(view->cellForItemAtIndexPath({0, 5})->isSelected());
    const int asks = items.cellAsks;
    view->reloadItemsAtIndexPaths(view->indexPathsForVisibleItems());
    // A reload asks once for each visible item, neither skipping one nor asking twice.
    EXPECT_EQ(items.cellAsks, asks + view->indexPathsForVisibleItems().size());
    EXPECT_TRUE(view->cellForItemAtIndexPath({0, 5})->isSelected()) << "a reload keeps the selection";
}

// As in a table, the item with the focus keeps its own widget through a reload.
TEST_F(CollectionTest, AReloadLeavesTheFocusOnItsItem) {
    flow->setItemSize({90, 90});
    items.counts = {12};
    make(flow);
    // Qt reports hasFocus() for a widget only while its window is active, so the assertions below
    // depend on this.
    QApplication::setActiveWindow(view.get());
    // Both ways of reloading must hold. The second pass looks the cell up and focuses it again, so
    // it doesn't rest on the first.
    for (const bool wholeView : {true, false}) {
        auto* focused = static_cast<LabelCell*>(view->cellForItemAtIndexPath({0, 5}));
        ASSERT_NE(focused, nullptr);
        focused->setFocus();
        ASSERT_TRUE(focused->hasFocus());
        if (wholeView) {
            view->reloadData();
        } else {
            view->reloadItemsAtIndexPaths(view->indexPathsForVisibleItems());
        }
        EXPECT_EQ(view->cellForItemAtIndexPath({0, 5}), focused) << "whole view " << wholeView;
        EXPECT_TRUE(focused->hasFocus() && focused->isVisible()) << "whole view " << wholeView;
        EXPECT_EQ(focused->label->text(), "0-5");
    }
}

// Whatever has the focus, a reload gives every item the widget that showed it, so an element a
// screen reader holds, or a remembered focus, goes on meaning the same item.
TEST_F(CollectionTest, AReloadGivesEveryItemTheWidgetThatShowedIt) {
    flow->setItemSize({90, 90});
    items.counts = {12};
    make(flow);
    const QList<IndexPath> shown = view->indexPathsForVisibleItems();
    // Guards the comparison below, which would pass without checking anything if few or no cells
    // were shown.
    ASSERT_GE(shown.size(), 8);
    std::map<IndexPath, UICollectionViewCell*> before;
    for (const IndexPath& path : shown) {
        before[path] = view->cellForItemAtIndexPath(path);
    }
    // No cell was given the focus here, so the pairing of items and widgets can't come from
    // special care for a focused one.
    view->reloadData();
    for (const auto& [path, cell] : before) {
        EXPECT_EQ(view->cellForItemAtIndexPath(path), cell) << path.item();
    }
}

TEST_F(CollectionTest, ScrollToItemCentresIt) {
    flow->setItemSize({375, 100});
    flow->setMinimumLineSpacing(0);
    items.counts = {50};
    make(flow);
    view->scrollToItemAtIndexPath({0, 20}, UICollectionViewScrollPosition::CenteredVertically, false);
    // Item 20 spans 2000 to 2100, so its middle is 2050; half of the 600-point view is taken off,
    // giving 1750.
    EXPECT_DOUBLE_EQ(view->contentOffset().y(), 2050 - 300);
    EXPECT_NE(view->cellForItemAtIndexPath({0, 20}), nullptr);
    // Item 0 is far above the visible range, and an item without a widget yields null.
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 0}), nullptr);
}

} // namespace

namespace {

// A sideways strip of items at the top of a vertical list, as the shop screens have.
TEST_F(CollectionTest, AnUpwardDragOnASidewaysStripScrollsTheListAroundIt) {
    UITableView table;
    NumberedRows rows;
    rows.rows = {50};
    table.resize(375, 600);
    table.registerClass<NumberedCell>("Numbered");
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    flow->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    flow->setItemSize({100, 100});
    items.counts = {20};
    // Built by hand because the strip needs its own height and is handed to the table, which also
    // does the showing.
    view = std::make_unique<UICollectionView>(flow);
    view->registerClass<LabelCell>("Label");
    view->setDataSource(&items);
    view->setDelegate(&items);
    view->resize(375, 120);
    // release() ends the fixture's ownership, so view is null from here on and the strip is
    // reached through the table.
    table.setTableHeaderView(view.release());
    auto* strip = static_cast<UICollectionView*>(table.tableHeaderView());
    table.show();
    table.reloadData();
    // The last argument leaves the finger down until lift(). It rests for half a second first, so
    // the expected offset is simply the distance travelled: 100 - 40 = 60.
    auto up = drag(&table, {200, 100}, {200, 40}, 6, 0.05, false);
    Clock::advance(0.5);
    up->lift({200, 40});
    EXPECT_NEAR(table.contentOffset().y(), 60, 1) << "the list follows the finger";
    EXPECT_DOUBLE_EQ(strip->contentOffset().x(), 0);
    // The list has moved by 60, so the 120-high strip now covers 0 to 60 in the table's view, and
    // y = 40 still lands on it.
    auto sideways = drag(&table, {300, 40}, {100, 40}, 6, 0.05, false);
    Clock::advance(0.5);
    sideways->lift({100, 40});
    EXPECT_NEAR(strip->contentOffset().x(), 200, 1) << "a sideways drag stays with the strip";
    EXPECT_NEAR(table.contentOffset().y(), 60, 1);
    // Neither drag may end up as a tap that selects a row or an item.
    EXPECT_TRUE(rows.events.isEmpty());
    EXPECT_TRUE(items.events.isEmpty());
}

} // namespace
