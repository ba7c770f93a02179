// The contact picker of forwarding by keyboard alone, as a screen reader reads it, on both phone
// profiles: reached from a message's menu in a chat through the whole client.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVForwardDoneAlertView.h"
#include "RVForwardMessageController.h"
#include "RVSelectUsersListView.h"
#include "RVSyncDataManager.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQChatMultiSelect.h"
#include "WQForwardAlertView.h"
#include "WQMT_BaseChatController.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace testing_support;

class ForwardKeyboard : public ProfiledShellFixture {
protected:
    static QString focusedLabel() {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    }
    // The row of the list whose widget has the focus, or -1.
    static int focusedRow(const UITableView* list) {
        auto* cell = qobject_cast<UITableViewCell*>(QApplication::focusWidget());
        const auto path = cell ? list->indexPathForCell(cell) : std::nullopt;
        return path ? path->row : -1;
    }
    // The view of the kind that shows over the window, once it shows; null when none does.
    template <typename View> View* shownOverTheWindow() {
        View* view = nullptr;
        advanceUntil([&] {
            view = nullptr;
            for (View* found : window()->findChildren<View*>()) {
                view = found->isVisible() ? found : view;
            }
            return view != nullptr;
        });
        settle(0.5);
        return view;
    }
    static bool tabTo(const QString& label, int limit = 40) {
        for (int i = 0; i < limit && focusedLabel() != label; ++i) {
            key(Qt::Key_Tab);
        }
        return focusedLabel() == label;
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* receiver =
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(receiver, k, modifiers);
        processEvents();
    }
    // Signed in, in the chat with the service, with conversations with three contacts stored;
    // the picker opened over the chat for its newest message, or null.
    RVForwardMessageController* openPickerFromAChat() {
        bool contactsSynced = false;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(RVContactOfUserSyncDoneNoti, &observer,
                                                        [&](const Notification&) { contactsSynced = true; });
        harness.post("push",
                     {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", QStringLiteral("在吗")}});
        launchOnMessagesTab(0.6);
        if (!advanceUntil([&] { return contactsSynced; })) {
            return nullptr;
        }
        const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
        for (int i = 0; i < names.size(); ++i) {
            RVContactItem contact;
            contact.contactId = 30001 + i;
            contact.groupId = contact.contactId;
            contact.setNickname(names[i]);
            RVChatListItem row;
            row.groupId = contact.contactId;
            row.contactId = contact.contactId;
            row.nickname = names[i];
            row.lastMsgTime = 1'700'000'000 - i;
            if (!RVContactListDBHelper::insertOrReplaceContact(contact) ||
                !RVChatListDBHelper::insertOrUpdateChatListItem(row)) {
                return nullptr;
            }
        }
        WQMT_BaseChatController* chat = openChatWith(kService);
        if (!chat || !advanceUntil([&] { return !chat->messageArray().isEmpty(); })) {
            return nullptr;
        }
        settle(1);
        QApplication::setActiveWindow(window());
        // As the picture viewer's 发送给好友 opens it over the chat.
        WQChatMultiSelect::pushForwardScreen(messagesStack(), {chat->messageArray().last()}, {});
        UINavigationController* stack = messagesStack();
        RVForwardMessageController* picker = nullptr;
        if (!advanceUntil([&] {
                picker = qobject_cast<RVForwardMessageController*>(stack->topViewController());
                return picker && !stack->isTransitioning();
            })) {
            return nullptr;
        }
        settle(1);
        return picker;
    }
};

INSTANTIATE_TEST_SUITE_P(Devices, ForwardKeyboard,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

// A ticked contact reads as selected and an unticked one does not; Space and Return on the row
// with the focus tick and untick it, and the focus stays on that row; 确定's name says how many
// are ticked; the 最近 and 好友 tabs say which of them shows.
TEST_P(ForwardKeyboard, ATickedContactReadsSelectedAndSpaceTicksItKeepingTheFocus) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVForwardMessageController* picker = openPickerFromAChat();
    ASSERT_NE(picker, nullptr);
    UITableView* recent = picker->listView()->recentTableView();
    ASSERT_GE(recent->numberOfRowsInSection(0), 2);
    const auto tab = [&](const char* name) {
        return UIAccessibilityAudit::find(window(), QAccessible::PageTab, QString::fromUtf8(name));
    };
    ASSERT_NE(tab("最近"), nullptr);
    ASSERT_NE(tab("好友"), nullptr);
    EXPECT_TRUE(tab("最近")->state().selected);
    EXPECT_FALSE(tab("好友")->state().selected);

    const auto rowRead = [&](int row) {
        UITableViewCell* cell = recent->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        return cell ? QAccessible::queryAccessibleInterface(cell) : nullptr;
    };
    const auto confirmRead = [&] {
        return UIAccessibilityAudit::label(QAccessible::queryAccessibleInterface(picker->navRightBtn()));
    };
    struct Step {
        int row;
        Qt::Key key;
        bool ticks;
        qsizetype ticked;
    };
    const Step steps[] = {
        {0, Qt::Key_Space, true, 1}, {1, Qt::Key_Return, true, 2}, {1, Qt::Key_Space, false, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        for (int i = 0; i < 40 && focusedRow(recent) != step.row; ++i) {
            key(Qt::Key_Tab);
        }
        ASSERT_EQ(focusedRow(recent), step.row)
            << "Tab never reached the row; on " << focusedLabel().toStdString();
        const QString label = focusedLabel();
        AccessibleEvents events;
        key(step.key);
        settle(0.5);
        // What the AT-SPI bridge passes on as the row's selected state.
        EXPECT_GE(events.count(QAccessible::Selection, recent), 1)
            << "a screen reader is not told of the tick";
        EXPECT_EQ(QApplication::activeWindow(), window()) << "something showed as a window of its own";
        EXPECT_EQ(focusedRow(recent), step.row) << "the focus went to " << focusedLabel().toStdString();
        EXPECT_EQ(focusedLabel(), label);
        EXPECT_EQ(picker->selectDataList().size(), step.ticked);
        ASSERT_NE(rowRead(step.row), nullptr);
        EXPECT_EQ(rowRead(step.row)->state().selected, step.ticks) << "the row reads ticked as it is not";
        EXPECT_EQ(confirmRead(), QStringLiteral("Button '确定(%1)'").arg(step.ticked));
        if (step.row == 1 && step.ticks) {
            saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-ticked-%1").arg(device()));
        }
    }
    EXPECT_TRUE(rowRead(0)->state().selected);
    EXPECT_FALSE(rowRead(1)->state().selected);

    for (int i = 0; i < 40 && focusedLabel() != QStringLiteral("PageTab '好友'"); ++i) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
    }
    ASSERT_EQ(focusedLabel(), QStringLiteral("PageTab '好友'"));
    key(Qt::Key_Return);
    settle(1);
    EXPECT_TRUE(tab("好友")->state().selected);
    EXPECT_FALSE(tab("最近")->state().selected);
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-friends-tab-%1").arg(device()));
}

// 确定 by keyboard asks "发送到 …" with the focus on the question's first control, and a screen
// reader is told of it; Escape there closes only the question: the screen and the picks stay,
// and the focus is back on 确定. 发送 brings "转发成功" with the focus on 关闭, and 进入会话 opens
// the chat with the focus on its 返回, which says whose chat it is.
TEST_P(ForwardKeyboard, TheQuestionsTakeTheFocusAndEscapeClosesOnlyTheQuestion) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVForwardMessageController* picker = openPickerFromAChat();
    ASSERT_NE(picker, nullptr);
    UINavigationController* stack = messagesStack();
    UITableView* recent = picker->listView()->recentTableView();
    for (int i = 0; i < 40 && focusedRow(recent) != 0; ++i) {
        key(Qt::Key_Tab);
    }
    ASSERT_EQ(focusedRow(recent), 0);
    key(Qt::Key_Space);
    settle(0.5);
    ASSERT_EQ(picker->selectDataList().size(), 1);
    const QString confirm = QStringLiteral("Button '确定(1)'");
    ASSERT_TRUE(tabTo(confirm)) << focusedLabel().toStdString();

    ScreenReaderFocus reader;
    key(Qt::Key_Return);
    QPointer<WQForwardAlertView> question = shownOverTheWindow<WQForwardAlertView>();
    ASSERT_FALSE(question.isNull());
    const QString note = QStringLiteral("Button '留言'");
    EXPECT_EQ(focusedLabel(), note) << "the question took no focus";
    EXPECT_TRUE(question->alterView()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(reader.visits(), QStringList{note}) << reader.visits().join(", ").toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-question-%1").arg(device()));

    key(Qt::Key_Escape);
    settle(1);
    EXPECT_EQ(stack->topViewController(), picker) << "Escape on the question left the forwarding screen";
    EXPECT_EQ(picker->selectDataList().size(), 1) << "Escape on the question threw the picks away";
    EXPECT_FALSE(question && question->isVisible()) << "the question still shows";
    EXPECT_EQ(focusedLabel(), confirm);
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-question-escaped-%1").arg(device()));

    key(Qt::Key_Return);
    ASSERT_NE(shownOverTheWindow<WQForwardAlertView>(), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("Button '发送'"))) << focusedLabel().toStdString();
    reader.clear();
    key(Qt::Key_Return);
    RVForwardDoneAlertView* done = shownOverTheWindow<RVForwardDoneAlertView>();
    ASSERT_NE(done, nullptr);
    const QString close = QStringLiteral("Button '关闭'");
    EXPECT_EQ(focusedLabel(), close) << "转发成功 took no focus";
    EXPECT_TRUE(reader.visits().contains(close)) << reader.visits().join(", ").toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-done-%1").arg(device()));

    ASSERT_TRUE(tabTo(QStringLiteral("Button '进入会话'"))) << focusedLabel().toStdString();
    key(Qt::Key_Return);
    WQMT_BaseChatController* chat = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        chat = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
        return chat && !stack->isTransitioning();
    }));
    settle(1);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "the chat opened with nothing focused";
    EXPECT_TRUE(chat->view()->isAncestorOf(focused) || stack->view()->isAncestorOf(focused));
    EXPECT_TRUE(focusedLabel().startsWith(QStringLiteral("Button '返回"))) << focusedLabel().toStdString();
    QAccessibleInterface* back = UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->text(QAccessible::Description).isEmpty())
        << "the chat's 返回 says nothing of whose chat";
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-chat-%1").arg(device()));
}

