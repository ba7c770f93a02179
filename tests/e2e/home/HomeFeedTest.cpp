// The home tab against the platform server: the cached feed then the fresh one, category pages
// of twenty with the load-more footer, stale pages dropped, the earn-goods sort head, banners.
#include "ShellFixture.h"

#include "AppDelegate.h"

#include "CategoryTitleView.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "HvBarrageRandom.h"
#include "HvLiveBarrage.h"
#include "PagingListContainerView.h"
#include "RVEarnGoodsContainerController.h"
#include "RVEarnGoodsListController.h"
#include "RVGoodsDetailController.h"
#include "RVGoodsDetailMenuView.h"
#include "RVHomePageContainerController.h"
#include "RVHomePageContainerHead.h"
#include "RVHomePageListCell.h"
#include "RVHomePageListController.h"
#include "RVHomePageListHead.h"
#include "RVNavigationController.h"
#include "RVPlaceholderView.h"
#include "RVTabBarController.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "UIAccessibilityAudit.h"
#include "UINavigationBar.h"
#include "UINavigationItem.h"
#include "UIScrollView.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "YFPlaceholderContainer.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace testing_support;

namespace {

// Switches the device profile for the length of a scope. The destructor puts the old one back,
// which also covers a failed ASSERT, since that returns from the test early.
struct DeviceScope {
    // The member initializer copies the current profile before the constructor body replaces it;
    // taken in the other order, the destructor would restore the new profile.
    explicit DeviceScope(const DeviceProfile& profile) : saved(DeviceProfile::current()) {
        DeviceProfile::setCurrent(profile);
    }
    ~DeviceScope() { DeviceProfile::setCurrent(saved); }
    DeviceProfile saved;
};

} // namespace

class HomeFeed : public ShellFixture {
protected:
    // Hides the base fixture's launch of the same name and adds a fixed seed for the barrage, so
    // its random choices repeat from run to run. The account, the privacy consent and the seed
    // must be in place before launch(), which reads the state it starts from. A failed ASSERT here
    // leaves just this helper, not the calling test.
    void launchSignedIn() {
        storeSignedInAccount();
        agreeToPrivacyPolicy();
        HvBarrageRandom::seed(7);
        launch();
        ASSERT_NE(tabBar(), nullptr) << (root() ? root()->metaObject()->className() : "no root");
    }
    RVNavigationController* homeStack() const {
        return tabBar() ? qobject_cast<RVNavigationController*>(tabBar()->viewControllers().value(0))
                        : nullptr;
    }
    // Takes the root of the home stack, not its top, so the home page is still found while a
    // detail or earn-goods page lies over it. It is null until the tab bar exists and its first
    // stack has a root.
    RVHomePageContainerController* home() const {
        return homeStack()
                   ? qobject_cast<RVHomePageContainerController*>(homeStack()->viewControllers().value(0))
                   : nullptr;
    }
    // Loaded means five categories: "全部" plus the four the server sends. A cached feed does not
    // count by itself, since the one stored in the cache test gives two. On a timeout the failure
    // lists what was on the stack, how many categories it had (-1 when there was no home page) and
    // how many requests went out.
    bool homeLoaded() {
        const bool loaded = advanceUntil([this] { return home() && home()->categoryList().size() == 5; });
        if (!loaded) {
            UIViewController* first = homeStack() ? homeStack()->viewControllers().value(0) : nullptr;
            ADD_FAILURE() << (first ? first->metaObject()->className() : "none") << " home "
                          << (home() ? home()->categoryList().size() : -1) << " asked "
                          << requests("tamrino.goods.list").size();
        }
        return loaded;
    }
    // Selects the category without animation and lets the events run before asking the container
    // for that page's list. The result is null when the container has no such list at the index,
    // so callers check it or call again from inside a poll.
    RVHomePageListController* listAt(int index) {
        home()->pagingView()->listContainerView()->selectIndex(index, false);
        processEvents();
        return dynamic_cast<RVHomePageListController*>(
            home()->pagingView()->listContainerView()->listAtIndex(index));
    }
    // Returns the parameters of the page requests for one category, in the order recorded. The
    // category request uses the same command and is told apart by its get_cate parameter. An empty
    // category matches "全部" and also a request without category_id, because a missing value reads
    // as an empty string.
    QJsonArray pagesAsked(const QString& category) {
        QJsonArray pages;
        for (const QJsonValue& entry : requests("tamrino.goods.list")) {
            const QJsonObject params = entry.toObject().value("params").toObject();
            if (params.value("category_id").toString() == category && !params.contains("get_cate")) {
                pages.append(params);
            }
        }
        return pages;
    }
};

