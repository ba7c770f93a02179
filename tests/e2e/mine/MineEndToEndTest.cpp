// The mine tab end to end: figures, income tabs, promotion, income and expenditure, binding a
// collection account and withdrawing, against the in-process platform server.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "AttributedLabel.h"
#include "CategoryTitleView.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "PagingListContainerView.h"
#include "ProgressHUD.h"
#include "RVAccountManager.h"
#include "RVBindAliController.h"
#include "RVBindInfoController.h"
#include "RVButton.h"
#include "RVGradientButton.h"
#include "RVInOutListController.h"
#include "RVMineController.h"
#include "RVMineEarnContainerController.h"
#include "RVMineEarnListCell.h"
#include "RVMineEarnListController.h"
#include "RVMineHeadInfoView.h"
#include "RVMinePromoteContainerController.h"
#include "RVMinePromoteListCell.h"
#include "RVMinePromoteListController.h"
#include "RVPersonalOrderListController.h"
#include "RVTabBarController.h"
#include "RVTextField.h"
#include "RVWithdrawController.h"
#include "RVWithdrawDoneController.h"
#include "RefreshFooter.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "TypedText.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "YFPlaceholderContainer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

using namespace testing_support;

namespace {

// Drives the mine tab of the launched app through taps, key presses and direct controller calls,
// then compares what the widgets show with what the platform server was asked. A typical test
// opens the tab with openMineTab, reaches a pushed screen with top, waits for a list with loaded,
// and reads the logged calls with requests or lastParams. The fixture holds no state of its own,
// but the device profile is shared by the whole process: it must be set before the launch and is
// put back in TearDown. Tests on MineEndToEnd run once, those on MineOnPhone once for each phone
// named at the instantiation.
QString hudText(QWidget* view) {
    const ProgressHUD* hud = ProgressHUD::HUDForView(view);
    // With no HUD on the view this is a null string, so a contains() check inside a wait stays
    // false until the HUD comes. The two labels are joined so that a caller need not know which of
    // them holds the message.
    return hud ? hud->label()->text() + hud->detailsLabel()->text() : QString();
}

} // namespace

class MineEndToEnd : public ShellFixture {
protected:
    // The profile is static state that the phone tests change. Without the reset, a test that sets
    // no profile would launch on whichever phone the test before it had chosen.
    void TearDown() override {
        ShellFixture::TearDown();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    // Launches signed in and opens the mine tab; the page has the server's figures.
    void openMineTab() {
        launchSignedIn();
        tabBar()->setSelectedIndex(3);
        // The wait is tied to the balance of the default signed-in account, 12.5, so a test that
        // signs in another account has to launch by itself. mine() is checked first because the
        // controller may not exist yet when the wait begins. The ASSERT also requires this helper
        // to return void.
        ASSERT_TRUE(advanceUntil(
            [&] { return mine() && mine()->headerView()->amountLabel()->text() == "余额¥12.5"; }));
    }
    // Index 3 is the tab that openMineTab selects. value() gives null for an index out of range,
    // so a tab bar without that tab leads to null here.
    [[nodiscard]] UINavigationController* navigation() const {
        return tabBar() ? qobject_cast<UINavigationController*>(tabBar()->viewControllers().value(3))
                        : nullptr;
    }
    // Takes the bottom of the stack, not the top, so the mine page is found while other screens
    // lie over it. That is what lets a test wait for topViewController() == mine() to see that a
    // pushed screen has gone.
    [[nodiscard]] RVMineController* mine() const {
        return navigation() ? qobject_cast<RVMineController*>(navigation()->viewControllers().value(0))
                            : nullptr;
    }
    // Waits with a limit of 3 for the top screen to be of the asked type, then casts once more, so
    // the outcome of the wait shows as a pointer or null. Callers check for null before use. A top
    // screen that is already of that type is returned at once, without waiting for another.
    // navigation() must not be null here.
    template <typename Screen> Screen* top() {
        advanceUntil([&] { return qobject_cast<Screen*>(navigation()->topViewController()) != nullptr; }, 3);
        return qobject_cast<Screen*>(navigation()->topViewController());
    }
    // Pops without animation and lets time run before the next step, so that step meets the page
    // below and not a change still under way.
    void back() {
        navigation()->popViewController(false);
        advanceFor(0.5);
    }
    // Accepts null, so the result of a dynamic_cast can be passed straight in from a wait. The
    // count must match exactly: waiting for 40 is not met by the 20 rows of the first page.
    static bool loaded(RVMinePagedListController* list, int rows) {
        return list && list->listTableView() && list->listTableView()->numberOfRowsInSection(0) == rows;
    }
    // Reads the newest request of the command only. If none was logged, last() is undefined and
    // the result is an empty object, so a comparison with an expected value fails instead of
    // crashing.
    QJsonObject lastParams(const QString& cmd) {
        return requests(cmd).last().toObject().value("params").toObject();
    }
    // A tab's list may preload its neighbour, so the newest request need not be the tab's own.
    bool askedWithState(const QString& cmd, const QString& state) {
        // The state is compared as text, since that is how it is sent: "1" matches, while a
        // request without a state reads as an empty string and does not.
        for (const QJsonValue& request : requests(cmd)) {
            if (request.toObject().value("params").toObject().value("state").toString() == state) {
                return true;
            }
        }
        return false;
    }
    // Binds an account from 提现 on the mine page (with the window active, for the keyboard), then
    // opens 提现 by a tap on it: the withdrawal page once it has come in, else null.
    RVWithdrawController* bindAndOpenWithdrawal() {
        QWidget* window = delegate->window();
        QApplication::setActiveWindow(window);
        // With no account bound, this button leads to the binding page. Once one is bound, 提现
        // leads to the withdrawal page, which is why the helper goes through it twice.
        mine()->headerView()->clickWithdrawBtn();
        auto* bind = top<RVBindAliController>();
        if (!bind) {
            return nullptr;
        }
        // keyClicks passes characters on as Latin-1, which would lose the Chinese name, so the
        // name goes through typeCharacters and only the plain address uses keyClicks.
        typeCharacters(bind->nameTextField(), "林晓");
        QTest::keyClicks(bind->accountTextField(), "linxiao@example.com");
        QTest::mouseClick(bind->commitBtn(), Qt::LeftButton);
        // The binding page leaves by itself once the account is accepted, so the return of the
        // mine page is the sign of success. A refusal would keep it on top and end in null.
        if (!advanceUntil([&] { return navigation()->topViewController() == mine(); })) {
            return nullptr;
        }
        advanceFor(0.5);
        // The tap is the wait's own condition: it is tried again until it finds the text, and the
        // first hit ends the wait, so just one tap lands.
        if (!advanceUntil([&] { return tapShownText(window, QStringLiteral("提现")); }, 3)) {
            return nullptr;
        }
        // A null from top is passed on to the caller, which must check it.
        auto* withdraw = top<RVWithdrawController>();
        advanceFor(0.6);
        return withdraw;
    }
    // Each picture is also an accessibility check: an empty report passes. The profile's name is
    // part of the file name, so the same screen on two phones gives two pictures. EXPECT lets a
    // walk through several screens go on after a failed audit.
    void shoot(const QString& name) {
        advanceFor(0.6);
        saveScreenshot(delegate->window(),
                       QStringLiteral("mine-%1-%2").arg(name, DeviceProfile::current().name));
        EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString()) << name.toStdString();
    }
};