// Tab passes through 搜索 without a search starting. On 好友, Return on a group's 全选 ticks the group and
// the box reads checked, with the focus still on it; Return on the group's header folds or unfolds it and the
// focus stays there too, though the list makes its headers anew.
TEST_P(ForwardKeyboard, AGroupsTickAllAndHeaderKeepTheFocusAndSayTheirState) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVForwardMessageController* picker = openPickerFromAChat();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("PageTab '好友'"))) << focusedLabel().toStdString();
    EXPECT_EQ(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("取消搜索")), nullptr)
        << "Tab through 搜索 put the picker in search mode";
    key(Qt::Key_Return);
    settle(1);
    const QString tickAllPrefix = QStringLiteral("CheckBox '全选 ");
    for (int i = 0; i < 40 && !focusedLabel().startsWith(tickAllPrefix); ++i) {
        key(Qt::Key_Tab);
    }
    const QString tickAll = focusedLabel();
    ASSERT_TRUE(tickAll.startsWith(tickAllPrefix)) << tickAll.toStdString();
    const QString group = tickAll.mid(tickAllPrefix.size()).chopped(1);
    const auto focusedChecked = [] {
        QAccessibleInterface* box =
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
        return box && box->state().checkable && box->state().checked;
    };
    EXPECT_FALSE(focusedChecked());
    key(Qt::Key_Return);
    settle(0.5);
    EXPECT_EQ(focusedLabel(), tickAll) << "Return on 全选 threw the focus";
    EXPECT_FALSE(picker->selectDataList().isEmpty());
    EXPECT_TRUE(focusedChecked()) << "全选 does not read checked with its group ticked";
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-group-ticked-%1").arg(device()));

    const QString header = QStringLiteral("Button '%1'").arg(group);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedLabel(), header);
    for (int fold = 0; fold < 2; ++fold) {
        key(Qt::Key_Return);
        settle(0.5);
        EXPECT_EQ(focusedLabel(), header) << "Return on the header threw the focus, fold " << fold;
    }
}

