// The lists used by keyboard alone and by a screen reader's press, on both phone profiles: the
// chat list, the home tab's goods and the jobs tab. A row opened by Return takes the new screen's
// first stop and gets the focus back on Escape, and a press on a row opens that row, whatever
// the list reloads on the way (rows read, rows arriving above or below).
#include "ShellKeyboardFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "PagingListContainerView.h"
#include "PagingView.h"
#include "RVBigTitleNavigationView.h"
#include "RVButton.h"
#include "RVChatListController.h"
#include "RVContactItem.h"
#include "RVFindJobDetailController.h"
#include "RVFindJobListController.h"
#include "RVGoodsDetailController.h"
#include "RVHomePageContainerController.h"
#include "RVHomePageListController.h"
#include "RVMessageListController.h"
#include "RVSyncDataManager.h"
#include "RVTabBarController.h"
#include "RefreshFooter.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "SwipeActionsView.h"
#include "UIFocusRing.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITabBar.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQAttributedTextView.h"
#include "WQChatNavigationBar.h"
#include "WQMT_BaseChatController.h"
#include "WQMT_InputBarController.h"
#include "WQMessageInputView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTest>

#include <algorithm>

using namespace testing_support;

namespace {

QString keyOf(const RVChatListItem& row) {
    return QStringLiteral("%1/%2").arg(row.groupId).arg(row.categoryType);
}

// The conversation or notice group the screen on top shows, as the chat list keys its rows.
QString openedChatListRow(UINavigationController* stack) {
    UIViewController* top = stack->topViewController();
    if (auto* chat = qobject_cast<WQMT_BaseChatController*>(top); chat && chat->currentChatUser()) {
        return QStringLiteral("%1/0").arg(chat->currentChatUser()->groupId);
    }
    if (auto* notices = qobject_cast<RVMessageListController*>(top)) {
        return keyOf(notices->groupItem());
    }
    return {};
}

int rowOfKey(const RVChatListController* list, const QString& key) {
    // Rows move as they are read and as others arrive: a row is found by its conversation.
    const auto& rows = list->dataList();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (keyOf(*rows[i]) == key) {
            return int(i);
        }
    }
    return -1;
}

// The row's widget in the middle of the list, and what a screen reader holds for it.
QAccessibleInterface* rowElement(UITableView* table, int row) {
    const IndexPath path = IndexPath::forRow(row, 0);
    table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
    processEvents();
    UITableViewCell* cell = table->cellForRowAtIndexPath(path);
    return cell ? QAccessible::queryAccessibleInterface(cell) : nullptr;
}

void press(QAccessibleInterface* element) {
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->actionInterface(), nullptr);
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    processEvents();
}

} // namespace

