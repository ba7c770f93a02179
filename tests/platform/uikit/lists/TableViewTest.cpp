/*
 * Exercises the table view through a scripted data source that counts what it is asked and logs
 * selection events, then tests the cell separator, the row geometry and the update mapping on
 * their own. Tests change the row counts first and then reload or announce the change, because the
 * table compares the new counts with what it was told. Gestures go in as table coordinates while
 * row rectangles are in content coordinates, so the offset links the two. Animations and glides
 * move only as the virtual clock is advanced. Many tests hold on to a cell pointer to prove which
 * widget a row keeps.
 */
#include "FrameTicker.h"
#include "ListTestSupport.h"
#include "TableGeometry.h"
#include "TableUpdateMap.h"
#include "TestSupport.h"
#include "UITableViewHeaderFooterView.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>

#include <map>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

using namespace list_tests;

namespace {

double variedHeight(const IndexPath& p) {
    // 37 % 5 is 2, so rows 0 to 4 are 40, 80, 120, 60 and 100 high and the pattern repeats every
    // five rows, averaging 80.
    return 40 + (p.row * 37 % 5) * 20;
} // 40..120

class TableViewTest : public ::testing::Test {
protected:
    VirtualTimeScope time;
    UITableView table;
    NumberedRows rows;

    void SetUp() override {
        table.resize(375, 600);
        table.registerClass<NumberedCell>("Numbered");
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.show();
        // Lets the events that showing the table has queued run before a test begins.
        testing_support::processEvents();
    }
    // Taps the middle of a row, turning its content position into a point on the table. The row
    // has to be on screen, for nothing here scrolls to it.
    void tapRow(const IndexPath& path) {
        const QRectF r = table.rectForRowAtIndexPath(path);
        const QPoint p(100, int(r.center().y() - table.contentOffset().y()));
        click(&table, p);
    }
};

TEST_F(TableViewTest, ReloadAsksEveryRowHeightButMakesOnlyTheRowsOnScreen) {
    rows.rows = {10000};
    rows.height = variedHeight;
    // Counting starts here, so asks made while the table was set up are left out.
    rows.heightAsks = 0;
    rows.cellAsks = 0;
    table.reloadData();
    EXPECT_EQ(rows.heightAsks, 10000);
    EXPECT_LE(rows.cellAsks, 20) << "600 points of rows of at least 40, plus the margin";
    EXPECT_NE(table.cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 5000}), nullptr) << "a row off screen has no widget";
    EXPECT_EQ(labelOf(table.cellForRowAtIndexPath({0, 3})), "0-3");
    // The total is summed apart from the table's own arithmetic: 2000 rounds of 400 points make
    // 800000.
    double expected = 0;
    for (int r = 0; r < 10000; ++r) {
        expected += variedHeight({0, r});
    }
    EXPECT_DOUBLE_EQ(table.contentSize().height(), expected);
}

// Having a widget and being visible are different things: rows in the margin are prepared ahead,
// but the calls about visible cells leave them out until they show.
TEST_F(TableViewTest, ARowJustBelowTheScreenHasAWidgetButNoCellToAskFor) {
    rows.rows = {100};
    table.reloadData();
    // Rows 0 to 13 show on 600 points; row 14 (from 616) waits in the margin.
    EXPECT_EQ(table.indexPathsForVisibleRows().size(), 14);
    EXPECT_EQ(table.visibleCells().size(), 14);
    EXPECT_GT(table.rowWidgetCount(), 14);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 14}), nullptr);
    // The screen now covers 20 to 620, which takes in the first 4 points of row 14.
    table.setContentOffset({0, 20});
    EXPECT_NE(table.cellForRowAtIndexPath({0, 14}), nullptr) << "it shows at once, without being asked for";
}

TEST_F(TableViewTest, ScrollingTenThousandRowsReusesAFewWidgets) {
    rows.rows = {10000};
    rows.height = variedHeight;
    table.reloadData();
    int most = 0;
    // A step of 250 is less than the screen's 600, so each stop shares rows with the one before
    // and also needs new ones, about 3200 stops in all.
    for (double y = 0; y < table.contentSize().height(); y += 250) {
        table.setContentOffset({0, y});
        most = std::max(most, table.rowWidgetCount());
        const auto visible = table.indexPathsForVisibleRows();
        ASSERT_FALSE(visible.isEmpty());
        for (const IndexPath& p : visible) {
            // ASSERT rather than EXPECT, so the first wrong row ends the test instead of thousands
            // being reported.
            ASSERT_NE(table.cellForRowAtIndexPath(p), nullptr) << p.row;
            ASSERT_EQ(labelOf(table.cellForRowAtIndexPath(p)), QStringLiteral("0-%1").arg(p.row));
        }
    }
    // (600 + 2 * 60) / 40 rows at the most, plus one partly shown at each end.
    EXPECT_LE(most, 20);
    int reused = 0;
    // Adds up how often each cell was handed out again. Few widgets alone could also mean that
    // rows were left out; a high count shows that the same ones served many rows.
    for (auto* cell : table.contentView()->findChildren<NumberedCell*>()) {
        reused += cell->reuseCount;
    }
    EXPECT_GT(reused, 1000);
}