TEST_F(MineEndToEnd, HeadShowsTheServersFiguresAndEachIncomeTabSendsItsState) {
    VirtualTimeScope time;
    openMineTab();
    const QStringList figures = [&] {
        QStringList texts;
        for (const AttributedLabel* label : mine()->headerView()->figureLabels()) {
            // A label's text is the figure, a line separator and more text; section 0 to 0 keeps
            // what stands before the separator.
            texts << label->text().section(QChar(QChar::LineSeparator), 0, 0);
        }
        return texts;
    }();
    // The figures agree with each other: 102.55 + 97.9 = 200.45. The 49 is also the number of rows
    // the first income tab has once its pages have all been read.
    EXPECT_EQ(figures, (QStringList{"200.45", "102.55", "97.9", "49", "136", "1024", "9"}));

    mine()->headerView()->tapPrizeView();
    auto* income = top<RVMineEarnContainerController>();
    ASSERT_NE(income, nullptr);
    const QStringList states{"0", "1", "2", "3"};
    // A page holds 20 rows. The first two tabs fill their first page, while 12 and 3 rows fit
    // within one.
    const QList<int> rows{20, 20, 12, 3};
    for (int tab = 0; tab < states.size(); ++tab) {
        SCOPED_TRACE(tab);
        income->categoryView()->selectItemAtIndex(tab);
        // The tab is selected before its list is asked for. A list that is missing or of another
        // type becomes null here, which loaded reports as not loaded.
        auto* list = dynamic_cast<RVMineEarnListController*>(income->listContainerView()->listAtIndex(tab));
        ASSERT_TRUE(advanceUntil([&] { return loaded(list, rows[tab]); }));
        EXPECT_TRUE(askedWithState("tamrino.member.user.orders", states[tab]));
        // Each row's state word has its colour.
        for (UITableViewCell* visible : list->listTableView()->visibleCells()) {
            auto* cell = qobject_cast<RVMineEarnListCell*>(visible);
            ASSERT_NE(cell, nullptr);
            // Goes from the cell back to its row and from there to the model, so the colour is
            // checked against the status of the order that this cell stands for. The table has one
            // section, so path.row indexes dataList directly.
            const IndexPath path = *list->listTableView()->indexPathForCell(cell);
            const quint64 status = list->dataList().at(path.row).status;
            EXPECT_EQ(cell->statusLabel()->palette().color(QPalette::WindowText),
                      RVMineEarnListCell::lookForStatus(status).textColor);
            // The last tab, state "3", holds lapsed orders only, so its visible rows must all say
            // so.
            if (tab == 3) {
                EXPECT_EQ(cell->statusLabel()->text(), "已失效");
            }
        }
    }
    // The full first tab pages on: 20, 20, then 9 rows, and the footer goes.
    auto* all = dynamic_cast<RVMineEarnListController*>(income->listContainerView()->listAtIndex(0));
    EXPECT_NE(all->listTableView()->refreshFooter(), nullptr);
    // true asks for the page after those already loaded, while false, used in the placeholder
    // test, starts over at page 1. The preloading call right after it arrives while page 2 is
    // still on its way, as scrolling near the end could make it do.
    all->reqForListData(true);
    all->didMatchPreLoadingState(); // the same page is not asked twice
    ASSERT_TRUE(advanceUntil([&] { return loaded(all, 40); }));
    all->reqForListData(true);
    ASSERT_TRUE(advanceUntil([&] { return loaded(all, 49); }));
    EXPECT_EQ(all->listTableView()->refreshFooter(), nullptr);
    int pageTwo = 0;
    for (const QJsonValue& request : requests("tamrino.member.user.orders")) {
        const QJsonObject params = request.toObject().value("params").toObject();
        // The comparison adds 0 or 1. The state has to be part of it because the tabs share one
        // command, and a page 2 of another tab would otherwise count too.
        pageTwo += params.value("state").toString() == "0" && params.value("page").toString() == "2";
    }
    EXPECT_EQ(pageTwo, 1);
}