TEST_F(HomeFeed, TheCachedFeedShowsAtStartAndTheFreshOneReplacesIt) {
    VirtualTimeScope time;
    // The cache is written before the launch so that the home page finds it at start. It holds a
    // single category, "昨日精选", which the server does not send, so the cached and the fresh feed
    // cannot be confused.
    UserDefaults::standard().setObject(
        RVHomePageContainerController::kCacheDataKey,
        QVariantMap{{"cate", QVariantList{QVariantMap{{"category_id", "9"}, {"category_name", "昨日精选"}}}},
                    {"award", QVariantList{QVariantMap{{"nickname", "旧人"}, {"total_amount", "1"}}}},
                    {"adv", QVariantList{}},
                    {"job", QVariantMap{{"list", QVariantList{}}}}});
    // The fresh reply waits on the test clock, so the cached page shows first.
    harness.post("delay", {{"cmd", "tamrino.goods.list"}, {"seconds", 2}});
    launchSignedIn();
    ASSERT_NE(home(), nullptr);
    // Asking for the view makes sure that it is loaded before the cached content is checked.
    home()->view();
    processEvents();
    // Two, although one category is cached: "全部" is put in front with an empty id. The fresh reply
    // is still delayed, so these two can have come from the cache alone.
    ASSERT_EQ(home()->categoryList().size(), 2) << "the cache is drawn before any reply";
    EXPECT_EQ(home()->categoryList().at(0).categoryName, "全部");
    EXPECT_EQ(home()->categoryList().at(0).categoryId, "");
    EXPECT_EQ(home()->categoryList().at(1).categoryName, "昨日精选");
    EXPECT_EQ(home()->currentHeaderHeight(), 289) << "no jobs: the short head";

    ASSERT_TRUE(homeLoaded());
    EXPECT_EQ(home()->categoryView()->titles(),
              QStringList({"全部", "美妆个护", "食品生鲜", "家居日用", "数码家电"}));
    // Four are stored while five are shown, because "全部" is added for display and does not go into
    // the saved list.
    EXPECT_EQ(UserDefaults::standard()
                  .objectForKey(RVHomePageContainerController::kCategoryDataKey)
                  .toList()
                  .size(),
              4);
    // The award barrage keeps flying its notices.
    Clock::advance(3);
    processEvents();
    EXPECT_FALSE(home()->headerView()->barrageView()->showBarrages().isEmpty());
    EXPECT_TRUE(UIAccessibilityAudit::problems(home()->view()).isEmpty())
        << UIAccessibilityAudit::report(home()->view()).toStdString();
}