TEST_F(TableViewTest, RowsSitWhereTheirHeightsPutThem) {
    rows.rows = {3, 2};
    rows.headerTitles = {"A", "B"};
    rows.height = [](const IndexPath& p) { return 50.0 + p.row * 10; };
    auto* header = new QWidget;
    // The table takes the height of this view from its size, which is why the first section starts
    // at 100.
    header->resize(375, 100);
    table.setTableHeaderView(header);
    table.reloadData();
    struct Case {
        IndexPath path;
        double top;
    };
    // Table header 100, section header 28, rows 50/60/70, next header 28, rows 50/60.
    const Case cases[] = {{{0, 0}, 128}, {{0, 1}, 178}, {{0, 2}, 238}, {{1, 0}, 336}, {{1, 1}, 386}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(c.path).top(), c.top)
            << c.path.section << "-" << c.path.row;
        // One point inside the row, so that the lookup does not depend on which row owns the
        // shared edge.
        EXPECT_EQ(table.indexPathForRowAtPoint({10, c.top + 1}), c.path);
        EXPECT_EQ(table.cellForRowAtIndexPath(c.path)->geometry().top(), int(c.top));
    }
    // The second section's header covers 308 to 336.
    EXPECT_EQ(table.indexPathForRowAtPoint({10, 320}), std::nullopt) << "a section header is no row";
    EXPECT_DOUBLE_EQ(table.contentSize().height(), 446);
    ASSERT_NE(table.headerViewForSection(1), nullptr);
    EXPECT_EQ(table.headerViewForSection(1)->geometry().top(), 308);
}

TEST_F(TableViewTest, PlainHeadersStickToTheTopOfTheirSection) {
    rows.rows = {20, 20};
    rows.headerTitles = {"A", "B"};
    table.reloadData();
    // The header's natural place is 0, so at this offset it has to be moved to 300 in the content
    // to stay at the top edge.
    table.setContentOffset({0, 300});
    ASSERT_NE(table.headerViewForSection(0), nullptr);
    EXPECT_EQ(table.headerViewForSection(0)->geometry().top(), 300);
    // Near the end of section 0 its header is pushed up by the next one.
    const double end = table.rectForFooterInSection(0).bottom();
    // Only 10 points of the section are left on screen. Stuck to the top edge, the header would
    // reach past the section's end, so its bottom has to stop there.
    table.setContentOffset({0, end - 10});
    // QRect::bottom() is the last pixel inside the rectangle, one less than top plus height.
    EXPECT_EQ(table.headerViewForSection(0)->geometry().bottom() + 1, int(end));
}

// One request to scroll to a row, and the offset it should lead to from a start at 880.
struct ScrollCase {
    const char* name;
    UITableViewScrollPosition position;
    int row;
    double expectedOffset; // rows are 44 high, the table 600
};

// Printed by its name: CTest's name of the case holds what GoogleTest prints of the parameter.
void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << c.name;
}

class ScrollToRowTest : public TableViewTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollToRowTest, PutsTheRowWhereAsked) {
    rows.rows = {100};
    table.reloadData();
    // The start matters for the None position, which moves only as far as needed: row 25 already
    // shows, row 60 does not.
    table.setContentOffset({0, 880}); // rows 20 to 33 on screen
    const ScrollCase& c = GetParam();
    table.scrollToRowAtIndexPath({0, c.row}, c.position, false);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), c.expectedOffset);
    // The row's cell has to exist right after a scroll without animation, with no event or frame
    // in between.
    EXPECT_NE(table.cellForRowAtIndexPath({0, c.row}), nullptr);
}

