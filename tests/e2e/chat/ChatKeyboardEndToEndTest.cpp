// The newest messages of a long chat stay drawn and clear of the input bar while the keyboard
// opens and closes, on both device profiles; and the chat is usable from the keyboard alone.
#include "ChatKeyboardFixture.h"

INSTANTIATE_TEST_SUITE_P(Devices, ChatKeyboardEndToEnd,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

TEST_P(ChatKeyboardEndToEnd, TheNewestMessageStaysDrawnAboveTheBarAfterTheKeyboardCloses) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    expectNewestShown("at open");

    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    settle(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    type(QStringLiteral("刚发的"));
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("刚发的"); }));
    settle(1);
    expectNewestShown("with the keyboard up");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-up-%1").arg(device()));

    // A tap on the messages closes the keyboard.
    UITableView* table = m_chat->messageTableView();
    QTest::mouseClick(table->contentView(), Qt::LeftButton, {},
                      table->contentView()->mapFrom(table, QPoint(table->width() / 2, 120)));
    settle(1);
    ASSERT_FALSE(SoftKeyboard::shared().isVisible());
    expectNewestShown("after the keyboard closed");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-closed-%1").arg(device()));
}

TEST_P(ChatKeyboardEndToEnd, TheNewestBubblesMenuOpensFromTheKeyboard) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    UITableView* table = m_chat->messageTableView();
    const int last = table->numberOfRowsInSection(0) - 1;
    auto* cell = qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath(0, last)));
    ASSERT_NE(cell, nullptr);
    UIKeyboardNavigation::shared().focus({cell, -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
    settle(0.5);
    EXPECT_EQ(m_chat->menuControllerSelectedIndexPath().row, last);
    EXPECT_NE(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("复制")), nullptr)
        << "the bubble's menu shows";
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-menu-%1").arg(device()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Escape);
    settle(0.5);
    EXPECT_EQ(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("复制")), nullptr)
        << "Escape closes the menu";
    EXPECT_EQ(m_chat->navigationController()->topViewController(), m_chat.data());
}

// Tab from the chat's last control wraps to the back button and leaves the chat at its newest
// message; Shift+Tab wraps back without moving it either.
TEST_P(ChatKeyboardEndToEnd, WrappingTabToTheBackButtonLeavesTheChatWhereItWas) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    UITableView* table = m_chat->messageTableView();
    const double newest = table->contentOffset().y();
    EXPECT_EQ(UIAccessibilityAudit::listOrderReport(window()).toStdString(), "")
        << "the messages are in the tree as they show";
    const QList<UIKeyboardNavigation::Target> order = UIKeyboardNavigation::focusOrder(window());
    ASSERT_FALSE(order.isEmpty());
    UIKeyboardNavigation::shared().focus(order.last());
    ASSERT_EQ(table->contentOffset().y(), newest) << "the last control lies outside the chat";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle(0.5);
    EXPECT_EQ(UIAccessibilityAudit::label(
                  UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current())),
              QStringLiteral("Button '返回'"));
    EXPECT_EQ(table->contentOffset().y(), newest) << "the chat jumped on the wrap";
    expectNewestShown("after Tab wrapped");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-wrap-%1").arg(device()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settle(0.5);
    EXPECT_EQ(table->contentOffset().y(), newest) << "the chat jumped on the wrap back";
    expectNewestShown("after Shift+Tab wrapped back");
}

