// The messages of a chat from the keyboard alone: one stop between 返回 and the composer, the
// unread count read with 返回, older history loaded by Up and the wheel, a resend from its mark.
#include "ChatKeyboardFixture.h"

INSTANTIATE_TEST_SUITE_P(Devices, ChatKeyboardEndToEnd,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

// The count of unread messages beside 返回 is part of it, as a tap on it goes back: Tab goes from
// 返回 straight to the call button and Shift+Tab straight back, 返回 says the count, the count is
// still read as text of its own, and no focus ring hides its digits.
TEST_P(ChatKeyboardEndToEnd, TheUnreadCountBesideTheBackButtonIsReadWithItAndIsNoStopOfItsOwn) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    auto* rows = qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0));
    ASSERT_NE(rows, nullptr);
    // Unread notices elsewhere give the chat's bar a count.
    for (const char* notice : {"1", "2", "3", "5", "8"}) {
        harness.post("notice/template", {{"uid", kUid}, {"template", notice}});
    }
    ASSERT_TRUE(advanceUntil([&] { return rows->dataList().size() == 6; }));
    settle(0.5);
    QApplication::setActiveWindow(window());
    const auto focusedLabel = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : QApplication::activeWindow(),
                        k, modifiers);
        settle(0.3);
    };
    // Where the focus ring is drawn, in the window.
    const auto ringParts = [this] {
        QList<QRect> parts;
        if (QWidget* ring = UIKeyboardNavigation::shared().focusRing(); ring && ring->isVisible()) {
            for (const QRect& part : qobject_cast<UIFocusRing*>(ring)->parts()) {
                parts << QRect(ring->mapTo(window(), part.topLeft()), part.size());
            }
        }
        return parts;
    };
    bool onRow = false;
    QStringList walked;
    for (int i = 0; i < 60 && !onRow; ++i) {
        key(Qt::Key_Tab);
        walked << focusedLabel();
        onRow = focusedLabel().startsWith(QStringLiteral("ListItem '澜序通客服"));
    }
    ASSERT_TRUE(onRow) << "Tab never reached the chat's row: " << walked.join(", ").toStdString();
    UINavigationController* stack = messagesStack();
    UIViewController* list = stack->topViewController();
    key(Qt::Key_Return);
    ASSERT_TRUE(
        advanceUntil([&] { return stack->topViewController() != list && !stack->isTransitioning(); }));
    auto* chat = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return chat->navigationBar()->unreadBadgeLabel() != nullptr; }))
        << "no count of unread messages showed beside 返回";
    settle(WQChatNavigationBar::kNavigationDelay + 0.6);
    RVButton* badge = chat->navigationBar()->unreadBadgeLabel();
    ASSERT_NE(badge, nullptr);
    const QString count = QStringLiteral("%1条未读").arg(badge->title());
    const QString back = QStringLiteral("Button '返回，%1'").arg(count);
    ASSERT_TRUE(focusedLabel().startsWith(QStringLiteral("Button '返回"))) << focusedLabel().toStdString();
    EXPECT_EQ(focusedLabel().toStdString(), back.toStdString()) << "返回 does not say the count";
    const QRect digits(badge->mapTo(window(), badge->titleRect().toAlignedRect().topLeft()),
                       badge->titleRect().toAlignedRect().size());
    const auto expectDigitsInSight = [&](const char* when) {
        for (const QRect& part : ringParts()) {
            EXPECT_FALSE(part.intersects(digits)) << when << ": the focus ring covers the count";
        }
    };
    expectDigitsInSight("on 返回");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-back-with-count-%1").arg(device()));

    ScreenReaderFocus reader;
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedLabel().toStdString(), "Button '拨打电话'");
    EXPECT_EQ(reader.visits().join(", ").toStdString(), "Button '拨打电话'");
    expectDigitsInSight("after Tab");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-after-back-%1").arg(device()));
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel().toStdString(), back.toStdString()) << "Shift+Tab stopped on the way back";

    EXPECT_EQ(elementsSaying(window(), count).join(", ").toStdString(),
              QStringLiteral("%1, StaticText '%2'").arg(back, count).toStdString())
        << "the count is read with 返回, and as text beside it";
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(window()).toStdString(), "");
    EXPECT_EQ(UIAccessibilityAudit::report(window()).toStdString(), "");

    // A tap on the count still does what 返回 does.
    tap(badge);
    EXPECT_TRUE(advanceUntil([&] { return stack->topViewController() == list && !stack->isTransitioning(); }))
        << "a tap on the count did not go back";
}

