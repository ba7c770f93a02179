/*
 * Checks pull-to-refresh and load-more on a table of numbered rows, with finger drags under
 * virtual time. Each test pulls, reads the state right after the release, then advances the clock
 * to let the animation settle, because the actions run only after that. The two counters show how
 * often the actions ran, while offsets and insets show whether the table made room for a control
 * and gave it back.
 */
#include "ListTestSupport.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace list_tests;

namespace {

class RefreshTest : public ::testing::Test {
protected:
    // Members are built in order and destroyed in reverse, so virtual time covers the whole life
    // of the table and its controls.
    VirtualTimeScope time;
    UITableView table;
    NumberedRows rows;
    int refreshes = 0;
    int loads = 0;
    RefreshHeader* header = new RefreshHeader([this] { ++refreshes; });
    RefreshFooter* footer = new RefreshFooter([this] { ++loads; });

    void SetUp() override {
        // Twenty rows of 44 points make 880, so the 600-point table can scroll by 280.
        table.resize(375, 600);
        table.registerClass<NumberedCell>("Numbered");
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.setRefreshHeader(header);
        table.setRefreshFooter(footer);
        table.show();
        table.reloadData();
    }
    void pullDown(int distance) { drag(&table, {100, 100}, {100, 100 + distance}, 10, 0.05); }
    void pullUpAtEnd(int distance) {
        // Starting from the last offset means the whole drag counts as a pull past the end.
        table.setContentOffset({0, table.maximumContentOffset().y()});
        drag(&table, {100, 500}, {100, 500 - distance}, 10, 0.05);
    }
};

TEST_F(RefreshTest, AShortPullDoesNothing) {
    // The finger travels 60 points, which is too little to arm the header, so the table just
    // springs back.
    pullDown(60);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    Clock::advance(2.0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), 0);
}

TEST_F(RefreshTest, PullingPastTheHeaderRefreshesUntilEnded) {
    // Moved by hand because the pulling state has to be read while the finger is still down: 20
    // moves of 10 points over one second.
    Finger finger(&table, {100, 100});
    for (int y = 110; y <= 300; y += 10) {
        Clock::advance(0.05);
        finger.moveTo({100, y});
    }
    EXPECT_EQ(header->state(), RefreshState::Pulling);
    EXPECT_EQ(header->currentTitle(), "松开立即刷新");
    EXPECT_TRUE(header->isVisible());
    testing_support::saveScreenshot(&table, "refresh-header-pulling");
    finger.lift({100, 300});
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    EXPECT_EQ(refreshes, 0) << "the action waits for the header to settle";
    Clock::advance(2.0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), -RefreshHeader::kHeight) << "the header stays in view";
    EXPECT_EQ(header->geometry().top(), 0);
    testing_support::saveScreenshot(&table, "refresh-header-refreshing");
    header->endRefreshing();
    Clock::advance(1.0);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), 0);
    EXPECT_DOUBLE_EQ(table.contentInset().top, 0);
}

TEST_F(RefreshTest, BeginRefreshingFromCodeShowsTheHeaderAndRunsTheActionOnce) {
    // Set before the new header is attached, so these 10 points belong to the table. Refreshing
    // adds the header's height to them, and ending takes away only that height.
    table.setContentInset({10, 0, 0, 0});
    table.setRefreshHeader(header = new RefreshHeader([this] { ++refreshes; }));
    header->beginRefreshing();
    // A second call during a refresh must not queue another action, hence the single refresh
    // expected below.
    header->beginRefreshing();
    Clock::advance(1.0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), -10 - RefreshHeader::kHeight);
    header->endRefreshing();
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(table.contentInset().top, 10);
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), -10);
}

TEST_F(RefreshTest, PullingUpPastTheEndLoadsMoreAndNoMoreDataStopsIt) {
    pullUpAtEnd(40);
    Clock::advance(1.0);
    EXPECT_EQ(loads, 0) << "not past the footer";
    pullUpAtEnd(200);
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    Clock::advance(1.0);
    EXPECT_EQ(loads, 1);
    // The footer rests in view at the bottom: 880 points of rows plus its height, less the 600
    // visible.
    EXPECT_DOUBLE_EQ(table.contentOffset().y(), table.contentSize().height() + RefreshFooter::kHeight - 600);
    // The page arrives: twenty more rows, and the footer goes back under the last one.
    rows.rows = {40};
    table.reloadData();
    footer->endRefreshing();
    Clock::advance(1.0);
    // Forty rows end at 1760 in the content; taking off the offset gives the footer's place in the
    // table.
    EXPECT_EQ(footer->geometry().top(), int(40 * 44 - table.contentOffset().y()));
    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->currentTitle(), "已经全部加载完毕");
    // With no more data the same pull that loaded before leaves the count at 1, until the reset
    // arms the footer again.
    pullUpAtEnd(200);
    Clock::advance(1.0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
    footer->resetNoMoreData();
    pullUpAtEnd(200);
    Clock::advance(1.0);
    EXPECT_EQ(loads, 2);
}

TEST_F(RefreshTest, AShortListStillLoadsMoreWhenPulledUp) {
    // Three rows fill 132 of 600 points, so there is nothing to scroll and the pull itself must
    // trigger the load.
    rows.rows = {3};
    table.reloadData();
    drag(&table, {100, 500}, {100, 300}, 10, 0.05);
    Clock::advance(1.0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(RefreshTest, RemovingTheFooterRestoresTheInset) {
    pullUpAtEnd(200);
    // The inset is already there at release, while the action still waits for the clock. Removing
    // the footer now has to undo the one and cancel the other.
    EXPECT_DOUBLE_EQ(table.contentInset().bottom, RefreshFooter::kHeight);
    table.setRefreshFooter(nullptr);
    EXPECT_DOUBLE_EQ(table.contentInset().bottom, 0);
    EXPECT_EQ(table.refreshFooter(), nullptr);
    Clock::advance(1.0);
    EXPECT_EQ(loads, 0) << "a removed footer runs nothing";
}

} // namespace