TEST_F(HomeFeed, AnUnchangedFeedIsNotDrawnAgainAndItsBarrageFliesOn) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(homeLoaded());
    // Three seconds give the barrage time to put notices on screen; the check that flying is above
    // zero makes sure there is something to lose.
    Clock::advance(3);
    processEvents();
    // A QPointer turns null when its object is destroyed, so it reveals a head that was rebuilt
    // during the refresh. A raw pointer would be left dangling in that case.
    const QPointer<HvLiveBarrage> barrage = home()->headerView()->barrageView();
    const auto flying = barrage->showBarrages().size();
    ASSERT_GT(flying, 0);

    // A pull-down gets the same feed: the head keeps its barrage mid-flight.
    RefreshHeader* pull = home()->pagingView()->mainTableView()->refreshHeader();
    ASSERT_NE(pull, nullptr);
    pull->beginRefreshing();
    // The header stops refreshing once the reply has been handled, so the comparisons below look
    // at the state after the feed was processed.
    ASSERT_TRUE(advanceUntil([&] { return !pull->isRefreshing(); })) << "the reply ends the pull";
    ASSERT_FALSE(barrage.isNull()) << "the head was drawn again";
    EXPECT_EQ(home()->headerView()->barrageView(), barrage.data());
    // The same barrage object with the same number of notices: the refresh neither replaced it nor
    // emptied and restarted it.
    EXPECT_EQ(barrage->showBarrages().size(), flying);
    EXPECT_EQ(home()->categoryList().size(), 5);
}

TEST_F(HomeFeed, CategoriesPageByTwentyWithTheFooterAndNeverAskForAPageTwice) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(homeLoaded());
    // Held as a QPointer because the container owns the page; if the page went away during the
    // test the pointer would become null.
    const QPointer<RVHomePageListController> list = listAt(1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return list->dataList().size() == 20; }));
    EXPECT_NE(list->listTableView()->refreshFooter(), nullptr) << "a full page adds the load-more footer";
    // One full page has arrived, so the next request will be for page 2.
    EXPECT_EQ(list->pager().nextPage(), 2);

    // The preload and the footer both fire: page 2 goes out once.
    list->didMatchPreLoadingState();
    // The argument true asks for the next page, while false starts again from the first. This call
    // comes while the preload's request is still out, so it must not send a second one.
    list->reqForListData(true);
    // 20 rows of the first page and 6 of the second. Six is fewer than a full page, so there is
    // nothing more to load and the footer goes away.
    ASSERT_TRUE(advanceUntil([&] { return list->dataList().size() == 26; }));
    EXPECT_EQ(list->listTableView()->refreshFooter(), nullptr) << "a short page removes it";
    // The row count alone would not prove a single request, so the server's record is counted:
    // exactly one must carry page "2".
    int pageTwo = 0;
    for (const QJsonValue& params : pagesAsked("1")) {
        pageTwo += params.toObject().value("page").toString() == "2" ? 1 : 0;
    }
    EXPECT_EQ(pageTwo, 1);
    EXPECT_EQ(pagesAsked("1").first().toObject().value("get_adv").toString(), "1");
    EXPECT_EQ(pagesAsked("1").first().toObject().value("sort").toString(), "0");

    // A next page overtaken by a pull-down is dropped, not appended to the fresh rows.
    list->reqForListData(false);
    // The list goes back from 26 rows to the first 20, and the pager must again say that more can
    // be loaded; otherwise the next-page request below would have nothing to ask for.
    ASSERT_TRUE(advanceUntil([&] { return list->dataList().size() == 20 && list->pager().hasMore(); }));
    // The two calls overlap on purpose: the next page is asked for, and the restart follows before
    // that reply can be handled.
    list->reqForListData(true);
    list->reqForListData(false);
    // Two seconds give both replies time to arrive. An outdated page that was appended would leave
    // 26 rows here, not 20.
    Clock::advance(2);
    processEvents();
    ASSERT_TRUE(advanceUntil([&] { return list->pager().nextPage() == 2; }));
    EXPECT_EQ(list->dataList().size(), 20);

    // The empty category says so.
    RVHomePageListController* empty = listAt(4);
    ASSERT_NE(empty, nullptr);
    // Waits for the request itself, because an empty list looks the same before the reply as after
    // it.
    ASSERT_TRUE(advanceUntil([&] { return pagesAsked("4").size() == 1; }));
    processEvents();
    EXPECT_TRUE(empty->dataList().isEmpty());
    EXPECT_EQ(empty->listTableView()->refreshFooter(), nullptr);
}