// The messages are one stop between 返回 and the composer, however many the chat holds: Tab goes
// into the chat at one message (the newest shown) and its avatar, and on to the composer's field
// in a few presses. The arrows move between the messages; Tab from the bar comes back to the
// message the arrows left the focus at, whose menu then opens for that message; the focus stays
// with that message while older ones come in above it, and Escape leaves the chat as before.
TEST_P(ChatKeyboardEndToEnd, TheMessagesAreOneStopBetweenTheBackButtonAndTheComposer) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    WQAttributedTextView* field = bar()->inputTextView();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : QApplication::activeWindow(),
                        k, modifiers);
        settle(0.3);
    };
    const auto focusBack = [&] {
        for (const UIKeyboardNavigation::Target& stop : UIKeyboardNavigation::focusOrder(window())) {
            if (UIAccessibilityAudit::label(UIKeyboardNavigation::accessibleOf(stop)) ==
                QStringLiteral("Button '返回'")) {
                UIKeyboardNavigation::shared().focus(stop);
            }
        }
    };

    int messages = 30;
    for (const int arriving : {0, 50}) {
        for (int i = 0; i < arriving; ++i) {
            harness.post("push", {{"uid", kUid},
                                  {"from", kService},
                                  {"type", 0},
                                  {"content", QStringLiteral("第%1条").arg(messages + i + 1)}});
        }
        messages += arriving;
        ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("第%1条").arg(messages); }, 20));
        settle(1);
        focusBack();
        ASSERT_EQ(focusedLabel(), QStringLiteral("Button '返回'"));
        QStringList walked;
        for (int i = 0; i < 20 && QApplication::focusWidget() != field; ++i) {
            key(Qt::Key_Tab);
            walked << focusedLabel();
        }
        ASSERT_EQ(QApplication::focusWidget(), field)
            << messages << " messages: " << walked.join(", ").toStdString();
        EXPECT_LE(walked.size(), 6) << messages << " messages: " << walked.join(", ").toStdString();
        ASSERT_EQ(walked.filter(QStringLiteral("ListItem '")).size(), 1) << walked.join(", ").toStdString();
        EXPECT_TRUE(walked.filter(QStringLiteral("ListItem '"))
                        .first()
                        .contains(QStringLiteral("第%1条").arg(messages)))
            << "Tab entered the chat at "
            << walked.filter(QStringLiteral("ListItem '")).first().toStdString();
        EXPECT_EQ(UIAccessibilityAudit::keyboardReport(window()).toStdString(), "");
    }

    // Back into the chat at the newest message; the arrows go through the messages.
    for (int i = 0; i < 4 && !focusedLabel().startsWith(QStringLiteral("ListItem '")); ++i) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
    }
    ASSERT_TRUE(isOnMessage(messages)) << focusedLabel().toStdString();
    UITableView* table = m_chat->messageTableView();
    const double newest = table->contentOffset().y();
    for (int i = 1; i <= 12; ++i) {
        key(Qt::Key_Up);
        ASSERT_TRUE(isOnMessage(messages - i)) << "Up " << i << ": " << focusedLabel().toStdString();
    }
    EXPECT_LT(table->contentOffset().y(), newest) << "the chat did not follow the focus up";
    key(Qt::Key_Down);
    const int left = messages - 11;
    ASSERT_TRUE(isOnMessage(left)) << focusedLabel().toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-messages-by-arrows-%1").arg(device()));

    // Out to the bar and back: the chat is entered again at the message left.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '联系人详情'"));
    key(Qt::Key_Tab);
    ASSERT_TRUE(isOnMessage(left)) << focusedLabel().toStdString();
    key(Qt::Key_Menu);
    EXPECT_EQ(m_chat->menuControllerSelectedIndexPath().row, int(m_chat->messageArray().size()) - 1 - 11)
        << "the menu opened for another message";
    key(Qt::Key_Escape);
    ASSERT_TRUE(isOnMessage(left)) << "Escape gave the focus to " << focusedLabel().toStdString();

    // Older messages come in above it: the focus stays with the message, not with its place.
    const qsizetype shown = m_chat->messageArray().size();
    m_chat->freshMoreMessages();
    ASSERT_TRUE(advanceUntil([&] { return m_chat->messageArray().size() > shown; })) << "no older page came";
    settle(0.5);
    EXPECT_TRUE(isOnMessage(left)) << "the focus went to " << focusedLabel().toStdString();

    UINavigationController* navigation = m_chat->navigationController();
    key(Qt::Key_Escape);
    EXPECT_TRUE(advanceUntil([&] { return navigation->topViewController() != m_chat.data(); }))
        << "Escape on a message no longer leaves the chat";
}