class ShellListKeyboard : public ShellKeyboard {
protected:
    // Signed in on 消息 with five notice groups and the service's conversation, all unread.
    RVChatListController* launchOnChatListWithRows() {
        launchOnMessagesTab(1);
        auto* list = messagesStack()
                         ? qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0))
                         : nullptr;
        if (!list) {
            return nullptr;
        }
        for (const char* tpl : {"1", "2", "3", "5", "8"}) {
            harness.post("notice/template", {{"uid", kUid}, {"template", tpl}});
        }
        harness.post("push", {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", "你好"}});
        if (!advanceUntil([&] { return list->dataList().size() == 6; })) {
            return nullptr;
        }
        settle(0.5);
        QApplication::setActiveWindow(delegate->window());
        return list;
    }
    // Signed in on the home tab with the first goods page of its first category.
    RVHomePageListController* launchOnGoods() {
        if (!launchOnHome()) {
            return nullptr;
        }
        auto* list = dynamic_cast<RVHomePageListController*>(
            home()->pagingView()->listContainerView()->listAtIndex(0));
        if (!list || !advanceUntil([&] { return list->dataList().size() == 20; })) {
            return nullptr;
        }
        settle(0.5);
        QApplication::setActiveWindow(delegate->window());
        return list;
    }
    // Signed in on the jobs tab with its first page.
    RVFindJobListController* launchOnJobs() {
        launchSignedIn();
        tabBar()->setSelectedIndex(1);
        auto* stack = qobject_cast<UINavigationController*>(tabBar()->selectedViewController());
        auto* list =
            stack ? qobject_cast<RVFindJobListController*>(stack->viewControllers().value(0)) : nullptr;
        if (!list || !advanceUntil([&] { return list->dataList().size() == 20; })) {
            return nullptr;
        }
        settle(0.5);
        QApplication::setActiveWindow(delegate->window());
        return list;
    }
    // Return on the row the focus is on opens a screen on the stack, which has come in once the
    // condition holds; Escape takes it away again. The row then has the focus back.
    void openAndComeBack(UINavigationController* stack, UITableView* table, int row,
                         const std::function<bool()>& opened, const char* what) {
        UIViewController* list = stack->topViewController();
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(advanceUntil([&] { return opened() && !stack->isTransitioning(); }))
            << what << ": Return on row " << row << " opened nothing";
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(
            advanceUntil([&] { return stack->topViewController() == list && !stack->isTransitioning(); }));
        processEvents();
        EXPECT_EQ(focusedRow(table), row) << what << ": back on " << focusedLabel().toStdString();
    }
};

INSTANTIATE_TEST_SUITE_P(Phones, ShellListKeyboard, ::testing::Values(0, 1), ShellKeyboard::phoneName);

// On 消息, Return on each row opens its conversation or notice group with the focus on the new
// screen's first stop, and a screen reader is told of that alone; Escape gives the focus back to
// the row it left, though the list reloads its rows as it shows again (what was read is unread
// no more).
TEST_P(ShellListKeyboard, EachChatListRowOpensAtItsFirstStopAndGetsTheFocusBackOnEscape) {
    VirtualTimeScope time;
    RVChatListController* list = launchOnChatListWithRows();
    ASSERT_NE(list, nullptr);
    UINavigationController* stack = messagesStack();
    UITableView* table = list->listTableView();
    // A chat's 返回 says the count of unread messages elsewhere that shows beside it.
    const auto backOf = [](UIViewController* screen) {
        auto* chat = qobject_cast<WQMT_BaseChatController*>(screen);
        const RVButton* count = chat ? chat->navigationBar()->unreadBadgeLabel() : nullptr;
        return count ? QStringLiteral("Button '返回，%1条未读'").arg(count->title())
                     : QStringLiteral("Button '返回'");
    };
    QList<RVChatListItem> rows;
    for (const auto& row : list->dataList()) {
        rows << *row;
    }
    for (const RVChatListItem& item : rows) {
        ASSERT_TRUE(tabToRow(table, rowOfKey(list, keyOf(item)))) << item.nickname.toStdString();
        const QString rowLabel = focusedLabel();
        const int reloads = list->initDataCount();
        ScreenReaderFocus reader;
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(advanceUntil([&] {
            return stack->topViewController() != list && !stack->isTransitioning();
        })) << rowLabel.toStdString();
        EXPECT_EQ(openedChatListRow(stack), keyOf(item)) << rowLabel.toStdString();
        // What was read shows in the chat's bar once it has counted again (and in the list once it
        // shows again, below).
        advanceFor(WQChatNavigationBar::kNavigationDelay + 0.2);
        const QString back = backOf(stack->topViewController());
        EXPECT_EQ(focusedLabel(), back) << "opened from " << rowLabel.toStdString();
        EXPECT_EQ(reader.visits(), QStringList{back})
            << "opened from " << rowLabel.toStdString() << ": " << reader.visits().join(", ").toStdString();
        EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
        if (item.categoryType == 0) {
            saveScreenshot(delegate->window(), shot("chat-by-return"));
        }
        reader.clear();
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(
            advanceUntil([&] { return stack->topViewController() == list && !stack->isTransitioning(); }));
        EXPECT_TRUE(advanceUntil([&] { return list->initDataCount() > reloads; })) << rowLabel.toStdString();
        processEvents();
        const int now = focusedRow(table);
        EXPECT_TRUE(now >= 0 && keyOf(*list->dataList()[size_t(now)]) == keyOf(item))
            << "back on " << focusedLabel().toStdString() << " from " << rowLabel.toStdString();
        ASSERT_EQ(reader.visits().size(), 1) << reader.visits().join(", ").toStdString();
        EXPECT_TRUE(reader.visits().first().startsWith(QStringLiteral("ListItem '%1").arg(item.nickname)))
            << reader.visits().first().toStdString();
    }
    saveScreenshot(delegate->window(), shot("chat-list-focus-back"));
}