// With the on-screen keyboard up, one tap on 表情 or 更多 opens its panel, as on the phone: the
// press does not only close the keyboard. The tap is a press and, a moment later, a release at
// the same place in the window.
TEST_P(ChatKeyboardEndToEnd, OneTapOnAPanelButtonActsWhileTheKeyboardIsUp) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    // The panels are made by the tap that first opens them.
    const struct {
        const char* name;
        RVButton* button;
        std::function<QWidget*()> panel;
        unsigned type;
    } cases[] = {
        {"表情", bar()->faceBtn(), [this] { return m_chat->container()->emojiMenuViewIfMade(); },
         WQMT_InputBarController::kEmoji},
        {"更多", bar()->moreBtn(), [this] { return m_chat->container()->moreMenuViewIfMade(); },
         WQMT_InputBarController::kMore},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.name;
        QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
        settle(1);
        ASSERT_TRUE(SoftKeyboard::shared().isVisible()) << c.name;
        const QPoint at = c.button->mapTo(window(), c.button->rect().center());
        QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, at);
        settle(0.1);
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, at);
        settle(1);
        EXPECT_EQ(m_chat->container()->textViewInputViewType(), c.type)
            << c.name << ": one tap opens the panel";
        EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << c.name;
        QWidget* panel = c.panel();
        ASSERT_NE(panel, nullptr) << c.name;
        EXPECT_TRUE(panel->isVisible()) << c.name;
        EXPECT_LE(panel->mapTo(window(), QPoint(0, panel->height())).y(), window()->height()) << c.name;
        EXPECT_GE(panel->mapTo(window(), QPoint(0, 0)).y(), barTop())
            << c.name << ": the panel sits under the bar";
        saveScreenshot(window(),
                       QStringLiteral("e2e-chat-keyboard-one-tap-%1-%2")
                           .arg(c.type == WQMT_InputBarController::kEmoji ? "face" : "more", device()));
        m_chat->inputBar()->resetInputView();
        settle(1);
    }
}

// From the keyboard alone: Return on 表情 opens the emoji panel, which a screen reader then
// finds, and reads its page in screen order also when it opens again; once closed, the panel
// leaves the tree. A message is read once, in its row.
TEST_P(ChatKeyboardEndToEnd, TheTreeHoldsTheOpenPanelOnlyAndEachMessageOnce) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    QWidget* panel = nullptr; // made by the first Return on 表情
    const auto inTree = [](QWidget* view) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view);
        return element && !element->state().invisible;
    };
    const auto pageSays = [&] {
        const QStringList pages = elementsSaying(panel, QStringLiteral("全部表情"));
        return pages.isEmpty() ? QString() : pages.first();
    };
    EXPECT_EQ(elementsSaying(window(), QStringLiteral("全部表情")), QStringList());
    EXPECT_EQ(elementsSaying(window(), QStringLiteral("第30条")).size(), 1)
        << elementsSaying(window(), QStringLiteral("第30条")).join(" | ").toStdString();

    QString firstOpen;
    for (int round = 0; round < 2; ++round) {
        UIKeyboardNavigation::shared().focus({bar()->faceBtn(), -1});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle(1);
        panel = m_chat->container()->emojiMenuViewIfMade();
        ASSERT_NE(panel, nullptr) << round;
        ASSERT_TRUE(inTree(panel)) << round;
        const QString page = pageSays();
        EXPECT_TRUE(page.startsWith(QStringLiteral("ListItem '常用表情, 微笑"))) << page.toStdString();
        if (round == 0) {
            firstOpen = page;
            saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-emoji-panel-%1").arg(device()));
        } else {
            EXPECT_EQ(page, firstOpen) << "the page reads the same when the panel opens again";
        }
        UIKeyboardNavigation::shared().focus({bar()->faceBtn(), -1});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle(1);
        EXPECT_FALSE(inTree(panel)) << round << ": the panel closed for the keyboard";
        m_chat->inputBar()->resetInputView();
        settle(1);
    }
}

