/*
 * Checks the bookkeeping of a paged list: which page to ask for next, and whether a reply still
 * counts. Each begin call hands out a request, and finish() takes that request back with its
 * success and row count. It returns false for a reply that is out of date or already counted, and
 * such a reply must leave the state alone. One request is current at a time, and a new first page
 * replaces whatever was under way.
 */
#include "RVPagedListLoader.h"

#include <gtest/gtest.h>

TEST(PagedListLoaderTest, AFullPageOpensTheNextOneAndAShortPageClosesIt) {
    RVPagedListLoader loader;
    const auto first = loader.beginFirstPage();
    EXPECT_EQ(first.page, 1);
    EXPECT_FALSE(loader.beginNextPage()) << "nothing is known about more pages before a reply";
    // 20 rows is a full page, so page 2 opens. The 7 rows that follow are short of it and close
    // the list.
    ASSERT_TRUE(loader.finish(first, true, 20));
    EXPECT_TRUE(loader.hasMore());
    EXPECT_EQ(loader.nextPage(), 2);

    const auto second = loader.beginNextPage();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
    EXPECT_TRUE(second->isAdd);
    ASSERT_TRUE(loader.finish(*second, true, 7));
    EXPECT_FALSE(loader.hasMore());
    EXPECT_FALSE(loader.beginNextPage());

    // The page comes from the request passed in, so it is 2 even though that request has finished;
    // the caller's own entries are kept beside page and limit.
    const QVariantMap parameters = loader.parameters({{"sort", "0"}}, *second);
    EXPECT_EQ(parameters.value("page").toString(), "2");
    EXPECT_EQ(parameters.value("limit").toString(), "20");
    EXPECT_EQ(parameters.value("sort").toString(), "0");
}

TEST(PagedListLoaderTest, TheSamePageIsNeverAskedForTwiceWhileOnItsWay) {
    RVPagedListLoader loader;
    const auto first = loader.beginFirstPage();
    loader.finish(first, true, 20);
    const auto second = loader.beginNextPage();
    ASSERT_TRUE(second);
    EXPECT_FALSE(loader.beginNextPage()) << "a preload and a footer pull both firing";
    // A failure keeps the page: the next pull-up asks for it again.
    ASSERT_TRUE(loader.finish(*second, false, 0));
    const auto again = loader.beginNextPage();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page, 2);
}

TEST(PagedListLoaderTest, APullDownMakesEarlierRepliesStale) {
    RVPagedListLoader loader;
    const auto first = loader.beginFirstPage();
    loader.finish(first, true, 20);
    const auto late = loader.beginNextPage();
    ASSERT_TRUE(late);

    const auto refresh = loader.beginFirstPage();
    EXPECT_FALSE(loader.isCurrent(*late));
    EXPECT_FALSE(loader.finish(*late, true, 20)) << "a late page must not append to refreshed rows";
    EXPECT_EQ(loader.nextPage(), 2);

    // Two first pages in a row (a sort tapped twice): only the newest counts.
    const auto newer = loader.beginFirstPage();
    // Had these 3 rows been counted, the list would have closed; the newer request's 20 rows
    // decide instead.
    EXPECT_FALSE(loader.finish(refresh, true, 3));
    EXPECT_TRUE(loader.finish(newer, true, 20));
    EXPECT_TRUE(loader.hasMore());
    const auto next = loader.beginNextPage();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->page, 2);
}

TEST(PagedListLoaderTest, OnlyAFullPageMayHaveANextOne) {
    struct Case {
        int rows;
        bool hasMore;
    };
    // A fresh loader per row keeps the cases apart. More rows than asked for, 21, still count as a
    // full page.
    for (const Case& c : {Case{0, false}, Case{19, false}, Case{20, true}, Case{21, true}}) {
        SCOPED_TRACE(c.rows);
        RVPagedListLoader loader;
        ASSERT_TRUE(loader.finish(loader.beginFirstPage(), true, c.rows));
        EXPECT_EQ(loader.hasMore(), c.hasMore);
        EXPECT_EQ(loader.beginNextPage().has_value(), c.hasMore);
    }
}

TEST(PagedListLoaderTest, NoNextPageWhileAFirstPageIsOnItsWay) {
    RVPagedListLoader loader;
    const auto first = loader.beginFirstPage();
    EXPECT_TRUE(loader.isLoading());
    ASSERT_TRUE(loader.finish(first, true, 20));
    // Without this rule a repeated reply would move the numbering on and a page would be skipped.
    EXPECT_FALSE(loader.finish(first, true, 20)) << "a reply counts once";
    EXPECT_FALSE(loader.isLoading());

    // A pull-down restarts the numbering: a next page asked for meanwhile would be appended with
    // the old numbering to the fresh rows, so it waits for the first page.
    const auto refresh = loader.beginFirstPage();
    EXPECT_FALSE(loader.beginNextPage());
    ASSERT_TRUE(loader.finish(refresh, true, 20));
    const auto next = loader.beginNextPage();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->page, 2);
    EXPECT_TRUE(loader.isLoading());
    ASSERT_TRUE(loader.finish(*next, true, 3));
    EXPECT_FALSE(loader.isLoading());
}