TEST_F(MineEndToEnd, PromotionOpensAMembersOrdersAndIncomeAndExpenditurePages) {
    VirtualTimeScope time;
    openMineTab();
    mine()->headerView()->tapPromoteView();
    auto* promotion = top<RVMinePromoteContainerController>();
    ASSERT_NE(promotion, nullptr);
    auto* members =
        dynamic_cast<RVMinePromoteListController*>(promotion->listContainerView()->listAtIndex(0));
    ASSERT_TRUE(advanceUntil([&] { return loaded(members, 12); }));
    // The third tab sends its own index as the state, as the income tabs do.
    promotion->categoryView()->selectItemAtIndex(2);
    auto* none = dynamic_cast<RVMinePromoteListController*>(promotion->listContainerView()->listAtIndex(2));
    ASSERT_TRUE(advanceUntil([&] { return loaded(none, 3); }));
    EXPECT_TRUE(askedWithState("tamrino.member.user.memberSpread", "2"));

    // Goes back to the first tab before a row is picked, so that the tap falls on a list that is
    // showing.
    promotion->categoryView()->selectItemAtIndex(0);
    advanceFor(0.5);
    members->listTableView()->selectFromUser(IndexPath{0, 0});
    auto* orders = top<RVPersonalOrderListController>();
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->title(), "小鹿");
    ASSERT_TRUE(advanceUntil([&] { return loaded(orders, 20); }));
    // The summary covers all 25 orders although only 20 rows are loaded, so it cannot be a count
    // of the rows. Only the start is compared, which leaves the bonus amount open.
    EXPECT_TRUE(orders->summaryLabel()->text().startsWith("已下单25单，奖金¥"));
    const QJsonObject first = lastParams("tamrino.member.user.orders");
    // The member's list uses the same command as the income tabs, and member_id is what narrows it
    // to one person. It must also be sent with page 2, or the further rows would not be that
    // member's; this is checked again below.
    EXPECT_EQ(first.value("member_id").toString(), "20011");
    EXPECT_EQ(first.value("state").toString(), "0");
    orders->reqForListData(true);
    ASSERT_TRUE(advanceUntil([&] { return loaded(orders, 25); }));
    EXPECT_EQ(lastParams("tamrino.member.user.orders").value("page").toString(), "2");
    EXPECT_EQ(lastParams("tamrino.member.user.orders").value("member_id").toString(), "20011");
    // Two screens lie over the mine page here, the member's orders and the promotion page, so two
    // pops are needed.
    back();
    back();

    mine()->listTableView()->selectFromUser(IndexPath{0, 0});
    auto* movements = top<RVInOutListController>();
    ASSERT_NE(movements, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return loaded(movements, 20); }));
    movements->reqForListData(true);
    // 26 movements come as 20 and then 6. After the short page nothing is left to load, so the
    // footer must go.
    ASSERT_TRUE(advanceUntil([&] { return loaded(movements, 26); }));
    EXPECT_EQ(movements->listTableView()->refreshFooter(), nullptr);
}