// An open panel lies over the chat: Escape closes it and gives the focus back to the button that
// opened it; the next Escape leaves the chat.
TEST_P(ChatKeyboardEndToEnd, EscapeClosesAnOpenPanelBeforeLeavingTheChat) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    UIKeyboardNavigation::shared().focus({bar()->moreBtn(), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle(1);
    QWidget* panel = m_chat->container()->moreMenuViewIfMade();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle(0.5);
    EXPECT_TRUE(panel->isAncestorOf(UIKeyboardNavigation::shared().current().widget))
        << "Tab goes on into the open panel";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle(1);
    ASSERT_NE(m_chat->navigationController(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(m_chat->container()->textViewInputViewType(), WQMT_InputBarController::kNone);
    EXPECT_EQ(m_chat->navigationController()->topViewController(), m_chat.data()) << "the chat stays";
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, bar()->moreBtn());
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-escape-panel-%1").arg(device()));

    UINavigationController* navigation = m_chat->navigationController();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle(1);
    EXPECT_NE(navigation->topViewController(), m_chat.data()) << "the next Escape leaves the chat";
}

// A bubble's menu opened from the keyboard takes the focus: arrows move between its items,
// Escape closes it and gives the focus back to the message, Return picks an item.
TEST_P(ChatKeyboardEndToEnd, TheBubblesMenuIsUsedFromTheKeyboardAlone) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    type(QStringLiteral("可撤回的"));
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("可撤回的"); }));
    m_chat->inputBar()->resetInputView();
    settle(1);
    UITableView* table = m_chat->messageTableView();
    const int last = table->numberOfRowsInSection(0) - 1;
    auto* cell = qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath(0, last)));
    ASSERT_NE(cell, nullptr);

    const auto focusedLabel = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    const auto key = [](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        settle(0.5);
    };

    UIKeyboardNavigation::shared().focus({cell, -1});
    key(Qt::Key_Menu);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '复制'")) << "the focus moves into the menu";
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-menu-focus-%1").arg(device()));
    key(Qt::Key_Right);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '撤回'"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '复制'")) << "Tab stays inside the open menu";
    key(Qt::Key_Escape);
    EXPECT_EQ(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("复制")), nullptr);
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, cell) << "Escape gives the focus back";

    key(Qt::Key_Menu);
    key(Qt::Key_Right);
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '撤回'"));
    key(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("你撤回了一条消息"); }))
        << "Return picks the item";
    EXPECT_EQ(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("撤回")), nullptr);
}

// The composer's edit menu also comes with a left button held still on the field (a finger's
// long press), not only with the right button. It opens just above the field's text, and a
// screen reader meets it in the window as a menu of named items whose press does what a tap does.
TEST_P(ChatKeyboardEndToEnd, AHeldPressOnTheComposerOpensItsEditMenuJustAboveTheTextAsAMenu) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    type(QStringLiteral("草稿"));
    QWidget* field = bar()->inputTextView();
    const QPoint at = bar()->inputTextView()->viewport()->mapTo(window(), QPoint(12, 12));
    QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.7);
    UIEditMenu* menu = bar()->inputTextView()->editMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("拷贝"))) << titles.join(' ').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("换行")));
    EXPECT_TRUE(titles.contains(QStringLiteral("全屏输入")));
    QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.2);
    ASSERT_TRUE(menu->isVisible()) << "the release ends the press, not the menu";

    // Just above the text, inside the window.
    const QRect shown(menu->mapTo(window(), QPoint(0, 0)), menu->size());
    const int fieldTop = field->mapTo(window(), QPoint(0, 0)).y();
    EXPECT_LE(shown.bottom(), fieldTop) << "over the text";
    EXPECT_LE(fieldTop - shown.bottom(), 12)
        << "far above the text: menu at " << shown.y() << ", field at " << fieldTop;
    EXPECT_TRUE(window()->rect().contains(shown));
    saveScreenshot(window(), QStringLiteral("e2e-chat-composer-edit-menu-%1").arg(device()));

    // In the window's tree: the menu, and its items by name.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::PopupMenu);
    QStringList items;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* item = element->child(i);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        items << item->text(QAccessible::Name);
    }
    EXPECT_EQ(items, titles);
    QAccessibleInterface* lineFeed =
        UIAccessibilityAudit::find(window(), QAccessible::MenuItem, QStringLiteral("换行"));
    ASSERT_NE(lineFeed, nullptr) << "the menu is not in the window's tree";
    EXPECT_EQ(UIAccessibilityAudit::report(window()), QString());
    const QString before = bar()->inputTextView()->toPlainText();
    lineFeed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(0.2);
    const QString after = bar()->inputTextView()->toPlainText();
    EXPECT_EQ(after.size(), before.size() + 1) << after.toStdString();
    EXPECT_TRUE(after.contains(QLatin1Char('\n'))) << "the item broke the line";
    EXPECT_FALSE(menu->isVisible()) << "a picked item closes the menu";
}

