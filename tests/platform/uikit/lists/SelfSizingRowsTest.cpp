/*
 * Drives a UITableView whose row heights come from the cells' content, under virtual time, and
 * checks where the rows land. A row counts as its estimate until it has been on screen and been
 * measured, so a measurement above the visible rows changes every position below it. The tests
 * therefore follow a row's screen position, its rectangle's top minus the content offset, through
 * scrolls, flings and reloads. The last test sizes rows by a layout instead of a wrapped label.
 */
#include "ListTestSupport.h"
#include "TestSupport.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace list_tests;

namespace {

// Rows whose text wraps to one, two or three lines, sized by the rows themselves.
class WrappingRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int count = 200;
    static QString text(int row) {
        const int lines = 1 + row % 3;
        // The cut decides the length, as 40 characters a line is more than it keeps: rows 0, 1 and
        // 2 get 14, 32 and 50 characters, and row 3 has the text of row 0 again.
        return QString(lines * 40, QChar(u'字')).left(lines * 18 - 4);
    }
    int numberOfRowsInSection(UITableView*, int) override { return count; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& p) override {
        UITableViewCell* cell = table->dequeueReusableCellWithIdentifier("Wrap", p);
        cell->textLabel()->setWordWrap(true);
        cell->textLabel()->setText(text(p.row));
        return cell;
    }
};

class SelfSizingRowsTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so virtual time is in place before the table is
    // built and outlasts it.
    VirtualTimeScope time;
    UITableView table;
    WrappingRows rows;
    void SetUp() override {
        table.resize(375, 600);
        table.setRowHeight(UITableViewAutomaticDimension);
        table.setEstimatedRowHeight(60);
        table.registerClass<UITableViewCell>("Wrap");
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.show();
        table.reloadData();
    }
};

TEST_F(SelfSizingRowsTest, RowsOnScreenTakeTheHeightOfTheirText) {
    const double one = table.rectForRowAtIndexPath({0, 0}).height();
    const double two = table.rectForRowAtIndexPath({0, 1}).height();
    const double three = table.rectForRowAtIndexPath({0, 2}).height();
    // 44 is the least a one-line row may measure; longer texts are compared with each other only,
    // as their exact height depends on the font.
    EXPECT_GE(one, 44);
    EXPECT_GT(two, one);
    EXPECT_GT(three, two);
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, 3}).height(), one) << "same text, same height";
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, 150}).height(), 60) << "not measured yet: the estimate";
    // Rows follow each other without gaps or overlaps.
    for (int r = 1; r < 6; ++r) {
        EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, r}).top(),
                         table.rectForRowAtIndexPath({0, r - 1}).bottom());
        // Widget geometry is in whole pixels while row rectangles are doubles, so the expected top
        // is rounded first.
        EXPECT_EQ(table.cellForRowAtIndexPath({0, r})->geometry().top(),
                  int(std::lround(table.rectForRowAtIndexPath({0, r}).top())));
    }
    testing_support::saveScreenshot(&table, "table-self-sizing-rows");
}

// Rows above 120 were jumped over and stand at the estimate of 60. Should one measure 44 as it
// comes in, row 120's top falls by 16, and the offset has to fall by 16 too or the row would jump
// on screen.
TEST_F(SelfSizingRowsTest, MeasuringRowsAboveTheScreenDoesNotMoveWhatIsShown) {
    table.scrollToRowAtIndexPath({0, 120}, UITableViewScrollPosition::Top, false);
    EXPECT_NEAR(table.rectForRowAtIndexPath({0, 120}).top(), table.contentOffset().y(), 0.5);
    // Scrolling up a little brings unmeasured rows in above the top row.
    for (int i = 0; i < 5; ++i) {
        const double before = table.rectForRowAtIndexPath({0, 120}).top() - table.contentOffset().y();
        wheel(&table, {100, 100}, 30);
        const double after = table.rectForRowAtIndexPath({0, 120}).top() - table.contentOffset().y();
        EXPECT_NEAR(after - before, 15, 0.5) << "the row moves by the wheel's distance only";
    }
}

TEST_F(SelfSizingRowsTest, AFlingUpThroughUnmeasuredRowsKeepsGoingSmoothly) {
    table.scrollToRowAtIndexPath({0, 150}, UITableViewScrollPosition::Top, false);
    drag(&table, {100, 100}, {100, 400}, 5, 0.02); // a quick downward flick shows older rows
    // Screen positions are collected rather than offsets, since an offset also takes in the
    // corrections for newly measured rows and would not show a smooth motion.
    std::vector<double> rowScreenTops;
    for (int i = 0; i < 10; ++i) {
        Clock::advance(FrameTicker::kFrameInterval);
        rowScreenTops.push_back(table.rectForRowAtIndexPath({0, 150}).top() - table.contentOffset().y());
    }
    EXPECT_TRUE(table.isDecelerating()) << "measuring the rows that come in does not stop the fling";
    for (size_t i = 1; i < rowScreenTops.size(); ++i) {
        EXPECT_GT(rowScreenTops[i], rowScreenTops[i - 1]) << "the rows keep moving down, frame after frame";
        EXPECT_LT(rowScreenTops[i] - rowScreenTops[i - 1], 60) << "without a jump";
    }
}