// Row 50 covers 2200 to 2244, so its middle, 2222, goes to half the height, 300. Row 60 ends at
// 2684 and comes up just to the bottom edge. Row 99 would need 4356 at the top, but 4400 points of
// content allow 3800 at most; row 1 in the middle would need a negative offset and gets 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollToRowTest,
    ::testing::Values(ScrollCase{"top", UITableViewScrollPosition::Top, 50, 2200},
                      ScrollCase{"middle", UITableViewScrollPosition::Middle, 50, 2200 + 22 - 300},
                      ScrollCase{"bottom", UITableViewScrollPosition::Bottom, 50, 2244 - 600},
                      ScrollCase{"noneWhenShown", UITableViewScrollPosition::None, 25, 880},
                      ScrollCase{"noneBelow", UITableViewScrollPosition::None, 60, 2684 - 600},
                      ScrollCase{"topClampedAtEnd", UITableViewScrollPosition::Top, 99, 4400 - 600},
                      ScrollCase{"middleClampedAtStart", UITableViewScrollPosition::Middle, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableViewTest, TapSelectsOneRowAndADragSelectsNone) {
    tapRow({0, 2});
    tapRow({0, 4});
    // The old row is deselected before the new one is selected, and the log keeps that order.
    EXPECT_EQ(rows.events, QStringList({"select 0-2", "deselect 0-2", "select 0-4"}));
    EXPECT_EQ(table.indexPathForSelectedRow(), IndexPath({0, 4}));
    EXPECT_TRUE(table.cellForRowAtIndexPath({0, 4})->isSelected());
    EXPECT_FALSE(table.cellForRowAtIndexPath({0, 2})->isSelected());
    rows.events.clear();
    // The press begins on a row, but the movement makes it a scroll, so neither a selection nor a
    // deselection may be logged.
    drag(&table, {100, 300}, {100, 200});
    EXPECT_TRUE(rows.events.isEmpty());
    table.deselectRowAtIndexPath({0, 4}, true);
    EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(table.cellForRowAtIndexPath({0, 4})->isSelected());
}

// A press that stops a glide the person can see moving is only a stop, as on the phone; code's
// own scrolling (a field brought above the keyboard) and a glide's tail, moving under a point a
// frame and so still to the eye, leave it the tap on the row under the finger.
struct MovingCase {
    const char* name;
    // Flick, then tap after a single frame, while the content still moves fast.
    bool visibleFling;
    // Flick, then wait for a frame that moves the content by less than a point. With this and
    // visibleFling both off, the table is scrolled by an animated setContentOffset instead.
    bool waitForStillTail;
    bool tapSelects;
};

void PrintTo(const MovingCase& c, std::ostream* out) {
    *out << c.name;
}

class TapWhileMovingTest : public TableViewTest, public ::testing::WithParamInterface<MovingCase> {};

// Starts one of the two kinds of motion, waits until it is in the state the case wants, and taps
// the middle of the screen. The press has to end the motion in all cases; only whether a row is
// selected differs.
TEST_P(TapWhileMovingTest, TakesTheTapUnlessItStopsAVisibleGlide) {
    const MovingCase& c = GetParam();
    rows.rows = {200};
    table.reloadData();
    table.setContentOffset({0, 2000});
    if (c.visibleFling || c.waitForStillTail) {
        drag(&table, {100, 500}, {100, 200}, 5, 0.02);
        ASSERT_TRUE(table.isDecelerating());
    } else {
        table.setContentOffset({0, 1000}, true);
    }
    // Frame by frame, until the content moves as this case wants while it is still moving.
    double last = table.contentOffset().y();
    // Cases without the wait leave after the first frame. The limit of 600 frames keeps the loop
    // finite, and the checks after it catch a motion that ended too soon.
    for (int frame = 0; frame < 600; ++frame) {
        Clock::advance(FrameTicker::kFrameInterval);
        const double moved = std::abs(table.contentOffset().y() - last);
        last = table.contentOffset().y();
        if (!c.waitForStillTail || moved < 1.0) {
            break;
        }
    }
    if (c.visibleFling || c.waitForStillTail) {
        ASSERT_TRUE(table.isDecelerating()) << "the glide ended before the tap";
    } else {
        // An animated scroll is no deceleration, so being short of its target is the sign that it
        // still runs.
        ASSERT_NE(table.contentOffset().y(), 1000.0) << "the scroll ended before the tap";
    }
    // Looked up before the click, at the offset the finger meets: 300 on the screen is the offset
    // plus 300 in the content.
    const auto row = table.indexPathForRowAtPoint({100, table.contentOffset().y() + 300});
    ASSERT_TRUE(row);
    click(&table, {100, 300});
    const QString tapped = QStringLiteral("select 0-%1").arg(row->row);
    EXPECT_EQ(rows.events.join(", ").toStdString(), c.tapSelects ? tapped.toStdString() : "");
    EXPECT_FALSE(table.isDecelerating()) << "the press stops the scroll where it is";
    const double stopped = table.contentOffset().y();
    // Another second passes to show that the motion has ended and does not pick up again.
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), stopped);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapWhileMovingTest,
                         ::testing::Values(MovingCase{"visibleFling", true, false, false},
                                           MovingCase{"stillTailOfAFling", false, true, true},
                                           MovingCase{"codeScrolling", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableViewTest, EditingWithMultiSelectTogglesRowsAndShowsCheckCircles) {
    table.setAllowsMultipleSelectionDuringEditing(true);
    table.setEditing(true);
    tapRow({0, 1});
    tapRow({0, 3});
    // A second tap on a selected row takes it out, where single selection would have replaced row
    // 1 with row 3 on the second tap.
    tapRow({0, 1});
    EXPECT_EQ(rows.events, QStringList({"select 0-1", "select 0-3", "deselect 0-1"}));
    EXPECT_EQ(table.indexPathsForSelectedRows(), QList<IndexPath>({{0, 3}}));
    UITableViewCell* cell = table.cellForRowAtIndexPath({0, 3});
    EXPECT_TRUE(cell->isEditing());
    EXPECT_EQ(cell->contentView()->x(), 38) << "room for the check circle";
    testing_support::saveScreenshot(&table, "table-editing-multiselect");
    // Leaving editing drops the selection as well as the indent of the content.
    table.setEditing(false);
    EXPECT_TRUE(table.indexPathsForSelectedRows().isEmpty());
    EXPECT_EQ(cell->contentView()->x(), 0);
}

// Two separate switches: plain selection is turned off first, and editing then has its own
// permission, which this test does not give.
TEST_F(TableViewTest, SelectionIsOffWhenTheTableSaysSo) {
    table.setAllowsSelection(false);
    tapRow({0, 1});
    EXPECT_TRUE(rows.events.isEmpty());
    table.setEditing(true); // no selection during editing unless allowed
    tapRow({0, 1});
    EXPECT_TRUE(rows.events.isEmpty());
}

TEST_F(TableViewTest, InsertedRowsAnimateInAndRowsBelowSlideDown) {
    rows.rows = {5};
    table.reloadData();
    // The pointer is kept to follow this widget through the insert, from row 2 at 88 to row 4 at
    // 176.
    UITableViewCell* third = table.cellForRowAtIndexPath({0, 2});
    tapRow({0, 3});
    // The data changes before the table is told, since the table checks the announced rows against
    // the new count: 5 + 2 = 7.
    rows.rows = {7};
    // Inserted paths are places in the new data. Old row 0 stays, and old rows 1 to 4 become 3 to
    // 6.
    table.insertRowsAtIndexPaths({{0, 1}, {0, 2}}, UITableViewRowAnimation::Automatic);
    EXPECT_TRUE(table.isAnimatingRows());
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 4}), third) << "the row widget follows its row";
    // Partway through the animation, so the widget has to be strictly between its old and its new
    // place.
    Clock::advance(0.15);
    EXPECT_GT(third->y(), 88);
    EXPECT_LT(third->y(), 176);
    Clock::advance(0.5);
    EXPECT_FALSE(table.isAnimatingRows());
    EXPECT_EQ(third->y(), 176);
    EXPECT_EQ(labelOf(table.cellForRowAtIndexPath({0, 1})), "0-1");
    EXPECT_EQ(table.indexPathForSelectedRow(), IndexPath({0, 5})) << "the selection moves with its row";
}