// The composer's edit menu takes the keys while it shows, however it was opened: the arrows and
// Tab move along its items, Return picks the highlighted one, Escape closes it and leaves the
// focus on the field, and Return never reaches the field (which would send its text).
TEST_P(ChatKeyboardEndToEnd, TheComposersEditMenuTakesTheKeysAndSendsNothing) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    WQAttributedTextView* field = bar()->inputTextView();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    type(QStringLiteral("草稿"));
    const qsizetype messages = m_chat->messageArray().size();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
        settle(0.3);
    };
    const auto highlighted = [&] {
        QAction* action = field->editMenu() ? field->editMenu()->highlightedAction() : nullptr;
        return action ? action->text() : QString();
    };

    // Held open by the left button, as a person with a mouse does.
    const QPoint at = field->viewport()->mapTo(window(), QPoint(12, 12));
    QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.7);
    QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.2);
    UIEditMenu* menu = field->editMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_EQ(highlighted(), QString()) << "opened by the pointer, nothing is highlighted yet";
    key(Qt::Key_Return);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("草稿")) << "Return went to the field";
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << action->text();
    }
    ASSERT_GE(items.size(), 3) << items.join(' ').toStdString();
    ASSERT_TRUE(items.contains(QStringLiteral("换行")));
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), items.at(0));
    key(Qt::Key_Right);
    EXPECT_EQ(highlighted(), items.at(1));
    key(Qt::Key_Tab);
    EXPECT_EQ(highlighted(), items.at(2)) << "Tab stays in the menu";
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(highlighted(), items.at(1));
    while (highlighted() != QStringLiteral("换行") && highlighted() != items.last()) {
        key(Qt::Key_Right);
    }
    ASSERT_EQ(highlighted(), QStringLiteral("换行"));
    EXPECT_EQ(QApplication::focusWidget(), field) << "the field keeps the focus and the soft keyboard";
    saveScreenshot(window(), QStringLiteral("e2e-chat-composer-edit-menu-keys-%1").arg(device()));
    key(Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible()) << "Return picked the item";
    const QString broken = field->toPlainText();
    EXPECT_EQ(QString(broken).remove(QLatin1Char('\n')), QStringLiteral("草稿"))
        << "the line broke at the caret";
    EXPECT_EQ(broken.size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), field);

    // From the keyboard alone: Shift+F10 and the menu key open it with its first item
    // highlighted; Escape closes it with the field as it was.
    for (const auto& [opening, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        key(opening, modifiers);
        if (opening == Qt::Key_Menu) {
            // On a desktop's window the key also comes as a context menu event.
            QContextMenuEvent fromTheKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                         field->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(field, &fromTheKey);
            settle(0.3);
        }
        ASSERT_TRUE(menu->isVisible()) << "key " << opening << " opened nothing";
        EXPECT_EQ(highlighted(), items.at(0));
        key(Qt::Key_Left);
        EXPECT_EQ(highlighted(), items.at(0)) << "the arrows stop at the ends";
        key(Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field) << "Escape gives the focus back to the field";
        EXPECT_EQ(field->toPlainText(), broken);
    }
    settle(1);
    EXPECT_EQ(m_chat->messageArray().size(), messages)
        << "something was sent: " << newestText().toStdString();

    // Nor did the server get anything: a message sent now is the first to reach it (the send
    // line keeps its order). A send whose answer came late is asked again with its guid, which
    // the server stores once.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    type(QStringLiteral("之后"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto received = [&] {
        return harness.get(QStringLiteral("messages?uid=%1").arg(kService)).value("messages").toArray();
    };
    ASSERT_TRUE(advanceUntil([&] { return !received().isEmpty(); })) << "the message sent after never came";
    const QJsonArray stored = received();
    ASSERT_EQ(stored.size(), 1) << "stored once";
    EXPECT_TRUE(stored.first().toObject().value("content").toString().contains(QStringLiteral("之后")))
        << "the server got " << stored.first().toObject().value("content").toString().toStdString();
    QSet<QString> guids;
    for (const QJsonValue& request : requests(QStringLiteral("customer.visitor.msg.send"))) {
        const QJsonObject params = request.toObject().value("params").toObject();
        EXPECT_TRUE(params.value("content").toString().contains(QStringLiteral("之后")))
            << "the client sent " << params.value("content").toString().toStdString();
        guids.insert(params.value("pro_msg_id").toString());
    }
    EXPECT_EQ(guids.size(), 1) << "a send asked again is the same message";
    const auto shown =
        std::count_if(m_chat->messageArray().begin(), m_chat->messageArray().end(),
                      [](const auto& message) { return message->content == QStringLiteral("之后"); });
    EXPECT_EQ(shown, 1) << "and the chat shows it once";
}