// A reload puts the rows above the one with the focus back at their estimate: that row keeps
// the focus and its place on the screen, and the list's move to keep it there is no scroll of
// the person's (a list that loads more near its end asks for nothing on its account). A row with
// the focus that the list was scrolled away from hands it to the nearest row that shows, not to
// whatever Qt's chain finds as its view goes.
TEST_F(SelfSizingRowsTest, AReloadLeavesTheFocusOnARowThatShows) {
    class FollowingRecorder : public UIScrollViewDelegate {
    public:
        QList<bool> following;
        // Notes for each scroll whether the table was following the focus at that moment; the flag
        // is read inside the callback because it describes the move in progress.
        void scrollViewDidScroll(UIScrollView* scroll) override { following << scroll->isFollowingFocus(); }
    } recorder;
    rows.count = 40;
    table.setEstimatedRowHeight(200);
    table.reloadData();
    // Steps of three rows bring the rows on the way on screen, so they are measured and the later
    // reload has real heights to throw away.
    for (int row = 0; row <= 30; row += 3) {
        table.scrollToRowAtIndexPath({0, row}, UITableViewScrollPosition::Bottom, false);
    }
    // Qt gives a widget the focus only in the active window; without this focusWidget() would not
    // return the cell.
    QApplication::setActiveWindow(&table);
    UITableViewCell* cell = table.cellForRowAtIndexPath({0, 30});
    ASSERT_NE(cell, nullptr);
    cell->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), cell);
    const auto screenTop = [&](int row) {
        return table.rectForRowAtIndexPath({0, row}).top() - table.contentOffset().y();
    };
    const double shownAt = screenTop(30);
    // Added after the scrolls above, so that the recorder sees the reload's moves alone.
    table.addScrollObserver(&recorder);
    table.reloadData();
    EXPECT_EQ(QApplication::focusWidget(), table.cellForRowAtIndexPath({0, 30}));
    EXPECT_NEAR(screenTop(30), shownAt, 0.5);
    EXPECT_FALSE(recorder.following.contains(false)) << "the reload moved the list as a person would";
    // The recorder is local and the table outlives it; the jump to the top below is also no move
    // that follows the focus.
    table.removeScrollObserver(&recorder);

    table.setContentOffset({0, 0});
    EXPECT_EQ(table.contentOffset().y(), 0) << "rows measured at the top moved the list off its content";
    table.reloadData();
    auto* focused = qobject_cast<UITableViewCell*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << "the focus went nowhere";
    const auto path = table.indexPathForCell(focused);
    ASSERT_TRUE(path.has_value());
    // Row 30 lies below the first screenful, so the nearest row that shows is the last visible
    // one.
    EXPECT_EQ(*path, table.indexPathsForVisibleRows().last()) << "not the row that shows nearest";
}

} // namespace

namespace {

class BlockCell : public UITableViewCell {
public:
    BlockCell(UITableViewCellStyle style, const QString& id) : UITableViewCell(style, id) {
        auto* layout = new QVBoxLayout(contentView());
        layout->setContentsMargins(0, 10, 0, 10);
        // Made without a parent: adding it to the layout hands it to the content view, which then
        // owns it.
        block = new QWidget;
        layout->addWidget(block);
    }
    QWidget* block;
};

class BlockRows : public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView*, int) override { return 4; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& p) override {
        // The cast holds because the test registers BlockCell under this identifier.
        auto* cell = static_cast<BlockCell*>(table->dequeueReusableCellWithIdentifier("Block", p));
        // Set on every ask, as a reused cell still has the height of its former row.
        cell->block->setFixedHeight(50 + 25 * p.row);
        return cell;
    }
};

TEST(SelfSizingLayoutRows, ARowWithALayoutIsAsTallAsItsLayoutAsks) {
    VirtualTimeScope time;
    UITableView table;
    BlockRows rows;
    table.resize(375, 600);
    table.setRowHeight(UITableViewAutomaticDimension);
    table.registerClass<BlockCell>("Block");
    table.setDataSource(&rows);
    table.show();
    table.reloadData();
    for (int r = 0; r < 4; ++r) {
        // Margins of 10 above and below the block: row 3 is 10 + 125 + 10 = 145.
        EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, r}).height(), 70 + 25 * r) << r;
    }
    // The four rows, 430 points together, fit on the 600 of the table, so all are measured and no
    // estimate is left in the sum.
    EXPECT_DOUBLE_EQ(table.contentSize().height(), 70 * 4 + 25 * 6);
}

} // namespace