// The same from the chat's composer field, reached by Shift+Tab or by a click (its keyboard
// up): the field's focus goes with its screen, and the row that opened the chat has it back,
// which a screen reader is told of.
TEST_P(ShellListKeyboard, EscapeFromTheComposersFieldGivesTheFocusBackToTheChatsRow) {
    VirtualTimeScope time;
    RVChatListController* list = launchOnChatListWithRows();
    ASSERT_NE(list, nullptr);
    UINavigationController* stack = messagesStack();
    UITableView* table = list->listTableView();
    const auto chatRow = std::find_if(list->dataList().cbegin(), list->dataList().cend(),
                                      [](const auto& row) { return row->categoryType == 0; });
    ASSERT_NE(chatRow, list->dataList().cend());
    const QString key = keyOf(**chatRow);
    const QString nickname = (*chatRow)->nickname;
    for (const bool byClick : {false, true}) {
        const std::string how = byClick ? "by a click" : "by Shift+Tab";
        ASSERT_TRUE(tabToRow(table, rowOfKey(list, key))) << how;
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(advanceUntil([&] {
            return stack->topViewController() != list && !stack->isTransitioning();
        })) << how;
        ASSERT_EQ(openedChatListRow(stack), key);
        advanceFor(WQChatNavigationBar::kNavigationDelay + 0.2);
        auto* chat = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
        ASSERT_NE(chat, nullptr);
        WQAttributedTextView* field = chat->inputBar()->inputView()->inputTextView();
        if (byClick) {
            QTest::mouseClick(field->viewport(), Qt::LeftButton);
            processEvents();
            EXPECT_TRUE(SoftKeyboard::shared().isVisible());
        } else {
            for (int i = 0; i < 6 && QApplication::focusWidget() != field; ++i) {
                pressKey(Qt::Key_Tab, Qt::ShiftModifier);
            }
        }
        ASSERT_EQ(QApplication::focusWidget(), field) << how << ": on " << focusedLabel().toStdString();
        saveScreenshot(delegate->window(), shot(byClick ? "composer-by-click" : "composer-by-shift-tab"));
        ScreenReaderFocus reader;
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(advanceUntil([&] {
            return stack->topViewController() == list && !stack->isTransitioning();
        })) << how;
        processEvents();
        const int now = focusedRow(table);
        EXPECT_TRUE(now >= 0 && keyOf(*list->dataList()[size_t(now)]) == key)
            << how << ": back on " << focusedLabel().toStdString();
        ASSERT_EQ(reader.visits().size(), 1) << how << ": " << reader.visits().join(", ").toStdString();
        EXPECT_TRUE(reader.visits().first().startsWith(QStringLiteral("ListItem '%1").arg(nickname)))
            << how << ": " << reader.visits().first().toStdString();
        saveScreenshot(delegate->window(), shot(byClick ? "row-back-from-click" : "row-back-from-shift-tab"));
    }
}