// Where a placeholder's message sits in the window: it must be on screen to be read.
static bool placeholderOnScreen(QWidget* listView, QWidget* window) {
    YFPlaceholderContainer* container = yf_placeholderContainer(listView);
    auto* placeholder = container ? qobject_cast<RVPlaceholderView*>(container->placeHolderView()) : nullptr;
    // A container can be present while its placeholder is hidden or is of another kind; neither
    // can be read, so both count as not shown.
    if (!placeholder || !placeholder->isVisible()) {
        return false;
    }
    // The message label is measured and not the whole placeholder, whose frame may reach under the
    // tab bar while its text is still readable.
    QLabel* title = placeholder->titleLabel();
    const QRect shown(title->mapTo(window, QPoint(0, 0)), title->size());
    // Above the tab bar, which lies over the list's lower part.
    const QRect uncovered(0, 0, window->width(),
                          window->height() - DeviceProfile::current().bottomBarHeight());
    // contains() asks for the whole label to lie inside, so a message cut off at an edge fails
    // too.
    return uncovered.contains(shown);
}

TEST_F(HomeFeed, ACategoryRowOpensItsDetailWithoutTheBarAndItsShareButtonSharesIt) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(homeLoaded());
    RVHomePageListController* list = listAt(1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return list->dataList().size() == 20; }));
    processEvents();
    // The SKU is kept from the list's data before anything is tapped; both the share request and
    // the opened page are compared with it.
    const QString sku = list->dataList().first().skuId;

    auto* row =
        qobject_cast<RVHomePageListCell*>(list->listTableView()->cellForRowAtIndexPath(IndexPath{0, 0}));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.goods.share").isEmpty(); }));
    EXPECT_EQ(requests("tamrino.goods.share")
                  .last()
                  .toObject()
                  .value("params")
                  .toObject()
                  .value("sku_id")
                  .toString(),
              sku);
    // Lets the share finish and its message go away before the row is selected.
    Clock::advance(4);
    processEvents();

    // Selects the row as the user's choice would, so that the list's own handling opens the page.
    list->listTableView()->selectFromUser(IndexPath{0, 0});
    ASSERT_TRUE(advanceUntil(
        [&] { return qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController()) != nullptr; }));
    auto* page = qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
    EXPECT_EQ(page->skuId(), sku);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == sku; }));
    Clock::advance(1);
    processEvents();
    // The page's own top bar is the only one: no navigation bar, no second back button.
    EXPECT_TRUE(homeStack()->isNavigationBarHidden());
    // Both the stack's setting and the bar widget are checked, since a bar can be marked hidden
    // and still be on screen.
    EXPECT_FALSE(homeStack()->navigationBar()->isVisible());
    QWidget* window = delegate->window();
    // The position is taken in window coordinates: (0, 0) means that the page's bar starts at the
    // very top, with nothing pushing it down.
    EXPECT_EQ(page->topMenuView()->mapTo(window, QPoint(0, 0)), QPoint(0, 0));
    page->listTableView()->setContentOffset({0, 400});
    processEvents();
    EXPECT_EQ(page->topMenuView()->mapTo(window, QPoint(0, 0)), QPoint(0, 0)) << "scrolled, it stays on top";
    saveScreenshot(window, "home-detail-from-row-x");

    // The page has been scrolled by 400, so the way back is tried through the bar's behind layer;
    // an unscrolled page is left through the front one.
    QTest::mouseClick(page->topMenuView()->behindBackButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return homeStack()->topViewController() == home(); }));
    EXPECT_TRUE(homeStack()->isNavigationBarHidden());
}