// A sent message: a row added below the visible edge and scrolled to with animation is on screen
// in the frame of its insert, not a frame later.
TEST_F(TableViewTest, ARowAddedBelowTheEdgeAndScrolledToShowsInTheFrameOfItsInsert) {
    rows.rows = {100};
    table.reloadData();
    table.scrollToRowAtIndexPath({0, 99}, UITableViewScrollPosition::Bottom, false);
    rows.rows = {101};
    table.insertRowsAtIndexPaths({{0, 100}}, UITableViewRowAnimation::None);
    // The list rests at 3800 and shows up to 4400, exactly where the new row begins, so nothing of
    // it is visible yet.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 100}), nullptr);
    // No time passes between this call and the next check: the cell has to be made by the call
    // itself, although the offset has not reached its end at 3844.
    table.scrollToRowAtIndexPath({0, 100}, UITableViewScrollPosition::Bottom, true);
    EXPECT_NE(table.cellForRowAtIndexPath({0, 100}), nullptr);
    EXPECT_LT(table.contentOffset().y(), 101 * 44 - 600) << "still on its way";
    Clock::advance(0.5);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), 101 * 44 - 600);
}

TEST_F(TableViewTest, DeletedRowsLeaveAndTheirWidgetsAreReused) {
    rows.rows = {5};
    table.reloadData();
    const int widgets = table.rowWidgetCount();
    rows.rows = {3};
    // Deleted paths are places in the old data, so both count before either row is gone. Old rows
    // 1, 2 and 4 remain and become 0, 1 and 2.
    table.deleteRowsAtIndexPaths({{0, 0}, {0, 3}}, UITableViewRowAnimation::Left);
    EXPECT_TRUE(table.isAnimatingRows());
    Clock::advance(1.0);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.visibleCells().size(), 3);
    // The count includes widgets without a row, so the two that left are still in it beside the
    // three that show.
    EXPECT_EQ(table.rowWidgetCount(), widgets) << "no new widget, none lost";
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(table.cellForRowAtIndexPath({0, r})->y(), r * 44);
    }
}

TEST_F(TableViewTest, ReloadingARowAsksForItsCellAgain) {
    rows.rows = {5};
    table.reloadData();
    const int asks = rows.cellAsks;
    table.reloadRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimation::None);
    // Exactly one more ask: the rows around it keep their cells.
    EXPECT_EQ(rows.cellAsks, asks + 1);
    EXPECT_EQ(labelOf(table.cellForRowAtIndexPath({0, 2})), "0-2");
}