TEST_F(MineEndToEnd, AMembersRowAndItsOrderListCarryTheSameSummaryLapsedBonusIncluded) {
    VirtualTimeScope time;
    openMineTab();
    mine()->headerView()->tapPromoteView();
    auto* promotion = top<RVMinePromoteContainerController>();
    ASSERT_NE(promotion, nullptr);
    auto* members =
        dynamic_cast<RVMinePromoteListController*>(promotion->listContainerView()->listAtIndex(0));
    ASSERT_TRUE(advanceUntil([&] { return loaded(members, 12); }));
    // Looks rows up by nickname, so the test does not depend on the server's order. An unknown
    // name gives -1, which the ASSERT_GE after each call catches before it is used as a row.
    const auto rowOf = [&](const QString& nickname) {
        for (int i = 0; i < members->dataList().size(); ++i) {
            if (members->dataList().at(i).nickname == nickname) {
                return i;
            }
        }
        return -1;
    };
    // Moves the row to the middle without animation and lets pending events run, so the table has
    // laid it out before its cell is asked for.
    const auto cellAt = [&](int row) {
        members->listTableView()->scrollToRowAtIndexPath(IndexPath{0, row}, UITableViewScrollPosition::Middle,
                                                         false);
        processEvents();
        return qobject_cast<RVMinePromoteListCell*>(
            members->listTableView()->cellForRowAtIndexPath(IndexPath{0, row}));
    };

    // A member without orders: "未下单" and no arrow; the order list still opens.
    const int newcomer = rowOf("新朋友A");
    ASSERT_GE(newcomer, 0);
    RVMinePromoteListCell* quiet = cellAt(newcomer);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->infoLabel()->text(), "未下单");
    EXPECT_FALSE(quiet->indicatorView()->isVisible());
    members->listTableView()->selectFromUser(IndexPath{0, newcomer});
    auto* none = top<RVPersonalOrderListController>();
    ASSERT_NE(none, nullptr);
    // The row says "未下单", but the page for the same member spells out the zeros. No lapsed part is
    // added for a member without orders.
    EXPECT_EQ(none->summaryLabel()->text(), "已下单0单，奖金¥0");
    back();

    const int lapsed = rowOf("晴天");
    ASSERT_GE(lapsed, 0);
    RVMinePromoteListCell* row = cellAt(lapsed);
    ASSERT_NE(row, nullptr);
    // The lapsed 13.75 stands apart from the bonus, which stays at 0. The row and the page opened
    // from it must show the same words, so a change to the summary in one place has to reach the
    // other.
    EXPECT_EQ(row->infoLabel()->text(), "已下单3单，奖金¥0，已失效¥13.75");
    EXPECT_TRUE(row->indicatorView()->isVisible());
    members->listTableView()->selectFromUser(IndexPath{0, lapsed});
    auto* orders = top<RVPersonalOrderListController>();
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->title(), "晴天");
    EXPECT_EQ(orders->summaryLabel()->text(), "已下单3单，奖金¥0，已失效¥13.75");
}

TEST_F(MineEndToEnd, AnIncomeRowsShareButtonSharesItsGoods) {
    VirtualTimeScope time;
    openMineTab();
    mine()->headerView()->tapPrizeView();
    auto* income = top<RVMineEarnContainerController>();
    ASSERT_NE(income, nullptr);
    auto* list = dynamic_cast<RVMineEarnListController*>(income->listContainerView()->listAtIndex(0));
    ASSERT_TRUE(advanceUntil([&] { return loaded(list, 20); }));
    processEvents();
    auto* row =
        qobject_cast<RVMineEarnListCell*>(list->listTableView()->cellForRowAtIndexPath(IndexPath{0, 0}));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->shareBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.goods.share").isEmpty(); }));
    // The sku_id is compared with the data behind row 0, so a button that shared the goods of
    // another row would fail.
    EXPECT_EQ(lastParams("tamrino.goods.share").value("sku_id").toString(), list->dataList().at(0).sku_id);
}

TEST_F(MineEndToEnd, APlaceholderGoesWhenALaterReplyBringsRows) {
    VirtualTimeScope time;
    // Set up before the launch and for one call only: the first request for the movements fails
    // and the next one is answered normally.
    harness.post(
        "fail",
        {{"cmd", "tamrino.member.user.incomeExpend"}, {"code", 1}, {"msg", "网络异常"}, {"times", 1}});
    openMineTab();
    mine()->listTableView()->selectFromUser(IndexPath{0, 0});
    auto* movements = top<RVInOutListController>();
    ASSERT_NE(movements, nullptr);
    // The lookup gives null while the view has no placeholder, so it serves both as the wait here
    // and as the check that it has gone below.
    ASSERT_TRUE(advanceUntil([&] { return yf_placeholderContainer(movements->view()) != nullptr; }));
    // "重新加载" asks for page 1 again and the rows replace the placeholder.
    movements->reqForListData(false);
    ASSERT_TRUE(advanceUntil([&] { return loaded(movements, 20); }));
    EXPECT_EQ(yf_placeholderContainer(movements->view()), nullptr);
}