// A tap anywhere on a goods row opens its detail: on its centre, which is on the price line, on
// the price and on the bonus, as on the picture; the share button keeps its own tap.
TEST_F(HomeFeed, ATapAnywhereOnAGoodsRowOpensItsDetailOnBothPhones) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(profile.name.toStdString());
        // Declared before the clock and the launch, so the screens are built for this device, and
        // destroyed after the clock, so the profile holds until the end of the pass.
        DeviceScope device(profile);
        VirtualTimeScope time;
        launchSignedIn();
        ASSERT_TRUE(homeLoaded());
        RVHomePageListController* list = nullptr;
        // The list is looked up inside the poll, because it may not exist yet the first time.
        // listAt() can be repeated without harm, as it merely selects the same page again.
        ASSERT_TRUE(advanceUntil([&] {
            list = listAt(0);
            return list && list->dataList().size() == 20;
        }));
        Clock::advance(1);
        processEvents();
        QWidget* window = delegate->window();
        const int bottom = window->height() - DeviceProfile::current().bottomBarHeight();
        // A goods row that shows whole in the window, the page scrolled up until one does.
        const auto wholeRow = [&]() -> RVHomePageListCell* {
            // Cells are searched in the whole window and judged by where they really appear.
            // childAt() names the widget that would receive a tap at the centre, so a row covered
            // by another view is rejected even if its frame lies within the limits.
            for (auto* cell : window->findChildren<RVHomePageListCell*>()) {
                const QRect at(cell->mapTo(window, QPoint(0, 0)), cell->size());
                QWidget* hit = cell->isVisible() ? window->childAt(at.center()) : nullptr;
                if (at.top() >= 0 && at.bottom() <= bottom && hit &&
                    (hit == cell || cell->isAncestorOf(hit))) {
                    return cell;
                }
            }
            return nullptr;
        };
        // Up to 40 steps of 40 points, 1600 in total, and it stops as soon as a row shows whole.
        // The limit keeps a page without such a row from looping for ever.
        for (int step = 0; step < 40 && !wholeRow(); ++step) {
            auto* scroll = window->findChild<UIScrollView*>();
            for (auto* candidate : window->findChildren<UIScrollView*>()) {
                // isAncestorOf() is false for the widget itself, so this finds a scroll view
                // around the list and not the list's own table. One that has reached its end is
                // passed over, so that the scrolling can go on in another.
                if (candidate->isVisible() && candidate->isAncestorOf(list->listTableView()) &&
                    candidate->contentOffset().y() < candidate->maximumContentOffset().y()) {
                    scroll = candidate;
                    break;
                }
            }
            if (!scroll) {
                break;
            }
            const QPointF offset = scroll->contentOffset();
            // The step is cut at the scroll view's limit: from offset 80 with a maximum of 100,
            // the result is 100 and not 120.
            scroll->setContentOffset(
                {offset.x(), std::min(offset.y() + 40, scroll->maximumContentOffset().y())}, false);
            settle(0.1);
        }
        RVHomePageListCell* row = wholeRow();
        ASSERT_NE(row, nullptr);
        saveScreenshot(window, QStringLiteral("home-row-taps-%1").arg(profile.hasNotch ? "x" : "8"));
        // Read before the taps, because each tap leaves the home page and comes back to it.
        const QString sku = row->item().skuId;
        // Each point is given in the coordinates of its own view and mapped to the window later,
        // so the table holds for both screen sizes.
        const struct {
            const char* where;
            QWidget* view;
            QPoint at;
        } taps[] = {
            {"the row's centre", row, row->rect().center()},
            {"the price line", row->priceLabel(), row->priceLabel()->rect().center()},
            {"the price's first character", row->priceLabel(), QPoint(4, row->priceLabel()->height() / 2)},
            {"the bonus", row->earnLabel(), row->earnLabel()->rect().center()},
            {"the name", row->nameLabel(), QPoint(8, 8)},
        };
        for (const auto& tap : taps) {
            SCOPED_TRACE(tap.where);
            const QPoint at = tap.view->mapTo(window, tap.at);
            // Makes sure that the point lies on the row before it is tapped. A tap that landed
            // elsewhere would fail for a reason that has nothing to do with the row's handling.
            QWidget* hit = window->childAt(at);
            ASSERT_TRUE(hit && (hit == row || row->isAncestorOf(hit)))
                << "(" << at.x() << "," << at.y() << ") is not on the row";
            // The click is sent to the native window and not to a widget, so Qt itself picks the
            // receiver, as it does for a real tap. Sending it straight to the label would bypass
            // whatever lies above it.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
            processEvents();
            const bool opened = advanceUntil(
                [&] { return qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController()); }, 2);
            EXPECT_TRUE(opened) << "a tap at (" << at.x() << "," << at.y() << ") opened nothing";
            // An expectation and this condition are used here instead of an assertion, so one dead
            // spot is reported and the remaining points are still tried. The pop is needed because
            // each tap must start from the home page.
            if (auto* page = qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController())) {
                EXPECT_EQ(page->skuId(), sku);
                homeStack()->popViewController(false);
                settle(1);
            }
        }
        // The share button lies inside the row, so this tap checks that the button takes it and
        // that it does not also select the row.
        const QPoint share = row->shareButton()->mapTo(window, row->shareButton()->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, share);
        ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.goods.share").isEmpty(); }));
        EXPECT_EQ(homeStack()->topViewController(), home()) << "the share button only shares";
        Clock::advance(4);
        processEvents();
        endProcess();
        // Gives the next phone a new fixture, since the framework itself does this once per test
        // and not once per pass of the loop.
        TearDown();
        SetUp();
    }
}