// A screen reader's press on each row of 消息 opens that row, also when a notice group has
// arrived above it between the reader finding the row and pressing it.
TEST_P(ShellListKeyboard, APressOnEachChatListRowOpensThatRowWhileRowsArrive) {
    VirtualTimeScope time;
    RVChatListController* list = launchOnChatListWithRows();
    ASSERT_NE(list, nullptr);
    UINavigationController* stack = messagesStack();
    QStringList keys;
    for (const auto& row : list->dataList()) {
        keys << keyOf(*row);
    }
    int arriving = 20;
    for (const QString& key : keys) {
        QAccessibleInterface* element = rowElement(list->listTableView(), rowOfKey(list, key));
        ASSERT_NE(element, nullptr) << key.toStdString();
        const QString read = element->text(QAccessible::Name);
        const int rowsBefore = int(list->dataList().size());
        harness.post("notice/template", {{"uid", kUid}, {"template", "1"}, {"msg_type", arriving++}});
        ASSERT_TRUE(advanceUntil([&] { return int(list->dataList().size()) > rowsBefore; }));
        press(element);
        ASSERT_TRUE(advanceUntil([&] {
            return stack->topViewController() != list && !stack->isTransitioning();
        })) << "the press on "
            << read.toStdString() << " opened nothing";
        EXPECT_EQ(openedChatListRow(stack), key) << "pressed " << read.toStdString();
        stack->popViewController(false);
        ASSERT_TRUE(advanceUntil([&] { return stack->topViewController() == list; }));
    }
}

// On the home tab, Return on each goods row opens its detail, and Escape gives the focus back to
// that row.
TEST_P(ShellListKeyboard, EachGoodsRowGetsTheFocusBackOnEscapeFromItsDetail) {
    VirtualTimeScope time;
    RVHomePageListController* list = launchOnGoods();
    ASSERT_NE(list, nullptr);
    UINavigationController* stack = homeStack();
    UITableView* table = list->listTableView();
    for (int row = 0; row < int(list->dataList().size()); ++row) {
        ASSERT_TRUE(tabToRow(table, row)) << row;
        const QString sku = list->dataList().at(row).skuId;
        openAndComeBack(
            stack, table, row,
            [&] {
                auto* page = qobject_cast<RVGoodsDetailController*>(stack->topViewController());
                return page && page->skuId() == sku && page->detailItem().skuItem.sku_id == sku;
            },
            "goods");
    }
    saveScreenshot(delegate->window(), shot("goods-focus-back"));
}

// A screen reader's press on each goods row on screen opens that row's detail, also when the next
// page has arrived below between the reader finding the rows and pressing them.
TEST_P(ShellListKeyboard, APressOnEachGoodsRowOpensThatRowAfterTheNextPageArrives) {
    VirtualTimeScope time;
    RVHomePageListController* list = launchOnGoods();
    ASSERT_NE(list, nullptr);
    UINavigationController* stack = homeStack();
    UITableView* table = list->listTableView();
    QList<QPair<QAccessibleInterface*, QString>> elements;
    for (const IndexPath& path : table->indexPathsForVisibleRows()) {
        UITableViewCell* cell = table->cellForRowAtIndexPath(path);
        elements.append({QAccessible::queryAccessibleInterface(cell), list->dataList().at(path.row).skuId});
    }
    ASSERT_GE(elements.size(), 2);
    ASSERT_NE(table->refreshFooter(), nullptr);
    table->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(advanceUntil([&] { return list->dataList().size() > 20; }));
    for (const auto& [element, sku] : elements) {
        press(element);
        RVGoodsDetailController* page = nullptr;
        ASSERT_TRUE(advanceUntil([&] {
            page = qobject_cast<RVGoodsDetailController*>(stack->topViewController());
            return page && !stack->isTransitioning();
        })) << "the press on "
            << sku.toStdString() << " opened nothing";
        EXPECT_EQ(page->skuId(), sku);
        stack->popViewController(false);
        ASSERT_TRUE(advanceUntil([&] { return stack->viewControllers().size() == 1; }));
    }
}