TEST_F(MineEndToEnd, BindingEnablesWithdrawalAndTheServerJudgesTheAmount) {
    VirtualTimeScope time;
    openMineTab();
    mine()->headerView()->clickWithdrawBtn();
    auto* bind = top<RVBindAliController>();
    ASSERT_NE(bind, nullptr);
    typeCharacters(bind->nameTextField(), "林晓");
    QTest::keyClicks(bind->accountTextField(), "linxiao@example.com");
    // The profile has already been fetched on the way to this page, so the count is taken before
    // the commit and only a rise above it counts as a refresh.
    const int infoRequests = int(requests("tamrino.Member.user.getUserInfo").size());
    QTest::mouseClick(bind->commitBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return navigation()->topViewController() == mine(); }));
    const QJsonObject sent = lastParams("tamrino.Member.user.setUserCollectionAccount");
    // The whole object is compared, so an extra or a missing field fails as well. The type "2"
    // sent here is the collectionType 2 that the local account must hold right after.
    EXPECT_EQ(
        sent,
        (QJsonObject{{"real_name", "林晓"}, {"collection_account", "linxiao@example.com"}, {"type", "2"}}));
    EXPECT_EQ(RVAccountManager::currentAccount()->collectionType, 2u);
    EXPECT_EQ(RVAccountManager::currentAccount()->collectionAccount, "linxiao@example.com");
    // The profile notice refreshes the page.
    EXPECT_TRUE(
        advanceUntil([&] { return requests("tamrino.Member.user.getUserInfo").size() > infoRequests; }));

    mine()->headerView()->clickWithdrawBtn();
    auto* withdraw = top<RVWithdrawController>();
    ASSERT_NE(withdraw, nullptr);
    // 20 is more than the balance of 12.5. The form sends it all the same and leaves the verdict
    // to the server, so this refused request is the first of the two payouts counted below. The
    // button must stay available for another try.
    QTest::keyClicks(withdraw->accountTextField(), "20");
    QTest::mouseClick(withdraw->commitBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return hudText(withdraw->view()).contains("提现金额超过可提现余额"); }));
    EXPECT_TRUE(withdraw->commitBtn()->isAvailable());

    withdraw->accountTextField()->clear();
    QTest::keyClicks(withdraw->accountTextField(), "8.50");
    // A second tap while the first request runs sends nothing.
    QTest::mouseClick(withdraw->commitBtn(), Qt::LeftButton);
    EXPECT_FALSE(withdraw->commitBtn()->isEnabled());
    QTest::mouseClick(withdraw->commitBtn(), Qt::LeftButton);
    // Calls the handler directly, past the disabled button, so the controller itself must also
    // refuse to send while a request is running.
    withdraw->clickCommitBtn();
    auto* done = top<RVWithdrawDoneController>();
    ASSERT_NE(done, nullptr);
    const QJsonArray payouts = requests("tamrino.Member.user.setUserWithdrawal");
    // Two in total: the refused 20 and a single 8.50. The amount goes out as typed, with its
    // trailing zero.
    ASSERT_EQ(payouts.size(), 2);
    EXPECT_EQ(payouts.last().toObject().value("params").toObject().value("amount").toString(), "8.50");
    done->clickDoneBtn();
    // Must be the same form object as before, not a new one, since the checks that follow are
    // about what the payout left behind in it.
    EXPECT_EQ(top<RVWithdrawController>(), withdraw);
    // Back on the form, the payout made: the balance left, and nothing armed to send it again.
    EXPECT_TRUE(advanceUntil([&] { return withdraw->availableLabel()->text() == "可提现:￥4"; }))
        << withdraw->availableLabel()->text().toStdString();
    EXPECT_TRUE(withdraw->accountTextField()->text().isEmpty());
    EXPECT_FALSE(withdraw->commitBtn()->isAvailable());
    QTest::mouseClick(withdraw->commitBtn(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(requests("tamrino.Member.user.setUserWithdrawal").size(), 2);
    back();
    ASSERT_TRUE(advanceUntil([&] { return mine()->headerView()->amountLabel()->text() == "余额¥4"; }));
}

// The parameter is a device profile's name. Each test sets that profile before it launches, so the
// app is laid out for that phone from the start.
class MineOnPhone : public MineEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(MineOnPhone, EveryScreen) {
    {
        // The block keeps virtual time in force for the whole walk, up to and including
        // endProcess().
        VirtualTimeScope time;
        DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
        openMineTab();
        shoot("page");
        mine()->headerView()->tapPrizeView();
        auto* income = top<RVMineEarnContainerController>();
        ASSERT_NE(income, nullptr);
        ASSERT_TRUE(advanceUntil([&] {
            return loaded(
                dynamic_cast<RVMineEarnListController*>(income->listContainerView()->listAtIndex(0)), 20);
        }));
        shoot("income");
        back();
        mine()->headerView()->tapPromoteView();
        auto* promotion = top<RVMinePromoteContainerController>();
        auto* members =
            dynamic_cast<RVMinePromoteListController*>(promotion->listContainerView()->listAtIndex(0));
        ASSERT_TRUE(advanceUntil([&] { return loaded(members, 12); }));
        shoot("promotion");
        members->listTableView()->selectFromUser(IndexPath{0, 1});
        auto* orders = top<RVPersonalOrderListController>();
        ASSERT_NE(orders, nullptr);
        // Row 1 is another member than the one used in the promotion test, so the number of orders
        // is not fixed here; one row is enough for the picture.
        ASSERT_TRUE(advanceUntil([&] { return orders->listTableView()->numberOfRowsInSection(0) > 0; }));
        shoot("member-orders");
        back();
        back();
        mine()->listTableView()->selectFromUser(IndexPath{0, 0});
        auto* movements = top<RVInOutListController>();
        ASSERT_TRUE(advanceUntil([&] { return loaded(movements, 20); }));
        shoot("income-expenditure");
        back();
        mine()->headerView()->clickWithdrawBtn();
        auto* bind = top<RVBindAliController>();
        ASSERT_NE(bind, nullptr);
        // The picture is taken with only the name filled in; the account is typed after it.
        typeCharacters(bind->nameTextField(), "林晓");
        shoot("bind");
        QTest::keyClicks(bind->accountTextField(), "linxiao@example.com");
        QTest::mouseClick(bind->commitBtn(), Qt::LeftButton);
        ASSERT_TRUE(advanceUntil([&] { return navigation()->topViewController() == mine(); }));
        // Pushes the account page directly to take its picture. The way to it by taps, through 设置,
        // is walked in MyAccountShowsANewlyBoundAccountAtOnce.
        navigation()->pushViewController(new RVBindInfoController(), false);
        shoot("bound");
        back();
        mine()->headerView()->clickWithdrawBtn();
        auto* withdraw = top<RVWithdrawController>();
        ASSERT_NE(withdraw, nullptr);
        // 全部 by keyboard fills the balance as the screen shows it (12.50 is 12.5).
        QApplication::setActiveWindow(delegate->window());
        withdraw->allBtn()->setFocus();
        QTest::keyClick(withdraw->allBtn(), Qt::Key_Return);
        processEvents();
        // Compares the field with the label on the same screen and not with a fixed number: if the
        // label reads "可提现:￥12.5", the field must read "12.5".
        EXPECT_EQ(QStringLiteral("可提现:￥") + withdraw->accountTextField()->text(),
                  withdraw->availableLabel()->text());
        shoot("withdraw");
        withdraw->clickCommitBtn();
        auto* done = top<RVWithdrawDoneController>();
        ASSERT_NE(done, nullptr);
        shoot("withdraw-done");
        // The done page's message is read as words, not with the separator that breaks its line.
        EXPECT_EQ(UIAccessibilityAudit::report(done->view()), QString());
        EXPECT_EQ(testing_support::elementsSaying(done->view(), QStringLiteral("预计")),
                  QStringList{QStringLiteral("StaticText '提现成功 预计1个工作日内到账您的支付宝账号'")});
        // 完成 goes back to the form, which shows what is left: all of it was paid out.
        done->clickDoneBtn();
        ASSERT_EQ(top<RVWithdrawController>(), withdraw);
        EXPECT_TRUE(advanceUntil([&] { return withdraw->availableLabel()->text() == "可提现:￥0"; }))
            << withdraw->availableLabel()->text().toStdString();
        shoot("withdraw-after");
        Clock::advance(15);
        endProcess();
    }
}

// The head's user area and its two boxes are buttons that do not list their labels: what the
// labels show (the nickname, the seven figures) is said by the buttons.
TEST_P(MineOnPhone, TheHeadsNicknameAndFiguresAreInTheTree) {
    VirtualTimeScope time;
    DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
    // This account has a balance of 30, which the wait in openMineTab would never match, so the
    // launch is done by hand. The account and the consent are both in place before launch().
    storeSignedInAccount(10002);
    agreeToPrivacyPolicy();
    launch();
    ASSERT_NE(tabBar(), nullptr);
    tabBar()->setSelectedIndex(3);
    ASSERT_TRUE(
        advanceUntil([&] { return mine() && mine()->headerView()->amountLabel()->text() == "余额¥30"; }));
    const QString nickname = mine()->headerView()->nameLabel()->text();
    // The nickname is read from the label, so it must not be empty: a search for an empty string
    // would prove nothing.
    ASSERT_FALSE(nickname.isEmpty());
    for (const QString& shown :
         {nickname, QStringLiteral("30 总奖金"), QStringLiteral("30 已到账"), QStringLiteral("0 未到账"),
          QStringLiteral("3 总单数"), QStringLiteral("12 分享次数"), QStringLiteral("88 浏览次数"),
          QStringLiteral("2 下单人数")}) {
        // Figure and caption are expected with a space between them, although the label itself
        // breaks the line there with a separator.
        EXPECT_FALSE(elementsCarrying(delegate->window(), shown).isEmpty()) << shown.toStdString();
    }
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());
    endProcess();
}