// A reload gives each row a widget from the pool; the row with the focus gets its own back,
// so the focus stays on that row rather than on whichever row its widget went to.
TEST_F(TableViewTest, AReloadLeavesTheFocusOnItsRow) {
    const std::vector<std::pair<const char*, std::function<void()>>> reloads = {
        {"the whole table", [this] { table.reloadData(); }},
        {"the whole table, rows dequeued without their place",
         [this] {
             // The switch is put back at once, so that the later cases dequeue with the path
             // again.
             rows.dequeuesWithPath = false;
             table.reloadData();
             rows.dequeuesWithPath = true;
         }},
        {"its row",
         [this] {
             table.reloadRowsAtIndexPaths({{0, 3}}, UITableViewRowAnimation::None);
         }},
        {"its row, faded",
         [this] {
             table.reloadRowsAtIndexPaths({{0, 3}}, UITableViewRowAnimation::Fade);
         }},
        {"its row, one inserted above",
         [this] {
             rows.rows = {7};
             // One batch with two numberings: the insert is a place in the new data, while the
             // reload names row 3 as it was before the batch. The focused row therefore ends at 4.
             table.beginUpdates();
             table.insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::None);
             table.reloadRowsAtIndexPaths({{0, 3}}, UITableViewRowAnimation::None);
             table.endUpdates();
         }},
    };
    for (const auto& [how, reload] : reloads) {
        // Undoes what the case before did to the count, so each starts from six rows.
        rows.rows = {6};
        table.reloadData();
        QApplication::setActiveWindow(&table);
        UITableViewCell* focused = table.cellForRowAtIndexPath({0, 3});
        ASSERT_NE(focused, nullptr);
        focused->setFocus();
        ASSERT_TRUE(focused->hasFocus());
        reload();
        // Only the case with an insert leaves seven rows, which moves the focused one from 3 to 4.
        const IndexPath now{0, rows.rows[0] == 7 ? 4 : 3};
        EXPECT_EQ(table.cellForRowAtIndexPath(now), focused) << how;
        EXPECT_TRUE(focused->hasFocus() && focused->isVisible()) << how;
        // The same widget has to carry the text of its new place, which shows that the cell was
        // filled again and not just left alone.
        EXPECT_EQ(labelOf(focused), QStringLiteral("0-%1").arg(now.row)) << how;
    }
}

// Rows known by the data source's keys (names here), drawn as their names.
class NamedRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    QStringList names;
    // With this off no row has a key, and the table can match rows to widgets by their place only.
    bool keyed = true;
    int numberOfRowsInSection(UITableView*, int) override { return int(names.size()); }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& path) override {
        UITableViewCell* cell = table->dequeueReusableCellWithIdentifier("Numbered", path);
        cell->textLabel()->setText(names.value(path.row));
        return cell;
    }
    QString keyForRowAtIndexPath(UITableView*, const IndexPath& path) override {
        return keyed ? names.value(path.row) : QString();
    }
};

// Whatever has the focus, a reload gives every row the widget that showed it, so an element a
// screen reader holds, or a remembered focus, goes on meaning the same row: by its place, or by
// the data source's key when rows come in above it or change places.
TEST_F(TableViewTest, AReloadGivesEveryRowTheWidgetThatShowedIt) {
    NamedRows named;
    table.setDataSource(&named);
    table.setDelegate(&named);
    for (const bool keyed : {false, true}) {
        named.keyed = keyed;
        named.names = {"a", "b", "c", "d", "e", "f"};
        table.reloadData();
        // Widgets are remembered by name rather than by row, so the same map serves after the rows
        // have changed places.
        std::map<QString, UITableViewCell*> before;
        for (int row = 0; row < 6; ++row) {
            before[named.names[row]] = table.cellForRowAtIndexPath({0, row});
        }
        table.reloadData();
        for (int row = 0; row < 6; ++row) {
            EXPECT_EQ(table.cellForRowAtIndexPath({0, row}), before[named.names[row]])
                << "keyed " << keyed << ", row " << row;
        }
        // Without keys a changed order cannot be told from changed texts, so only the plain reload
        // is checked.
        if (!keyed) {
            continue;
        }
        // One row is new and "d" moves from 3 to 1, while "a", "b" and "c" shift down to 2, 3 and
        // 4: matching by place would give the wrong widget to five of the six old rows.
        named.names = {"new", "d", "a", "b", "c", "e", "f"};
        table.reloadData();
        // Starts at 1, because "new" had no widget before.
        for (int row = 1; row < 7; ++row) {
            UITableViewCell* cell = table.cellForRowAtIndexPath({0, row});
            EXPECT_EQ(cell, before[named.names[row]]) << named.names[row].toStdString();
            EXPECT_EQ(labelOf(cell), named.names[row]);
        }
    }
    // The named rows are local and the table outlives them, so it gets the fixture's rows back.
    table.setDataSource(&rows);
    table.setDelegate(&rows);
}