// On the jobs tab, Return on each job row opens its detail, and Escape gives the focus back to
// that row; a screen reader's press on each job row on screen opens that row's detail, also once
// the next page has arrived below.
TEST_P(ShellListKeyboard, EachJobRowGetsTheFocusBackAndAPressOpensThatRowAfterTheNextPageArrives) {
    VirtualTimeScope time;
    RVFindJobListController* list = launchOnJobs();
    ASSERT_NE(list, nullptr);
    auto* stack = qobject_cast<UINavigationController*>(tabBar()->selectedViewController());
    UITableView* table = list->listTableView();
    for (int row = 0; row < int(list->dataList().size()); ++row) {
        ASSERT_TRUE(tabToRow(table, row)) << row;
        const QString job = list->dataList().at(row).job_id;
        openAndComeBack(
            stack, table, row,
            [&] {
                auto* page = qobject_cast<RVFindJobDetailController*>(stack->topViewController());
                return page && page->jobId() == job && page->detailItem().has_value();
            },
            "jobs");
    }
    saveScreenshot(delegate->window(), shot("jobs-focus-back"));

    table->setContentOffset({0, 0});
    processEvents();
    QList<QPair<QAccessibleInterface*, QString>> elements;
    for (const IndexPath& path : table->indexPathsForVisibleRows()) {
        elements.append({QAccessible::queryAccessibleInterface(table->cellForRowAtIndexPath(path)),
                         list->dataList().at(path.row).job_id});
    }
    ASSERT_GE(elements.size(), 2);
    const int before = int(list->dataList().size());
    ASSERT_NE(table->refreshFooter(), nullptr);
    table->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(advanceUntil([&] { return int(list->dataList().size()) > before; }));
    for (const auto& [element, job] : elements) {
        press(element);
        RVFindJobDetailController* page = nullptr;
        ASSERT_TRUE(advanceUntil([&] {
            page = qobject_cast<RVFindJobDetailController*>(stack->topViewController());
            return page && !stack->isTransitioning();
        })) << "the press on job "
            << job.toStdString() << " opened nothing";
        EXPECT_EQ(page->jobId(), job);
        stack->popViewController(false);
        ASSERT_TRUE(advanceUntil([&] { return stack->viewControllers().size() == 1; }));
    }
}

// On 拿奖金, Tab walks the goods loaded and goes on to the tab bar: the focus walking the rows
// loads no next page under itself. Down on the last row scrolls the list on, which loads one,
// and the focus goes on to its first row.
TEST_P(ShellListKeyboard, TabOnTheHomeTabReachesTheTabBarPastTheGoodsLoaded) {
    VirtualTimeScope time;
    RVHomePageListController* list = launchOnGoods();
    ASSERT_NE(list, nullptr);
    QWidget* tabs = tabBar()->tabBar();
    const auto onTabBar = [&] { return tabs->isAncestorOf(QApplication::focusWidget()); };
    int presses = 0;
    for (; presses < 60 && !onTabBar(); ++presses) {
        pressKey(Qt::Key_Tab);
        // A page asked for arrives before the next press, as it would for a person.
        ASSERT_TRUE(advanceUntil([&] { return !list->pager().isLoading(); }));
    }
    EXPECT_TRUE(onTabBar()) << presses << " presses, on " << focusedLabel().toStdString();
    EXPECT_EQ(list->dataList().size(), 20);
    saveScreenshot(delegate->window(), shot("home-tab-bar-by-tab"));

    UITableView* table = list->listTableView();
    ASSERT_TRUE(tabToRow(table, 19));
    for (int i = 0; i < 20 && list->dataList().size() == 20; ++i) {
        pressKey(Qt::Key_Down);
        ASSERT_TRUE(advanceUntil([&] { return !list->pager().isLoading(); }));
    }
    ASSERT_GT(list->dataList().size(), 20) << "Down past the last row loads no more";
    EXPECT_TRUE(advanceUntil([&] { return focusedRow(table) == 20; })) << focusedLabel().toStdString();
    pressKey(Qt::Key_Down);
    EXPECT_EQ(focusedRow(table), 21) << focusedLabel().toStdString();
}