// 取消 on the question by keyboard takes the question and its dimmed layer away, and the picks
// with it (the person starts picking again), leaving the focus on the screen.
TEST_P(ForwardKeyboard, CancellingTheQuestionByKeyboardTakesItAway) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVForwardMessageController* picker = openPickerFromAChat();
    ASSERT_NE(picker, nullptr);
    UITableView* recent = picker->listView()->recentTableView();
    for (int i = 0; i < 40 && focusedRow(recent) != 0; ++i) {
        key(Qt::Key_Tab);
    }
    ASSERT_EQ(focusedRow(recent), 0);
    key(Qt::Key_Space);
    settle(0.5);
    ASSERT_TRUE(tabTo(QStringLiteral("Button '确定(1)'"))) << focusedLabel().toStdString();
    key(Qt::Key_Return);
    QPointer<WQForwardAlertView> question = shownOverTheWindow<WQForwardAlertView>();
    ASSERT_FALSE(question.isNull());
    ASSERT_TRUE(tabTo(QStringLiteral("Button '取消'"))) << focusedLabel().toStdString();
    key(Qt::Key_Return);
    settle(1);
    EXPECT_FALSE(question && question->isVisible()) << "the dimmed layer stays after 取消";
    EXPECT_EQ(messagesStack()->topViewController(), picker);
    EXPECT_TRUE(picker->selectDataList().isEmpty());
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && picker->view()->window()->isAncestorOf(focused))
        << "nothing has the focus after 取消";
    // The person starts picking again from the first row.
    for (int i = 0; i < 40 && focusedRow(recent) != 0; ++i) {
        key(Qt::Key_Tab);
    }
    EXPECT_EQ(focusedRow(recent), 0) << "Tab no longer reaches the first row; on "
                                     << focusedLabel().toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-question-cancelled-%1").arg(device()));
}