// Rows that come in above the focused row in a reload push it off the screen, as an older page
// of a chat does before the list keeps its reading position: the row keeps its widget and the
// focus, which do not go to the row now at its place, and shows with them once scrolled to.
TEST_F(TableViewTest, AReloadThatPushesTheFocusedRowOffTheScreenLeavesTheFocusOnIt) {
    NamedRows named;
    table.setDataSource(&named);
    table.setDelegate(&named);
    for (int i = 0; i < 20; ++i) {
        named.names << QStringLiteral("new %1").arg(i);
    }
    table.reloadData();
    QApplication::setActiveWindow(&table);
    UITableViewCell* focused = table.cellForRowAtIndexPath({0, 3});
    ASSERT_NE(focused, nullptr);
    focused->setFocus();
    QStringList older;
    for (int i = 0; i < 20; ++i) {
        older << QStringLiteral("old %1").arg(i);
    }
    // Twenty rows go in front, so "new 3" moves from row 3 to row 23, past the first screenful,
    // and "old 3" takes its place.
    named.names = older + named.names;
    table.reloadData();
    EXPECT_TRUE(focused->hasFocus()) << "the focus went to "
                                     << (QApplication::focusWidget() ? "another view" : "nothing");
    // The text shows that the widget was not handed to "old 3" with the focus still on it.
    EXPECT_EQ(labelOf(focused), QStringLiteral("new 3"));
    table.setContentOffset({0, table.rectForRowAtIndexPath({0, 23}).top()});
    testing_support::processEvents();
    // Scrolling the row in has to show the kept widget, not a second one from the pool.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 23}), focused);
    EXPECT_TRUE(focused->hasFocus() && focused->isVisible());
    table.setDataSource(&rows);
    table.setDelegate(&rows);
}

// 5 + 1 is not 9, so the old rows cannot be mapped to new places. The table gives up the animation
// and reads everything again from the data source.
TEST_F(TableViewTest, AChangeThatDoesNotAddUpReloadsInsteadOfCorrupting) {
    rows.rows = {5};
    table.reloadData();
    rows.rows = {9}; // the caller claims one insertion but the data grew by four
    table.insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade);
    EXPECT_FALSE(table.isAnimatingRows());
    EXPECT_EQ(table.numberOfRowsInSection(0), 9);
    EXPECT_EQ(labelOf(table.cellForRowAtIndexPath({0, 8})), "0-8");
}

TEST_F(TableViewTest, InsertsAboveKeepTheFirstRowOnScreenWhenAsked) {
    rows.rows = {100};
    table.reloadData();
    table.setKeepsPositionOnUpdates(true);
    // Row 30 is the first on screen, with 10 points of it already above the edge.
    table.setContentOffset({0, 44 * 30 + 10});
    rows.rows = {120};
    QList<IndexPath> inserted;
    for (int r = 0; r < 20; ++r) {
        inserted << IndexPath{0, r};
    }
    table.insertRowsAtIndexPaths(inserted, UITableViewRowAnimation::None);
    const auto anchor = table.scrollAnchor();
    // Twenty rows above turn row 30 into row 50. Being still 10 points into it, the offset has to
    // have grown by the 880 points that came in.
    EXPECT_EQ(anchor.indexPath, IndexPath({0, 50}));
    EXPECT_DOUBLE_EQ(anchor.offsetInRow, 10);
}

TEST_F(TableViewTest, SwipingARowLeftRevealsItsActions) {
    QStringList tapped;
    rows.swipe = std::make_shared<UISwipeActionsConfiguration>();
    rows.swipe->actions.push_back({UIContextualActionStyle::Destructive, "删除", QColor(0xFF4343), 66,
                                   [&](UIContextualAction& a, QWidget*, auto done) {
                                       // The handler reports back through done(true), and the row
                                       // is expected to close after that.
                                       tapped << a.title;
                                       done(true);
                                   }});
    rows.swipe->actions.push_back({UIContextualActionStyle::Normal, "置顶", QColor(0xC8C7CC), 66, {}});
    // Row 1 covers 44 to 88. The 150 points to the left are more than the two actions need, and
    // the small drift downwards must not turn the swipe into a scroll.
    drag(&table, {300, 66}, {150, 68}); // row 1
    Clock::advance(1.0);
    ASSERT_EQ(table.swipedIndexPath(), IndexPath({0, 1}));
    UITableViewCell* cell = table.cellForRowAtIndexPath({0, 1});
    // Two actions of 66 each: the row rests at their full width, not where the finger let go.
    EXPECT_DOUBLE_EQ(cell->swipeOffset(), 132);
    EXPECT_EQ(cell->contentView()->x(), -132);
    testing_support::saveScreenshot(&table, "table-swipe-actions");
    // The first button belongs to the first action in the list.
    auto* button = cell->swipeActionsView()->findChildren<QAbstractButton*>().value(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "删除");
    QTest::mouseClick(button, Qt::LeftButton);
    Clock::advance(1.0);
    EXPECT_EQ(tapped, QStringList({"删除"}));
    EXPECT_EQ(table.swipedIndexPath(), std::nullopt);
    EXPECT_DOUBLE_EQ(cell->swipeOffset(), 0);
    // The drag and the click on the button both happen over a row, yet neither may reach it as a
    // tap.
    EXPECT_TRUE(rows.events.isEmpty()) << "a swipe selects nothing";
}