// On the jobs tab, Down past the last row loaded pulls the next page, and the focus goes on to the
// first row that came, which a screen reader is told of; further Downs walk the rows. A row's
// 我要接单, reached by Tab, names its job.
TEST_P(ShellListKeyboard, DownPastTheLastJobLoadedLandsOnTheNextRowOnceItComes) {
    VirtualTimeScope time;
    RVFindJobListController* list = launchOnJobs();
    ASSERT_NE(list, nullptr);
    UITableView* table = list->listTableView();
    ASSERT_TRUE(tabToRow(table, 19));
    ScreenReaderFocus reader;
    // A page asked for arrives before the next press, as it would for a person.
    const auto pageSettled = [&] {
        return list->dataList().size() > 20 || !table->refreshFooter() ||
               table->refreshFooter()->state() == RefreshState::Idle;
    };
    for (int i = 0; i < 20 && list->dataList().size() == 20; ++i) {
        ASSERT_EQ(focusedRow(table), 19)
            << "Down before the next page left the last row for " << focusedLabel().toStdString();
        pressKey(Qt::Key_Down);
        ASSERT_TRUE(advanceUntil(pageSettled));
    }
    ASSERT_GT(list->dataList().size(), 20) << "Down past the last row loads no more";
    EXPECT_TRUE(advanceUntil([&] { return focusedRow(table) == 20; }))
        << "the focus is on " << focusedLabel().toStdString();
    const QString arrived = focusedLabel();
    EXPECT_TRUE(arrived.startsWith(QStringLiteral("ListItem '"))) << arrived.toStdString();
    EXPECT_TRUE(reader.visits().contains(arrived)) << reader.visits().join(", ").toStdString();
    saveScreenshot(delegate->window(), shot("jobs-next-page-by-down"));
    for (int row = 21; row < 24; ++row) {
        pressKey(Qt::Key_Down);
        EXPECT_EQ(focusedRow(table), row) << "Down went to " << focusedLabel().toStdString();
    }

    pressKey(Qt::Key_Tab);
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '我要接单'"));
    QAccessibleInterface* button =
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    const QString job = list->dataList().at(23).title;
    EXPECT_TRUE(button->text(QAccessible::Name).contains(job) ||
                button->text(QAccessible::Description).contains(job))
        << "我要接单 does not say its job " << job.toStdString() << ": "
        << button->text(QAccessible::Description).toStdString();
    saveScreenshot(delegate->window(), shot("jobs-take-order-by-tab"));
}