// The history before the first page comes from the keyboard alone: Up from the oldest row loaded
// loads the page before it, as a pull does, the focus staying on that row, in view; further Up
// goes on through the older messages one by one down to the first. There Up loads nothing more.
TEST_P(ChatKeyboardEndToEnd, UpFromTheOldestLoadedRowLoadsTheOlderHistory) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat(41);
    ASSERT_EQ(messagesShown().first(), 22) << "the first page holds the 20 newest";
    focusNewestMessage();
    ASSERT_TRUE(isOnMessage(41)) << focusedLabel().toStdString();
    const auto up = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); };

    QList<int> visited{41};
    int pages = 0;
    for (int i = 0; i < 200 && !historyAtItsBeginning(); ++i) {
        const qsizetype rows = m_chat->messageArray().size();
        const QString before = focusedLabel();
        up();
        ASSERT_TRUE(advanceUntil([&] { return !historyLoading(); }, 20));
        settle(0.3);
        if (m_chat->messageArray().size() > rows) {
            ++pages;
            EXPECT_EQ(focusedLabel(), before) << "page " << pages << ": the focus left its row";
            EXPECT_TRUE(showsInTheChat(UIKeyboardNavigation::shared().current().widget))
                << "page " << pages << ": the row with the focus went out of view";
            if (pages == 1) {
                saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-older-page-%1").arg(device()));
            }
        }
        if (const int number = focusedMessage(); number != 0 && number != visited.last()) {
            visited << number;
        }
    }
    ASSERT_TRUE(historyAtItsBeginning()) << "the history never reached its beginning";
    EXPECT_GE(pages, 2);
    QList<int> everyOne;
    for (int number = 41; number >= 1; --number) {
        everyOne << number;
    }
    EXPECT_EQ(visited, everyOne) << "Up skipped or went back";
    EXPECT_EQ(messagesShown().size(), 41);
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-history-beginning-%1").arg(device()));
    expectNothingMoreLoads(up);
}

// A wheel turned up while the chat is at its top loads the page before, as a pull does, and the
// messages that were on screen stay there; at the beginning of the history it loads nothing more.
TEST_P(ChatKeyboardEndToEnd, AWheelTurnedUpAtTheTopLoadsTheOlderHistory) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat(41);
    UITableView* table = m_chat->messageTableView();
    const auto wheelUp = [table] {
        list_tests::wheel(table, QPoint(table->width() / 2, table->height() / 2), 120);
    };
    for (int page = 1; page <= 10 && !historyAtItsBeginning(); ++page) {
        table->setContentOffset(table->minimumContentOffset());
        settle(0.5);
        ASSERT_FALSE(historyLoading()) << "page " << page << ": the chat loads by itself";
        const QList<int> before = messagesShown();
        ASSERT_TRUE(messageShows(before.first())) << "page " << page;
        wheelUp();
        ASSERT_TRUE(advanceUntil([&] { return !historyLoading(); }, 20));
        settle(0.5);
        if (historyAtItsBeginning()) {
            break;
        }
        ASSERT_GT(messagesShown().size(), before.size()) << "page " << page << ": nothing came";
        EXPECT_TRUE(messageShows(before.first())) << "page " << page << ": the chat jumped";
        if (page == 1) {
            saveScreenshot(window(), QStringLiteral("e2e-chat-wheel-older-page-%1").arg(device()));
        }
    }
    ASSERT_TRUE(historyAtItsBeginning()) << "the history never reached its beginning";
    EXPECT_EQ(messagesShown().size(), 41);
    saveScreenshot(window(), QStringLiteral("e2e-chat-wheel-history-beginning-%1").arg(device()));
    table->setContentOffset(table->minimumContentOffset());
    settle(0.5);
    expectNothingMoreLoads(wheelUp);
}