// The soft keyboard's return key in the composer reads 发送, as the composer's key is a send
// key: a tap sends what was typed, once, and nothing while the field is empty. No key on it says
// it would break the line.
TEST_P(ChatKeyboardEndToEnd, TheComposersReturnKeyReadsSendAndSendsWhatWasTyped) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    WQAttributedTextView* field = bar()->inputTextView();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    settle(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(softReturnKeyCaption(), QStringLiteral("发送"));
    EXPECT_EQ(elementsSaying(SoftKeyboard::shared().view(), QStringLiteral("换行")), QStringList());
    EXPECT_EQ(elementsSaying(SoftKeyboard::shared().view(), QStringLiteral("发送")),
              QStringList{QStringLiteral("Button '发送'")});
    const qsizetype messages = m_chat->messageArray().size();
    ASSERT_TRUE(tapSoftKey(QStringLiteral("发送")));
    settle(1);
    EXPECT_EQ(m_chat->messageArray().size(), messages) << "the empty field sent something";

    for (const char* key : {"h", "i"}) {
        ASSERT_TRUE(tapSoftKey(QString::fromUtf8(key)));
    }
    ASSERT_EQ(field->toPlainText(), QStringLiteral("hi"));
    saveScreenshot(window(), QStringLiteral("e2e-chat-composer-send-key-%1").arg(device()));
    ASSERT_TRUE(tapSoftKey(QStringLiteral("发送")));
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("hi"); }));
    EXPECT_EQ(m_chat->messageArray().size(), messages + 1);
    EXPECT_TRUE(advanceUntil([&] {
        return requests(QStringLiteral("customer.visitor.msg.send")).size() == 1;
    })) << "the server did not get the one send";
    EXPECT_EQ(field->toPlainText(), QString()) << "the sent text stays in the field";
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
}

// A chat opened by Return on its row starts on 返回, which a screen reader reads with the chat's
// title, so the person hears whose chat opened.
TEST_P(ChatKeyboardEndToEnd, AChatOpenedByReturnSaysWhoseChatItIs) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    harness.post("push",
                 {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", QStringLiteral("你好")}});
    launchOnMessagesTab(0.6);
    QApplication::setActiveWindow(window());
    const auto focused = [] {
        return UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    };
    bool onRow = false;
    for (int i = 0; i < 60 && !onRow; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Tab);
        processEvents();
        onRow = focused() && focused()->role() == QAccessible::ListItem;
    }
    ASSERT_TRUE(onRow);
    UINavigationController* stack = messagesStack();
    UIViewController* list = stack->topViewController();
    ScreenReaderFocus reader;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(
        advanceUntil([&] { return stack->topViewController() != list && !stack->isTransitioning(); }));
    auto* chat = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
    ASSERT_NE(chat, nullptr);
    settle(1);
    QAccessibleInterface* back = focused();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(QAccessible::Name).left(2), QStringLiteral("返回"));
    const QString title = chat->navigationBar()->titleLabel()->accessibleName();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(back->text(QAccessible::Description), title);
    EXPECT_FALSE(reader.visits().isEmpty());
    EXPECT_EQ(UIAccessibilityAudit::problems(window()).size(), 0)
        << qPrintable(UIAccessibilityAudit::report(window()));
    saveScreenshot(window(), QStringLiteral("e2e-chat-opened-by-return-%1").arg(device()));
}