// A chat-list row offers its swipe buttons to a screen reader as actions of their titles (删除,
// 置顶, and 回复:好的 while unread), which run without a swipe. From the keyboard the menu key and
// Shift+F10 open them as a swipe does, with the focus on the first; Escape closes them and gives
// the focus back to the row, Return runs the one with the focus, and Delete removes the row as
// the swipe's 删除 does.
TEST_P(ShellListKeyboard, AChatListRowsSwipeButtonsAreItsActionsAndOpenFromTheKeyboard) {
    VirtualTimeScope time;
    // The contacts' sync reloads the list once it has stored them, and a reload closes a row's
    // open buttons, as it does under a finger.
    bool contactsSynced = false;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(RVContactOfUserSyncDoneNoti, &observer,
                                                    [&](const Notification&) { contactsSynced = true; });
    RVChatListController* list = launchOnChatListWithRows();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return contactsSynced && !RVChatListController::isReloadPending(); }));
    UITableView* table = list->listTableView();
    QString service;
    for (const auto& row : list->dataList()) {
        if (row->contactId >= 1) {
            service = keyOf(*row);
        }
    }
    ASSERT_FALSE(service.isEmpty());
    const auto serviceRow = [&] { return rowOfKey(list, service); };
    const auto pinned = [&] { return serviceRow() >= 0 && list->dataList()[size_t(serviceRow())]->sort; };
    const auto onServiceRow = [&] { return serviceRow() >= 0 && focusedRow(table) == serviceRow(); };
    ASSERT_TRUE(tabToRow(table, serviceRow()));
    ASSERT_FALSE(pinned());

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    ASSERT_NE(element->actionInterface(), nullptr);
    const QStringList actions = element->actionInterface()->actionNames();
    for (const QString& action : {QStringLiteral("删除"), QStringLiteral("回复:好的"), QStringLiteral("置顶"),
                                  QAccessibleActionInterface::showMenuAction()}) {
        EXPECT_TRUE(actions.contains(action))
            << action.toStdString() << " not among " << actions.join(", ").toStdString();
    }
    element->actionInterface()->doAction(QStringLiteral("置顶"));
    EXPECT_TRUE(advanceUntil(pinned)) << "the screen reader's 置顶 pinned nothing";
    EXPECT_FALSE(table->swipedIndexPath().has_value()) << "the action slid the row open";
    EXPECT_TRUE(onServiceRow()) << "the focus is on " << focusedLabel().toStdString();

    const QString first = QStringLiteral("Button '取消置顶'");
    // The row's buttons have slid open whole.
    const auto wholeOpen = [&] {
        const auto open = table->swipedIndexPath();
        UITableViewCell* cell = open ? table->cellForRowAtIndexPath(*open) : nullptr;
        auto* strip = cell ? qobject_cast<SwipeActionsView*>(cell->swipeActionsView()) : nullptr;
        return strip && cell->swipeOffset() == strip->totalWidth();
    };
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        SCOPED_TRACE(key == Qt::Key_Menu ? "Menu" : "Shift+F10");
        pressKey(key, modifiers);
        EXPECT_TRUE(advanceUntil([&] {
            return table->swipedIndexPath() == IndexPath::forRow(serviceRow(), 0);
        })) << "the row's buttons did not open";
        EXPECT_TRUE(advanceUntil(wholeOpen));
        EXPECT_EQ(focusedLabel(), first);
        EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
        saveScreenshot(delegate->window(),
                       shot(key == Qt::Key_Menu ? "chat-row-menu-key" : "chat-row-shift-f10"));
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(advanceUntil([&] { return !table->swipedIndexPath().has_value(); }));
        settle(0.5);
        EXPECT_TRUE(onServiceRow()) << "the focus is on " << focusedLabel().toStdString();
        EXPECT_EQ(messagesStack()->topViewController(), list) << "Escape left the list";
    }

    // Return on the first button runs it, and the focus stays on the row, wherever it has moved.
    pressKey(Qt::Key_Menu);
    ASSERT_TRUE(advanceUntil([&] { return table->swipedIndexPath().has_value(); }));
    ASSERT_EQ(focusedLabel(), first);
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(advanceUntil([&] { return !pinned() && !table->swipedIndexPath().has_value(); }));
    settle(0.5);
    EXPECT_TRUE(onServiceRow()) << "the focus is on " << focusedLabel().toStdString();

    const size_t rows = list->dataList().size();
    pressKey(Qt::Key_Delete);
    EXPECT_TRUE(advanceUntil([&] { return serviceRow() < 0 && list->dataList().size() == rows - 1; }))
        << "Delete removed nothing";
    settle(0.5);
    EXPECT_GE(focusedRow(table), 0) << "the focus left the list for " << focusedLabel().toStdString();
    saveScreenshot(delegate->window(), shot("chat-row-deleted"));

    // Tab on past the open row's buttons closes them, as a tap elsewhere does.
    pressKey(Qt::Key_Menu);
    ASSERT_TRUE(advanceUntil([&] { return table->swipedIndexPath().has_value(); }));
    UITableViewCell* open = table->cellForRowAtIndexPath(*table->swipedIndexPath());
    ASSERT_NE(open, nullptr);
    for (int i = 0; i < 8 && open->isAncestorOf(QApplication::focusWidget()); ++i) {
        pressKey(Qt::Key_Tab);
    }
    ASSERT_FALSE(open->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(advanceUntil([&] { return !table->swipedIndexPath().has_value(); }))
        << "the buttons stay open with the focus on " << focusedLabel().toStdString();
}