// No stop of the page runs past the window's left or right edge, where a tap or a screen
// reader's press would fall outside the window: the head's arrows (推广订单详情, 我的推广详情)
// end at its edge, their arrows drawn 16 inside the card's right edge.
TEST_P(MineOnPhone, EveryStopLiesWithinTheWindowsWidth) {
    VirtualTimeScope time;
    DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
    openMineTab();
    QWidget* window = delegate->window();
    // An accessible element gives its rectangle in screen coordinates, so the window's is mapped
    // to the same space. Both right edges come from QRect::right(), which is left + width - 1, so
    // a stop that ends exactly at the window's edge passes.
    const QRect screen(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QList<UIKeyboardNavigation::Target> stops = UIKeyboardNavigation::focusOrder(window);
    ASSERT_FALSE(stops.isEmpty());
    for (const UIKeyboardNavigation::Target& stop : stops) {
        QAccessibleInterface* element = UIKeyboardNavigation::accessibleOf(stop);
        ASSERT_NE(element, nullptr);
        const QRect rect = element->rect();
        EXPECT_TRUE(rect.left() >= screen.left() && rect.right() <= screen.right())
            << UIAccessibilityAudit::label(element).toStdString() << " spans " << rect.left() - screen.left()
            << " to " << rect.right() - screen.left() << " of " << screen.width();
    }
    for (const char* name : {"推广订单详情", "我的推广详情"}) {
        QAccessibleInterface* element =
            UIAccessibilityAudit::find(window, QAccessible::Button, QString::fromUtf8(name));
        ASSERT_NE(element, nullptr) << name;
        auto* arrow = qobject_cast<RVButton*>(element->object());
        ASSERT_NE(arrow, nullptr) << name;
        // In a window 375 wide the arrow must end at 359. Together with the width of 44 below and
        // the edge check above, this ties down the button: its pressing area may be rearranged
        // only if the drawn arrow stays where it is.
        EXPECT_EQ(arrow->mapTo(window, QPoint(0, 0)).x() + arrow->imageRect().right(), window->width() - 16)
            << name << ": the arrow moved";
        EXPECT_EQ(element->rect().width(), 44) << name;
    }
}

// With the number pad up, 确认提交 of 提现 shows whole above it and takes the first tap.
TEST_P(MineOnPhone, TheWithdrawalsSubmitStaysAboveTheNumberPad) {
    VirtualTimeScope time;
    DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
    openMineTab();
    QWidget* window = delegate->window();
    RVWithdrawController* withdraw = bindAndOpenWithdrawal();
    ASSERT_NE(withdraw, nullptr);
    RVTextField* amount = withdraw->accountTextField();
    // The click goes to the window at the field's position and not to the field itself, so it
    // finds its target as a real tap would, and with it the focus and the number pad.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      amount->mapTo(window, amount->rect().center()));
    advanceFor(1.0);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    ASSERT_TRUE(amount->hasFocus());
    // An amount has to be in the field before 确认提交 is enabled.
    QTest::keyClicks(amount, "1");
    advanceFor(0.5);
    RVGradientButton* commit = withdraw->commitBtn();
    ASSERT_TRUE(commit->isEnabled());
    const QRect keyboard = SoftKeyboard::shared().frame();
    // Measured only once the pad is up and the amount is typed, as the button may have moved by
    // then. The three checks leave it the space below the page's top and above the pad, clear of
    // the amount field.
    const QRect shown(commit->mapTo(window, QPoint(0, 0)), commit->size());
    EXPECT_LE(shown.bottom(), keyboard.top()) << "the number pad covers 确认提交";
    EXPECT_GE(shown.top(), withdraw->view()->mapTo(window, QPoint(0, 0)).y())
        << "确认提交 went under the bar";
    const QRect field(amount->mapTo(window, QPoint(0, 0)), amount->size());
    EXPECT_FALSE(field.intersects(shown)) << "确认提交 lies over the amount";
    shoot("withdraw-number-pad");

    // Tapped where it shows, with the pad still up. A tap that only put the pad away would send
    // nothing and leave the count at 0.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, shown.center());
    ASSERT_TRUE(advanceUntil([&] { return requests("tamrino.Member.user.setUserWithdrawal").size() == 1; }))
        << "the first tap on 确认提交 sent nothing";
    EXPECT_EQ(lastParams("tamrino.Member.user.setUserWithdrawal").value("amount").toString(), "1");
}

// 全部 from the keyboard tells a reader what it chose: the amount field's value is the whole
// balance, with a value change event, and 全部 reads checked, told as it changes; an amount
// typed over it unchecks 全部, told too.
TEST_P(MineOnPhone, AllTellsAReaderThatTheWholeBalanceIsChosen) {
    VirtualTimeScope time;
    DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
    openMineTab();
    RVWithdrawController* withdraw = bindAndOpenWithdrawal();
    ASSERT_NE(withdraw, nullptr);
    QAbstractButton* all = withdraw->allBtn();
    RVTextField* amount = withdraw->accountTextField();
    QAccessibleInterface* allElement = QAccessible::queryAccessibleInterface(all);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(amount);
    EXPECT_FALSE(allElement->state().checked);
    UIKeyboardNavigation::shared().focus({all, -1});
    // Recording starts after the focus has been moved, so what the move itself announces is not
    // counted.
    AccessibleEvents events;
    QTest::keyClick(all, Qt::Key_Return);
    advanceFor(0.3);
    EXPECT_EQ(field->text(QAccessible::Value), QStringLiteral("12.5"));
    EXPECT_GE(events.countFor(QAccessible::ValueChanged, amount), 1) << "the field's new value was not told";
    EXPECT_TRUE(allElement->state().checked);
    EXPECT_GE(events.countFor(QAccessible::StateChanged, all), 1) << "全部's state was not told";
    // Choosing the whole balance must not carry the keyboard focus off to the amount field.
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, all);
    shoot("withdraw-all");

    // Without the clear, the state change recorded for checking 全部 would also satisfy the count
    // for unchecking it.
    events.clear();
    UIKeyboardNavigation::shared().focus({amount, -1});
    // End puts the cursor behind the last character, so a single Backspace turns "12.5" into
    // "12.". Any change from the full balance has to uncheck 全部.
    QTest::keyClick(amount, Qt::Key_End);
    QTest::keyClick(amount, Qt::Key_Backspace);
    advanceFor(0.3);
    EXPECT_EQ(amount->text(), QStringLiteral("12."));
    EXPECT_FALSE(allElement->state().checked);
    EXPECT_GE(events.countFor(QAccessible::StateChanged, all), 1) << "全部's state was not told";
}