TEST_F(HomeFeed, TheEmptyAndTheFailedPlaceholdersShowOnScreenAndTheRetryLoads) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(homeLoaded());
    QWidget* window = delegate->window();

    RVHomePageListController* empty = listAt(4);
    ASSERT_NE(empty, nullptr);
    // Polls for the visible position and not for the placeholder's existence, because a message
    // under the tab bar or below the screen would exist and still be of no use.
    ASSERT_TRUE(advanceUntil([&] { return placeholderOnScreen(empty->view(), window); }))
        << "暂无数据 must be readable";
    EXPECT_EQ(pagesAsked("4").size(), 1);
    saveScreenshot(window, "home-empty-category-x");

    // Armed after the home feed and category 4 have been answered, and before category 2 is
    // opened. The single failure is thus kept for that category's first request.
    harness.post("fail",
                 {{"cmd", "tamrino.goods.list"}, {"code", 1}, {"msg", "商品列表获取失败"}, {"times", 1}});
    RVHomePageListController* failed = listAt(2);
    ASSERT_NE(failed, nullptr);
    RVPlaceholderView* placeholder = nullptr;
    // The container and the placeholder are looked up anew on each poll, since they come with the
    // reply. The comparison of the text tells the failure from a placeholder showing something
    // else, and the pointer is kept for the retry tap below.
    ASSERT_TRUE(advanceUntil([&] {
        YFPlaceholderContainer* container = yf_placeholderContainer(failed->view());
        placeholder = container ? qobject_cast<RVPlaceholderView*>(container->placeHolderView()) : nullptr;
        return placeholder && placeholder->titleLabel()->text() == "商品列表获取失败";
    })) << "the failed reply's message is not shown";
    EXPECT_TRUE(placeholderOnScreen(failed->view(), window));
    QTest::mouseClick(placeholder->expandBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return !failed->dataList().isEmpty(); }));
    // Nothing was loaded, so the retry must ask for page 1; a pager that moved on after the
    // failure would ask for page 2 and lose the first twenty goods.
    EXPECT_EQ(pagesAsked("2").last().toObject().value("page").toString(), "1");
    EXPECT_EQ(yf_placeholderContainer(failed->view()), nullptr);
}