// A long walk back with Shift+Tab through the friends of an open group, from 确定 with three
// ticked, wraps to the list's last row and climbs it: every stop shows whole where the person
// looks (under no bar or header) and is named, Return at the end presses what has the focus,
// and a screen reader hears no tick change of a row that nobody ticked.
TEST_P(ForwardKeyboard, AWalkBackThroughAnOpenGroupLandsOnRowsThatShowAndTellsNoTickNobodyMade) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVForwardMessageController* picker = openPickerFromAChat();
    ASSERT_NE(picker, nullptr);
    RVSelectUsersListView* listView = picker->listView();
    ASSERT_TRUE(tabTo(QStringLiteral("PageTab '好友'"))) << focusedLabel().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return listView->friendsLoaded(); }));
    settle(1);
    UITableView* friends = listView->friendTableView();
    const QString group = QStringLiteral("Button '新客户'");
    ASSERT_TRUE(tabTo(group)) << focusedLabel().toStdString();
    key(Qt::Key_Return);
    settle(0.5);
    int section = -1;
    for (int s = 0; s < listView->friendDataList().size(); ++s) {
        if (listView->friendDataList()[s].groupItem->branchName == QStringLiteral("新客户")) {
            section = s;
        }
    }
    ASSERT_GE(section, 0);
    ASSERT_GE(friends->numberOfRowsInSection(section), 30) << "the group holds too few friends to walk";
    for (int ticked = 0; ticked < 3; ++ticked) {
        key(Qt::Key_Tab);
        ASSERT_GE(focusedRow(friends), 0) << focusedLabel().toStdString();
        key(Qt::Key_Space);
        settle(0.3);
    }
    ASSERT_EQ(picker->selectDataList().size(), 3);
    // Back up to 确定 past the rows just ticked, which still show.
    const QString confirm = QStringLiteral("Button '确定(3)'");
    for (int i = 0; i < 40 && focusedLabel() != confirm; ++i) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
    }
    ASSERT_EQ(focusedLabel(), confirm);

    const auto shows = [&](QWidget* widget, const QRect& global) {
        // Where a person looks: every corner and the middle of it are its own, not a bar's or
        // a pinned header's laid over it.
        const QRect inner = global.adjusted(2, 2, -2, -2);
        for (const QPoint at :
             {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()}) {
            QWidget* hit = window()->childAt(window()->mapFromGlobal(at));
            if (!hit || !(hit == widget || widget->isAncestorOf(hit))) {
                return false;
            }
        }
        return true;
    };
    AccessibleEvents events;
    QStringList walked;
    for (int step = 1; step <= 30; ++step) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
        settle(0.2);
        const UIKeyboardNavigation::Target now = UIKeyboardNavigation::shared().current();
        QAccessibleInterface* element = UIKeyboardNavigation::accessibleOf(now);
        walked << focusedLabel();
        ASSERT_NE(element, nullptr) << "nothing has the focus after " << step
                                    << " steps: " << walked.join(", ").toStdString();
        EXPECT_FALSE(element->text(QAccessible::Name).isEmpty()) << "stop " << step << " has no name";
        EXPECT_TRUE(shows(now.widget, element->rect()))
            << "stop " << step << " (" << focusedLabel().toStdString() << ") does not show whole";
    }
    SCOPED_TRACE(walked.join(", ").toStdString());
    // Ticks as the walk made none: no row of the list is heard changing its state.
    EXPECT_EQ(events.count(QAccessible::StateChanged, friends), 0);
    EXPECT_EQ(events.count(QAccessible::Selection, friends), 0);

    const qsizetype picked = picker->selectDataList().size();
    const int row = focusedRow(friends);
    ASSERT_GE(row, 0) << "the walk ended off the rows, on " << focusedLabel().toStdString();
    key(Qt::Key_Return);
    settle(0.5);
    EXPECT_NE(picker->selectDataList().size(), picked) << "Return at the end of the walk did nothing";
    EXPECT_EQ(focusedRow(friends), row);
    saveScreenshot(window(), QStringLiteral("e2e-forward-keyboard-walk-back-%1").arg(device()));
}