TEST_F(TableViewTest, AShortSwipeSnapsBackAndATapClosesAnOpenRow) {
    rows.swipe = std::make_shared<UISwipeActionsConfiguration>();
    rows.swipe->actions.push_back({UIContextualActionStyle::Destructive, "删除", {}, 66, {}});
    // 20 points are too little of the 66 to open the row; the 100 points of the next drag are
    // enough.
    drag(&table, {300, 22}, {280, 22});
    Clock::advance(1.0);
    EXPECT_EQ(table.swipedIndexPath(), std::nullopt);
    drag(&table, {300, 22}, {200, 22});
    Clock::advance(1.0);
    ASSERT_EQ(table.swipedIndexPath(), IndexPath({0, 0}));
    // The tap lands on another row than the open one and is used up by closing it.
    tapRow({0, 4});
    Clock::advance(1.0);
    EXPECT_EQ(table.swipedIndexPath(), std::nullopt);
    EXPECT_TRUE(rows.events.isEmpty()) << "the tap only closed the row";
}

// A row handed out again keeps what it had unless the table asks for something else, so each
// step is checked against the pixels of the row's bottom line.
TEST(TableViewCellTest, SeparatorFollowsEveryChangeOfShowingColourAndInset) {
    // One cell goes through all the steps, so each starts from what the one before left, and their
    // order is part of the test.
    UITableViewCell cell(UITableViewCellStyle::Default, QStringLiteral("Row"));
    cell.resize(375, 44);
    cell.show();
    const QColor grey(0xE5, 0xE5, 0xE5);
    const QColor red(0xFF, 0x00, 0x00);
    struct Step {
        const char* name;
        bool visible;
        QColor colour;
        double inset;
        std::optional<QColor> at20; // the bottom line 20 points in; none: no line there
        std::optional<QColor> at60;
    };
    // The points 20 and 60 lie on either side of the inset of 40, so a line that starts there
    // shows at 60 only, while an inset of 15 puts both on it.
    const Step steps[] = {
        {"hidden at first", false, grey, 15, std::nullopt, std::nullopt},
        {"shown", true, grey, 15, grey, grey},
        {"same again", true, grey, 15, grey, grey},
        {"new colour", true, red, 15, red, red},
        {"hidden, colour kept", false, red, 15, std::nullopt, std::nullopt},
        {"shown further in", true, red, 40, std::nullopt, red},
        {"back to grey", true, grey, 40, std::nullopt, grey},
    };
    for (const Step& step : steps) {
        cell.setSeparator(step.visible, step.colour, step.inset);
        const QImage image = cell.grab().toImage();
        const int bottom = image.height() - 1;
        const auto check = [&](int x, const std::optional<QColor>& expected) {
            // The image may have more pixels than the widget has points: at a ratio of 2 it is 750
            // wide, and point 20 is read at pixel 40.
            const QColor seen = image.pixelColor(x * image.width() / 375, bottom);
            if (expected) {
                EXPECT_EQ(seen.rgb(), expected->rgb()) << step.name << " at " << x;
            } else {
                // Both colours are ruled out, so a line left from an earlier step is caught
                // whichever colour it had.
                EXPECT_NE(seen.rgb(), grey.rgb()) << step.name << " at " << x;
                EXPECT_NE(seen.rgb(), red.rgb()) << step.name << " at " << x;
            }
        };
        check(20, step.at20);
        check(60, step.at60);
    }
}