TEST_F(HomeFeed, AFailedEarnGoodsCategoryReplyShowsItsMessageAndTheRetryAsksAgain) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(homeLoaded());
    harness.post("fail", {{"cmd", "tamrino.goods.cate"}, {"code", 1}, {"msg", "分类获取失败"}, {"times", 1}});
    // Pushed directly and without animation, so the new page is on top at once. The page is then
    // read back from the stack rather than kept from the new expression.
    homeStack()->pushViewController(new RVEarnGoodsContainerController(), false);
    processEvents();
    auto* earn = qobject_cast<RVEarnGoodsContainerController*>(homeStack()->topViewController());
    ASSERT_NE(earn, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return yf_placeholderContainer(earn->view()) != nullptr; }));
    auto* placeholder =
        qobject_cast<RVPlaceholderView*>(yf_placeholderContainer(earn->view())->placeHolderView());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->titleLabel()->text(), "分类获取失败");
    EXPECT_TRUE(placeholderOnScreen(earn->view(), delegate->window()));

    QTest::mouseClick(placeholder->expandBtn(), Qt::LeftButton);
    // Asked again, and its answer takes the message away.
    ASSERT_TRUE(advanceUntil([&] {
        // Two requests are the failed one and the retry. All three conditions are waited for
        // together, because the request is recorded before its reply has removed the message and
        // filled in the categories.
        return requests("tamrino.goods.cate").size() == 2 &&
               yf_placeholderContainer(earn->view()) == nullptr && earn->categoryList().size() == 5;
    }));
}

TEST_F(HomeFeed, TheEarnGoodsSortHeadCyclesAndAPullDownResetsIt) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(homeLoaded());
    // Without the home's categories kept, the screen's pages are made from its own category
    // reply only, so the page taken below is not one that reply then rebuilds.
    UserDefaults::standard().removeObjectForKey(RVHomePageContainerController::kCategoryDataKey);
    homeStack()->pushViewController(new RVEarnGoodsContainerController(), false);
    processEvents();
    auto* earn = qobject_cast<RVEarnGoodsContainerController*>(homeStack()->topViewController());
    ASSERT_NE(earn, nullptr);
    // The pages are made when the category reply arrives, so index 0 is empty until then.
    ASSERT_TRUE(advanceUntil([&] { return earn->listContainerView()->listAtIndex(0) != nullptr; }));
    const QPointer<RVEarnGoodsListController> list =
        dynamic_cast<RVEarnGoodsListController*>(earn->listContainerView()->listAtIndex(0));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return list->dataList().size() == 20; }));
    EXPECT_EQ(list->bannerList().size(), 3);

    RVHomePageListHead* head = list->listHead();
    // price says which of the two buttons is tapped; the other fields are the sort number and the
    // arrow that each button must show afterwards.
    struct Step {
        bool price;
        unsigned sort;
        const char* earnArrow;
        const char* priceArrow;
    };
    // The order of the steps matters, since each starts from the result of the one before. The
    // earn button goes from 0 to 1 to 2; the price button then takes over with 3, goes on to 4 and
    // returns to 0. The last step shows that the earn button starts at 1 again. Whichever button
    // is not in use shows the default arrow.
    for (const Step& step :
         {Step{false, 1, "icon_homePage_list_sort_down", "icon_homePage_list_sort_default"},
          Step{false, 2, "icon_homePage_list_sort_up", "icon_homePage_list_sort_default"},
          Step{true, 3, "icon_homePage_list_sort_default", "icon_homePage_list_sort_down"},
          Step{true, 4, "icon_homePage_list_sort_default", "icon_homePage_list_sort_up"},
          Step{true, 0, "icon_homePage_list_sort_default", "icon_homePage_list_sort_default"},
          Step{false, 1, "icon_homePage_list_sort_down", "icon_homePage_list_sort_default"}}) {
        SCOPED_TRACE(step.sort);
        QTest::mouseClick(step.price ? static_cast<QWidget*>(head->priceSortButton())
                                     : static_cast<QWidget*>(head->earnSortButton()),
                          Qt::LeftButton);
        EXPECT_EQ(head->sortType(), step.sort);
        EXPECT_EQ(head->earnIndicatorName(), step.earnArrow);
        EXPECT_EQ(head->priceIndicatorName(), step.priceArrow);
        // The head can change without the list asking again, so the latest request must carry the
        // new number too. The last one is read because requests without a category also include
        // the home page's own, and earlier steps.
        ASSERT_TRUE(advanceUntil([&] {
            const QJsonArray asked = pagesAsked("");
            return !asked.isEmpty() &&
                   asked.last().toObject().value("sort").toString() == QString::number(step.sort);
        }));
    }
    // The reset is called directly here: the number returns to 0 and the arrow to its default
    // without a further tap on either button.
    head->clearSortStatus();
    EXPECT_EQ(head->sortType(), 0u);
    EXPECT_EQ(head->earnIndicatorName(), "icon_homePage_list_sort_default");
    EXPECT_TRUE(UIAccessibilityAudit::problems(earn->view()).isEmpty())
        << UIAccessibilityAudit::report(earn->view()).toStdString();
}