// Each answer of the questions is heard once, where the person lands: 取消 on 发送到 on the
// picker's first stop (its picks, and 确定 that counted them, gone), 发送 on 转发成功's 关闭, and
// 关闭 there on the screen the picker was opened from. Not first on 确定 as the question hides,
// nor on the picker as it leaves.
TEST_P(ForwardKeyboard, EachAnswerIsHeardOnceWhereTheFocusLands) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVForwardMessageController* picker = openPickerFromAChat();
    ASSERT_NE(picker, nullptr);
    UINavigationController* stack = messagesStack();
    UIViewController* below = stack->viewControllers().value(stack->viewControllers().size() - 2);
    UITableView* recent = picker->listView()->recentTableView();
    const struct {
        const char* answer;
        const char* landing;
        bool asked;
    } steps[] = {{"取消", "返回", true}, {"发送", "关闭", true}, {"关闭", "返回", false}};
    for (const auto& step : steps) {
        const QString answer = QStringLiteral("Button '%1'").arg(QString::fromUtf8(step.answer));
        SCOPED_TRACE(step.answer);
        if (step.asked) {
            for (int i = 0; i < 40 && focusedRow(recent) != 0; ++i) {
                key(Qt::Key_Tab);
            }
            ASSERT_EQ(focusedRow(recent), 0);
            key(Qt::Key_Space);
            settle(0.5);
            ASSERT_TRUE(tabTo(QStringLiteral("Button '确定(1)'"))) << focusedLabel().toStdString();
            key(Qt::Key_Return);
            ASSERT_NE(shownOverTheWindow<WQForwardAlertView>(), nullptr);
        }
        ASSERT_TRUE(tabTo(answer)) << focusedLabel().toStdString();
        AccessibleEvents events;
        key(Qt::Key_Return);
        settle(2);
        EXPECT_TRUE(
            focusedLabel().startsWith(QStringLiteral("Button '%1").arg(QString::fromUtf8(step.landing))))
            << focusedLabel().toStdString();
        EXPECT_EQ(events.focused(), QStringList{focusedLabel()}) << events.focused().join(", ").toStdString();
    }
    EXPECT_EQ(stack->topViewController(), below);
}

// Shift+Tab from 返回 walks the picker's stops in the reverse order of Tab, whether the groups of
// 好友 are folded or one is open: the 全选 and headers of the groups after the last open one too.
TEST_P(ForwardKeyboard, ShiftTabFromBackMeetsWhatTabMeetsInReverse) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVForwardMessageController* picker = openPickerFromAChat();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("PageTab '好友'"))) << focusedLabel().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return picker->listView()->friendsLoaded(); }));
    settle(1);
    const QString back = QStringLiteral("Button '返回'");
    // One round from 返回 back to it.
    const auto round = [&](Qt::KeyboardModifiers modifiers) {
        QStringList met;
        for (int i = 0; i < 80 && (met.isEmpty() || met.last() != back); ++i) {
            key(Qt::Key_Tab, modifiers);
            settle(0.2);
            met << focusedLabel();
        }
        return met;
    };
    for (const QString& opened : {QString(), QStringLiteral("Button '新客户'")}) {
        SCOPED_TRACE(opened.isEmpty() ? "all folded" : "新客户 open");
        if (!opened.isEmpty()) {
            ASSERT_TRUE(tabTo(opened)) << focusedLabel().toStdString();
            key(Qt::Key_Return);
            settle(0.5);
        }
        ASSERT_TRUE(tabTo(back, 80)) << focusedLabel().toStdString();
        const QStringList forward = round(Qt::NoModifier);
        ASSERT_EQ(forward.last(), back);
        const QStringList backward = round(Qt::ShiftModifier);
        QStringList expected(forward.rbegin() + 1, forward.rend());
        expected << back;
        EXPECT_EQ(backward.join(QStringLiteral(", ")).toStdString(),
                  expected.join(QStringLiteral(", ")).toStdString());
    }
}