// 我的账户 shows the account bound from it as soon as the binding page has gone.
TEST_P(MineOnPhone, MyAccountShowsANewlyBoundAccountAtOnce) {
    VirtualTimeScope time;
    DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
    openMineTab();
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    // Each step taps a text on the page that the step before it opened. The tap is repeated until
    // the text is there, and time then runs so the new page can come in.
    for (const QString& step : {QStringLiteral("设置"), QStringLiteral("支付宝账号(收款账户)")}) {
        ASSERT_TRUE(advanceUntil([&] { return tapShownText(window, step); }, 5)) << step.toStdString();
        advanceFor(0.6);
    }
    auto* info = top<RVBindInfoController>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->titleLabel()->text(), "未添加收款账户");
    const struct {
        const char* button;
        const char* name;
        const char* account;
    } bindings[] = {{"添加收款账户", "林晓", "linxiao@example.com"},
                    {"更换收款账户", "王芳", "wangfang@example.com"}};
    for (const auto& binding : bindings) {
        SCOPED_TRACE(binding.account);
        ASSERT_TRUE(tapShownText(window, QString::fromUtf8(binding.button)));
        auto* bind = top<RVBindAliController>();
        ASSERT_NE(bind, nullptr);
        advanceFor(0.6);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          bind->nameTextField()->mapTo(window, bind->nameTextField()->rect().center()));
        typeCharacters(bind->nameTextField(), QString::fromUtf8(binding.name));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          bind->accountTextField()->mapTo(window, bind->accountTextField()->rect().center()));
        QTest::keyClicks(bind->accountTextField(), QString::fromUtf8(binding.account));
        advanceFor(0.3);
        ASSERT_TRUE(tapShownText(window, QStringLiteral("确认提交")));
        // The same page object must be on top again. It is not opened anew, so it has to take up
        // the new account by itself.
        ASSERT_TRUE(advanceUntil([&] { return navigation()->topViewController() == info; }));
        advanceFor(0.6);
        EXPECT_EQ(info->titleLabel()->text(), "已添加支付宝");
        // Reads the words as the label draws them, not merely its stored text, so a name or an
        // account missing from the drawing would be noticed.
        const QString holder = UIAccessibility::drawnText(info->holderLabel());
        EXPECT_TRUE(holder.contains(QString::fromUtf8(binding.name)) &&
                    holder.contains(QString::fromUtf8(binding.account)))
            << holder.toStdString();
        // Exactly one element may carry the account: none would leave a reader without it, two
        // would have it read twice.
        EXPECT_TRUE(elementsCarrying(window, QString::fromUtf8(binding.account)).size() == 1);
        EXPECT_EQ(info->changeBtn()->title(), "更换收款账户");
    }
    shoot("my-account-rebound");
}