// A text that did not go is sent again from its red mark, by Return on the mark and by a click:
// the mark gives way to the spinner at once and the focus stays with the message, which says it is
// being sent; then the chat says whether it went. Refused again, the mark comes back; sent, the
// spinner goes, and the server holds the message once.
TEST_P(ChatKeyboardEndToEnd, AMessageResentFromItsMarkShowsAndSaysThatItGoes) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat(3);
    // Every attempt of the send line is refused, for one message.
    const auto refuseOnce = [&] {
        harness.post("fail", {{"cmd", "customer.visitor.msg.send"},
                              {"code", 1},
                              {"msg", QStringLiteral("对方不是您的联系人，无法发送消息")},
                              {"times", 6}});
    };
    refuseOnce();
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    type(QStringLiteral("重发的"));
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("重发的"); }));
    const QString guid = m_chat->messageArray().last()->guid;
    m_chat->inputBar()->resetInputView();
    const auto cell = [&] {
        const int row = m_chat->conversation()->indexOfGuid(guid);
        return qobject_cast<WQBaseMessageCell*>(
            m_chat->messageTableView()->cellForRowAtIndexPath(IndexPath(0, row)));
    };
    const auto marked = [&] { return cell() && cell()->messageResendBtn()->isVisible(); };
    const auto spinning = [&] {
        return cell() && cell()->activityIndicatorView() && cell()->activityIndicatorView()->isVisible();
    };
    ASSERT_TRUE(advanceUntil(marked, 30)) << "the refused text shows no mark";
    settle(3); // the refusal's overlay fades
    const auto onResent = [&] {
        return focusedLabel().startsWith(QStringLiteral("ListItem '")) &&
               focusedLabel().contains(QStringLiteral("重发的"));
    };
    const auto saidOfIt = [](const ScreenReaderAlerts& alerts, const QString& state) {
        return !alerts.said()
                    .filter(QStringLiteral("ListItem '"))
                    .filter(QStringLiteral("重发的"))
                    .filter(state)
                    .isEmpty();
    };

    // By the keyboard: Return on the mark; the server refuses it again.
    refuseOnce();
    UIKeyboardNavigation::shared().focus({cell(), -1});
    for (int i = 0; i < 4 && focusedLabel() != QStringLiteral("Button '重新发送'"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        processEvents();
    }
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '重新发送'"));
    ScreenReaderAlerts alerts;
    ScreenReaderFocus reader;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    processEvents();
    ASSERT_FALSE(reader.visits().isEmpty()) << "the focus went nowhere";
    EXPECT_TRUE(reader.visits().first().startsWith(QStringLiteral("ListItem '")) &&
                reader.visits().first().contains(QStringLiteral("发送中")))
        << "the reader heard " << reader.visits().join(", ").toStdString();
    EXPECT_FALSE(marked()) << "the mark stays after Return";
    EXPECT_TRUE(spinning()) << "no spinner after Return";
    EXPECT_TRUE(onResent()) << "the focus went to " << focusedLabel().toStdString();
    EXPECT_TRUE(focusedLabel().contains(QStringLiteral("发送中"))) << focusedLabel().toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-chat-resend-sending-%1").arg(device()));
    ASSERT_TRUE(advanceUntil(marked, 30)) << "the mark does not come back";
    EXPECT_FALSE(spinning());
    EXPECT_TRUE(saidOfIt(alerts, QStringLiteral("发送失败"))) << alerts.said().join(", ").toStdString();
    EXPECT_TRUE(onResent()) << "the focus went to " << focusedLabel().toStdString();
    settle(3);

    // By a click on the mark; now it goes.
    alerts.clear();
    QTest::mouseClick(cell()->messageResendBtn(), Qt::LeftButton);
    processEvents();
    EXPECT_FALSE(marked()) << "the mark stays after a click";
    EXPECT_TRUE(spinning()) << "no spinner after a click";
    ASSERT_TRUE(advanceUntil(
        [&] { return m_chat->messageArray().value(m_chat->conversation()->indexOfGuid(guid))->status == 0; },
        30));
    processEvents();
    EXPECT_FALSE(marked());
    EXPECT_FALSE(spinning());
    EXPECT_TRUE(saidOfIt(alerts, QStringLiteral("已发送"))) << alerts.said().join(", ").toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-chat-resend-sent-%1").arg(device()));

    int onServer = 0;
    for (const QJsonValue& value :
         harness.get(QStringLiteral("messages?uid=%1").arg(kService)).value("messages").toArray()) {
        onServer += value.toObject().value("promsgid").toString() == guid ? 1 : 0;
    }
    EXPECT_EQ(onServer, 1);
}