TEST_F(HomeFeed, ABannerRoutesThroughTheRouteRegistry) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(homeLoaded());
    // Waits until the three banners are in place, so the head is complete before a tap on one is
    // imitated.
    ASSERT_TRUE(advanceUntil([&] { return home()->headerView()->cycleView()->numberOfPages() == 3; }));
    // The banner's handler is called with an item built here, so the target is fixed and does not
    // depend on what the server's banners point to.
    home()->headerView()->clickBannerItemBlock(
        RVHomePageBannerItem{"1", {}, {}, {{"page", "vesk://goods/details"}, {"key1", "101"}}});
    processEvents();
    auto* detail = qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->skuId(), "101");
    // Brings the home page back on top, so that the next banner can show that nothing was opened.
    homeStack()->popViewController(false);
    Clock::advance(1);
    processEvents();
    ASSERT_EQ(homeStack()->topViewController(), home())
        << homeStack()->topViewController()->metaObject()->className();
    // A class name that no screen answers to opens nothing.
    home()->headerView()->clickBannerItemBlock(RVHomePageBannerItem{"2", {}, {}, {{"page", "QWidget"}}});
    processEvents();
    // "QWidget" is a real class but not a screen of the application, so the stack must be left
    // exactly as it was.
    EXPECT_EQ(homeStack()->topViewController(), home());
}

TEST_F(HomeFeed, ScreenshotsOnBothDevices) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(profile.name.toStdString());
        // The scope restores the profile at the end of each pass, including when an assertion
        // leaves the test early.
        DeviceScope device(profile);
        VirtualTimeScope time;
        launchSignedIn();
        ASSERT_TRUE(homeLoaded());
        ASSERT_TRUE(advanceUntil([&] {
            RVHomePageListController* list = listAt(0);
            return list && list->dataList().size() == 20;
        }));
        // Time is advanced first, so that notices and timed changes have happened, and the wait
        // after it then gives the window time to draw them.
        Clock::advance(4);
        waitFor([] { return false; }, 300);
        const QString suffix = profile.hasNotch ? "x" : "8";
        saveScreenshot(delegate->window(), "home-" + suffix);
        // Pages made from the category reply only (see TheEarnGoodsSortHeadCyclesAndAPullDownResetsIt).
        UserDefaults::standard().removeObjectForKey(RVHomePageContainerController::kCategoryDataKey);
        homeStack()->pushViewController(new RVEarnGoodsContainerController(), false);
        auto* earn = qobject_cast<RVEarnGoodsContainerController*>(homeStack()->topViewController());
        // earn is null if the push put another page on top; checking it inside the poll turns that
        // into a failed wait and not a crash.
        ASSERT_TRUE(advanceUntil([&] {
            auto* page =
                earn ? dynamic_cast<RVEarnGoodsListController*>(earn->listContainerView()->listAtIndex(0))
                     : nullptr;
            return page && page->dataList().size() == 20;
        }));
        waitFor([] { return false; }, 300);
        saveScreenshot(delegate->window(), "earn-goods-" + suffix);
        // Each pass launches the application once, so it is ended and the fixture is rebuilt
        // before the next device; after the last pass the framework's own TearDown finds a fresh
        // fixture.
        endProcess();
        TearDown();
        SetUp();
    }
}