// The names are resolved by DeviceProfile::named. Adding one here runs all the phone tests on that
// device too.
INSTANTIATE_TEST_SUITE_P(Phones, MineOnPhone, ::testing::Values("x", "8"));

// 确认提交 by keyboard is heard once, where the person lands: on 提现成功's 返回, not first on
// 提现's own 返回, to which the button that turned itself off as the form emptied threw the focus.
TEST_F(MineEndToEnd, ConfirmingAWithdrawalByKeyboardIsHeardOnceOnTheDonePage) {
    VirtualTimeScope time;
    openMineTab();
    RVWithdrawController* withdraw = bindAndOpenWithdrawal();
    ASSERT_NE(withdraw, nullptr);
    UIKeyboardNavigation::shared().focus({withdraw->accountTextField(), -1});
    QTest::keyClicks(QApplication::focusWidget(), "1");
    advanceFor(0.5);
    // Tabs on from the amount for at most 10 stops, so a button that cannot be reached ends the
    // loop and fails the check after it instead of running forever.
    for (int i = 0; i < 10 && !withdraw->commitBtn()->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        advanceFor(0.3);
    }
    ASSERT_TRUE(withdraw->commitBtn()->hasFocus());

    // Made after the tabbing, so its list holds only the focus changes caused by the confirmation.
    AccessibleEvents events;
    QTest::keyClick(withdraw->commitBtn(), Qt::Key_Return);
    ASSERT_NE(top<RVWithdrawDoneController>(), nullptr);
    advanceFor(1.0);
    const QString landed = UIAccessibilityAudit::label(
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    EXPECT_TRUE(landed.startsWith(QStringLiteral("Button '返回"))) << landed.toStdString();
    // The list must hold the landing stop and nothing else; a stop passed through on the way would
    // show up as a second entry and fail the comparison.
    EXPECT_EQ(events.focused(), QStringList{landed}) << events.focused().join(", ").toStdString();
}