TEST(TableGeometryTest, FindsRowsByBinarySearch) {
    TableGeometry g;
    // From the top: table header to 10, section header to 30, rows 30 to 60 and 60 to 100 with an
    // empty one between them at 60, section footer to 105. Section 1 takes no space; section 2 has
    // its header to 120 and its row to 145, and the table footer ends at 152.
    g.rebuild(10, {{20, 5, {30, 0, 40}}, {0, 0, {}}, {15, 0, {25}}}, 7);
    struct Case {
        double y;
        std::optional<IndexPath> row;
    };
    // A row owns its top edge but not its bottom: 59.9 is still row 0, while 60 passes over the
    // empty row 1 to row 2. Headers, footers and the end of the last row give no row.
    const Case cases[] = {{0, std::nullopt},       {29, std::nullopt},     {30, IndexPath{0, 0}},
                          {59.9, IndexPath{0, 0}}, {60, IndexPath{0, 2}},  {99, IndexPath{0, 2}},
                          {102, std::nullopt},     {120, IndexPath{2, 0}}, {145, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(g.rowAt(c.y), c.row) << c.y;
    }
    EXPECT_DOUBLE_EQ(g.contentHeight(), 10 + 20 + 70 + 5 + 15 + 25 + 7);
    EXPECT_EQ(g.rowsIn(50, 121), std::vector<IndexPath>({{0, 0}, {0, 2}, {2, 0}}))
        << "zero-height rows skipped";
    // A pair of first and last section, both included: 100 is in the footer of section 0, and
    // section 2 begins at 105.
    EXPECT_EQ(g.sectionsIn(100, 106), std::make_pair(0, 2));
}

TEST(TableUpdateMapTest, MapsOldRowsToNewPositions) {
    TableUpdateBatch batch;
    // Deletions are places in the old data and insertions places in the new, so {1, 2} below means
    // the section that was number 2 before section 1 went.
    batch.deletedRows = {{0, 1}};
    batch.insertedRows = {{0, 0}, {1, 2}};
    batch.deletedSections = {1};
    TableUpdateMap map;
    // Sections: [4 rows, 2 rows, 2 rows] -> [4 rows, 3 rows].
    ASSERT_TRUE(map.build(batch, {4, 2, 2}, {4, 3}));
    EXPECT_EQ(map.newPath({0, 0}), IndexPath({0, 1}));
    EXPECT_EQ(map.newPath({0, 1}), std::nullopt);
    // One row deleted before it and one inserted: 3 - 1 + 1 is 3 again.
    EXPECT_EQ(map.newPath({0, 3}), IndexPath({0, 3}));
    EXPECT_EQ(map.newPath({1, 0}), std::nullopt);
    EXPECT_EQ(map.newPath({2, 1}), IndexPath({1, 1}));
    EXPECT_FALSE(map.build(batch, {4, 2, 2}, {4, 4})) << "counts that do not add up";
    TableUpdateBatch outside;
    // The counts alone would fit, 4 - 1 = 3, so it is the place of the row that has to be refused.
    outside.deletedRows = {{0, 9}};
    EXPECT_FALSE(map.build(outside, {4}, {3})) << "a row that never existed";
}

} // namespace

namespace {

// Sections whose reusable headers hold a field, as a search field pinned at a list's top.
class FieldHeaders : public NumberedRows {
public:
    // Each ask takes a view from the reuse pool, so on a reload the table has to see to it that
    // the view with the focus goes back to its own section.
    QWidget* viewForHeaderInSection(UITableView* table, int) override {
        return table->dequeueReusableHeaderFooterViewWithIdentifier("Field");
    }
};

} // namespace

// A header whose field is being edited keeps its view through reloads, so the field neither
// vanishes nor loses what is typed; the other headers still show.
TEST(TableViewHeaders, AReloadLeavesTheFocusedHeaderInItsSection) {
    VirtualTimeScope time;
    UITableView table;
    FieldHeaders rows;
    rows.rows = {3, 3};
    rows.headerHeight = 40;
    table.resize(375, 600);
    table.registerClass<NumberedCell>("Numbered");
    table.registerHeaderFooterClass("Field", [](const QString& identifier) {
        // The field is a child of the header, which owns it and lets the test find it from there.
        auto* header = new UITableViewHeaderFooterView(identifier);
        (new QLineEdit(header))->setGeometry(10, 5, 200, 30);
        return header;
    });
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.show();
    QApplication::setActiveWindow(&table);
    const std::vector<std::pair<const char*, std::function<void()>>> reloads = {
        {"the whole table", [&] { table.reloadData(); }},
        {"a row of its section",
         [&] {
             table.reloadRowsAtIndexPaths({{1, 0}}, UITableViewRowAnimation::None);
         }},
        {"twice",
         [&] {
             // The second reload works on what the first one left, so keeping the header must not
             // use up what the table needs to keep it again.
             table.reloadData();
             table.reloadData();
         }},
    };
    for (const auto& [how, reload] : reloads) {
        table.reloadData();
        // The second section is used, so a table that hands out pooled views in order would give
        // the focused one to section 0 first.
        QWidget* header = table.headerViewForSection(1);
        ASSERT_NE(header, nullptr) << how;
        auto* field = header->findChild<QLineEdit*>();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus()) << how;
        reload();
        EXPECT_EQ(table.headerViewForSection(1), header) << how;
        EXPECT_TRUE(header->isVisible() && field->hasFocus()) << how;
        ASSERT_NE(table.headerViewForSection(0), nullptr) << how;
        // The focused view must not be given to the other section, which needs one of its own that
        // shows.
        EXPECT_NE(table.headerViewForSection(0), header) << how;
        EXPECT_TRUE(table.headerViewForSection(0)->isVisible()) << how;
        // The next case begins without a focus left from this one, so its first reload has no
        // header to keep.
        field->clearFocus();
    }
}