// A focus ring hides no text: the ring of 清除未读 stays off the title 消息 that the button reaches
// into, and the ring of a chat's 返回 off the count of unread messages laid over its edge; each
// still goes round the middle of its button.
TEST_P(ShellListKeyboard, TheFocusRingHidesNeitherTheTitleNorTheUnreadCountBesideItsButton) {
    VirtualTimeScope time;
    RVChatListController* list = launchOnChatListWithRows();
    ASSERT_NE(list, nullptr);
    QWidget* window = delegate->window();
    const auto inWindow = [window](const QWidget* view, const QRect& rect) {
        return QRect(view->mapTo(window, rect.topLeft()), rect.size());
    };
    // The rectangles the ring is drawn in, in the window.
    const auto ringParts = [window] {
        QList<QRect> parts;
        if (auto* ring = qobject_cast<UIFocusRing*>(UIKeyboardNavigation::shared().focusRing())) {
            for (const QRect& part : ring->parts()) {
                parts << QRect(ring->mapTo(window, part.topLeft()), part.size());
            }
        }
        return parts;
    };
    const auto expectRingClearOf = [&](const QWidget* button, const QRect& text, const char* what) {
        const QList<QRect> parts = ringParts();
        ASSERT_EQ(parts.size(), 1) << what << ": no ring";
        EXPECT_FALSE(parts.first().intersects(text))
            << what << ": the ring " << parts.first().x() << "," << parts.first().y() << " "
            << parts.first().width() << "x" << parts.first().height() << " covers the text at " << text.x()
            << "," << text.y() << " " << text.width() << "x" << text.height();
        EXPECT_TRUE(parts.first().contains(inWindow(button, button->rect()).center()))
            << what << ": the ring is not round its button";
    };

    ASSERT_TRUE(tabTo(QStringLiteral("Button '清除未读'")));
    const QLabel* title = list->titleNavView()->bigTitleLabel();
    const QRect titleText =
        inWindow(title, title->style()->itemTextRect(title->fontMetrics(), title->contentsRect(),
                                                     int(title->alignment()), true, title->text()));
    ASSERT_TRUE(inWindow(list->titleNavView()->clearButton(), list->titleNavView()->clearButton()->rect())
                    .intersects(inWindow(title, title->rect())))
        << "the button no longer reaches into the title";
    expectRingClearOf(list->titleNavView()->clearButton(), titleText, "清除未读");
    saveScreenshot(window, shot("ring-beside-title"));

    UINavigationController* stack = messagesStack();
    const auto chatRow = std::find_if(list->dataList().cbegin(), list->dataList().cend(),
                                      [](const auto& row) { return row->categoryType == 0; });
    ASSERT_NE(chatRow, list->dataList().cend());
    ASSERT_TRUE(tabToRow(list->listTableView(), rowOfKey(list, keyOf(**chatRow))));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(
        advanceUntil([&] { return stack->topViewController() != list && !stack->isTransitioning(); }));
    auto* chat = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return chat->navigationBar()->unreadBadgeLabel() != nullptr; }))
        << "the notices' count never showed beside 返回";
    advanceFor(WQChatNavigationBar::kNavigationDelay + 0.2);
    const RVButton* badge = chat->navigationBar()->unreadBadgeLabel();
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '返回，%1条未读'").arg(badge->title()));
    expectRingClearOf(QApplication::focusWidget(), inWindow(badge, badge->rect()), "返回");
    saveScreenshot(window, shot("ring-beside-unread-count"));
}
