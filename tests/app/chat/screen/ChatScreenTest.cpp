// The chat screen on a real per-user store, without a server: the first page and local paging,
// incoming and synced messages, the banner, recall notes, deleting, the multi-select mode, the
// side list, the container's views on both devices, the navigation bar and the send states.
#include "ChatScreenTestFixture.h"

#include "ChatConversation.h"

#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageFactory.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UINavigationItem.h"
#include "WQBaseMessageCell.h"
#include "WQChatDraftRow.h"
#include "WQSendMessageManager.h"

#include <QLabel>
#include <QTest>

using namespace chat_screen_test;
using testing_support::processEvents;

namespace {

// Writes the rows as one line: T for a time row, the last two characters of the guid for anything
// else, notice rows included. A whole arrangement can then be compared at once, and a failure
// shows where it differs.
QString shape(const QList<Message>& rows) {
    QStringList parts;
    for (const Message& m : rows) {
        parts << (m->categoryType() == 1 ? QStringLiteral("T") : m->guid.right(2));
    }
    return parts.join(' ');
}

} // namespace

// The store holds 53 sent messages, 1001 to 1053, which come in pages of 20, 20 and 13. The three
// unsent ones come on top of the first page and do not use up its places.
TEST_F(ChatScreenTest, OpensOnNewestTwentyAndUnsentThenPagesTheStore) {
    storeSent(53);
    // Status 1 marks them as failed. Their times lie after those of the sent messages, so they
    // stand at the end of the list.
    for (int n = 60; n < 63; ++n) {
        store(kPeer, n, true, 1, kStart + 5000 + n);
    }
    open(peer);
    QList<Message> shown = bubbles();
    // 20 sent and 3 unsent. Time rows are not among the bubbles and do not count as loaded.
    ASSERT_EQ(shown.size(), 23);
    EXPECT_EQ(screen->conversation()->loadedCount(), 23);
    EXPECT_EQ(shown.first()->msgid, 1034); // the 20 newest sent ones, oldest first
    EXPECT_EQ(shown.at(19)->msgid, 1053);
    for (int i = 20; i < 23; ++i) {
        EXPECT_EQ(shown.at(i)->status, 1u) << i;
    }
    EXPECT_EQ(screen->messageArray().first()->categoryType(), 1u);

    pullForOlder();
    // 23 and a full page of 20 make 43, and the oldest shown moves from 1034 to 1014. The pull is
    // answered later, so the test waits for the count.
    ASSERT_TRUE(settleUntil([&] { return bubbles().size() == 43; }));
    EXPECT_EQ(bubbles().first()->msgid, 1014);
    // The loading state has to end with the page, before the next pull is made.
    EXPECT_FALSE(screen->container()->isLoading());
    pullForOlder();
    // Only 13 messages are left, 1001 to 1013, so this page is short: 43 + 13 = 56.
    ASSERT_TRUE(settleUntil([&] { return bubbles().size() == 56; }));
    EXPECT_EQ(bubbles().first()->msgid, 1001);
    EXPECT_EQ(screen->conversation()->loadedCount(), 56);
    // Rows stay in time order with a time row first.
    qint64 previous = 0;
    // Each older page is put in front of the rows already there; one put in the wrong way round
    // would show here as a time going backwards.
    for (const Message& m : bubbles()) {
        EXPECT_GE(m->msgTime, previous);
        previous = m->msgTime;
    }
    EXPECT_EQ(screen->messageArray().first()->categoryType(), 1u);
    // The store is dry: the next pull turns to the server, which is not there; loading ends when
    // the link gives up on the request.
    pullForOlder();
    // Both conditions are waited for, as the store can be known to be dry while the request to the
    // server is still pending.
    ASSERT_TRUE(
        settleUntil([&] { return screen->conversation()->storeDry() && !screen->container()->isLoading(); }));
    EXPECT_EQ(bubbles().size(), 56);
}

// The next page goes on behind the oldest message shown, whatever arrived or was deleted
// while the conversation was open.
TEST_F(ChatScreenTest, PagingAfterMessagesArriveAndGoNeitherRepeatsNorSkips) {
    // The first page is 1026 to 1045. Three arrivals and one deletion then move the store's
    // newest-first order by two places, so a page fetched by a fixed offset of 20 would begin at
    // 1027 and show 1027 and 1026 twice.
    storeSent(45);
    open(peer);
    ASSERT_EQ(bubbles().first()->msgid, 1026);
    for (int n = 50; n < 53; ++n) {
        // The message is put in the store before it is announced, so it is also there for the page
        // query that follows.
        const Message pushed = store(kPeer, n, false, 0, kStart + 900 + n);
        NotificationCenter::defaultCenter().post(RVMessageCenterDidReceivedMessageNoti,
                                                 QVariant::fromValue(pushed));
    }
    settle();
    // The fourth bubble is 1029, as the first is 1026.
    screen->conversation()->remove(bubbles().at(3));
    pullForOlder();
    // 20 shown, 3 arrived, 1 deleted and 20 older ones make 42.
    ASSERT_TRUE(settleUntil([&] { return bubbles().size() == 42; }));

    QList<qint64> msgids;
    for (const Message& m : bubbles()) {
        msgids.append(m->msgid);
    }
    QList<qint64> expected;
    // The full list of ids is compared, not just its length: one message repeated and another
    // skipped would leave the count at 42.
    for (qint64 id = 1006; id <= 1045; ++id) {
        if (id != 1029) {
            expected.append(id);
        }
    }
    expected << 1050 << 1051 << 1052;
    EXPECT_EQ(msgids, expected);
}

TEST_F(ChatScreenTest, ReceivedMessagesAppendOrRaiseTheBanner) {
    storeSent(5);
    open(peer);
    const int before = int(bubbles().size());
    NotificationCenter& centre = NotificationCenter::defaultCenter();

    // A message of the open conversation becomes a row; further down, one from another
    // conversation leaves the rows alone and raises the banner.
    const Message pushed = store(kPeer, 40, false, 0, kStart + 900);
    centre.post(RVMessageCenterDidReceivedMessageNoti, QVariant::fromValue(pushed));
    settle();
    EXPECT_EQ(bubbles().size(), before + 1);
    // Shared pointers are compared here, so the new row must hold the very object that was
    // announced and not a copy with the same contents.
    EXPECT_EQ(bubbles().last(), pushed);
    // The same message again is not shown twice.
    centre.post(RVMessageCenterDidReceivedMessageNoti, QVariant::fromValue(pushed));
    settle();
    EXPECT_EQ(bubbles().size(), before + 1);

    // Number 1 of the other conversation gives the text looked for in the banner's label.
    const Message elsewhere = store(kOther, 1, false, 0, kStart + 950);
    centre.post(RVMessageCenterDidReceivedMessageNoti, QVariant::fromValue(elsewhere));
    // Leaves time for the banner to slide in; its y of 0 below means that it has arrived.
    settle(0.6);
    EXPECT_EQ(bubbles().size(), before + 1);
    RVButton* banner = screen->reminderBanner()->mChatReminderView();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_TRUE(screen->reminderBanner()->mChatReminderLabel()->text().contains(QStringLiteral("消息 1")));
    EXPECT_EQ(banner->y(), 0);
    testing_support::saveScreenshot(window, QStringLiteral("chat_screen_banner_x"));
    // A tap does nothing; three seconds later a second reminder restarts the five seconds.
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_TRUE(banner->isVisible());
    // The second reminder comes about 3.6 seconds after the first. 4.5 seconds later the first
    // one's five seconds are long over, at about 8.1, but the second's are not, so the banner
    // still shows. Two more seconds end those as well. Without the restart the first check would
    // fail.
    settle(3.0);
    centre.post(RVMessageCenterDidReceivedMessageNoti, QVariant::fromValue(store(kOther, 2, false)));
    settle(4.5);
    EXPECT_TRUE(banner->isVisible());
    settle(2.0);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(ChatScreenTest, SyncRecallAndDeleteKeepTheRowsInShape) {
    // The gaps are 119, 281 and 400 seconds. The first is under the 120 that call for a time row,
    // so 01 and 02 share one, while 03 and 04 each get their own.
    store(kPeer, 1, false, 0, kStart);
    store(kPeer, 2, true, 0, kStart + 119);
    const Message lone = store(kPeer, 3, false, 0, kStart + 400);
    const Message last = store(kPeer, 4, true, 0, kStart + 800);
    open(peer);
    EXPECT_EQ(shape(screen->messageArray()), "T 01 02 T 03 T 04");

    // A sync brings one new message and one already shown.
    const Message synced = store(kPeer, 5, false, 0, kStart + 850);
    // 850 is only 50 seconds after message 04, so 05 joins the last group without a new time row.
    NotificationCenter::defaultCenter().post(RVMessageCenterSyncChatlistDataFinishNoti,
                                             QVariant::fromValue(RVMessageItemList{synced}));
    settle();
    EXPECT_EQ(shape(screen->messageArray()), "T 01 02 T 03 T 04 05");

    // A recall note replaces the bubble with the same guid.
    auto note = std::make_shared<RVMessageItem>();
    // The guid is what ties the note to its bubble. The note is given no time of its own, so the
    // row has to keep the time of the message it replaces, or its place in the order would be
    // lost.
    note->guid = last->guid;
    note->msgType = 120;
    note->content = QStringLiteral("你撤回了一条消息");
    NotificationCenter::defaultCenter().post(WQNotificationRevokeMessage, QVariant::fromValue(note));
    settle();
    // Counted from 0 with the time rows included, index 6 is message 04.
    EXPECT_EQ(screen->messageArray().at(6)->categoryType(), 2u);
    EXPECT_EQ(screen->messageArray().at(6)->msgTime, kStart + 800);

    // Deleting a message between two time rows drops the earlier one.
    screen->conversation()->remove(lone);
    EXPECT_EQ(shape(screen->messageArray()), "T 01 02 T 04 05");
    // Removing takes the message out of the store too, so it cannot come back with the next page.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(lone->guid), nullptr);
    screen->conversation()->remove(synced);
    // 05 was last, but 04 still stands under the same time row, so that row stays.
    EXPECT_EQ(shape(screen->messageArray()), "T 01 02 T 04");
    // A notice row is not deleted; a last message takes its time row with it.
    screen->conversation()->remove(screen->messageArray().at(4));
    EXPECT_EQ(shape(screen->messageArray()), "T 01 02 T 04");
    const Message late = store(kPeer, 6, false, 0, kStart + 5000);
    // Handed straight to the conversation, without a notification. It is far more than 120 seconds
    // after the row before, so a time row comes with it, and removing the message below must take
    // both away.
    screen->conversation()->append(late, false);
    EXPECT_EQ(shape(screen->messageArray()), "T 01 02 T 04 T 06");
    screen->conversation()->remove(late);
    EXPECT_EQ(shape(screen->messageArray()), "T 01 02 T 04");
}

TEST_F(ChatScreenTest, MultiSelectDeletesWhatItConfirms) {
    storeSent(6);
    open(peer);
    const QList<Message> before = bubbles();
    // The index is looked up in the full row list, since time rows make a bubble's place there
    // differ from its place among the bubbles.
    const int pressed = int(screen->messageArray().indexOf(before.at(1)));
    // operationMore starts from this path: the pressed message is ticked as the mode opens. It has
    // to be set first, and it is why a single tap further down makes two chosen.
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(pressed, 0));
    screen->operationMore();
    settle();
    EXPECT_TRUE(screen->container()->isEditingState());
    EXPECT_TRUE(screen->container()->editBottomMenuView()->isVisible());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem()->title(), QStringLiteral("取消"));
    // Tick another row, untick nothing: two chosen.
    const int second = int(screen->messageArray().indexOf(before.at(4)));
    screen->table()->didSelectRowAtIndexPath(screen->messageTableView(), IndexPath::forRow(second, 0));
    settle();
    EXPECT_EQ(screen->container()->mSelectedMsgArray().size(), 2);
    testing_support::saveScreenshot(window, QStringLiteral("chat_screen_multiselect_x"));

    // The button puts up the alert. The test then calls alertClickDeleteMessage itself instead of
    // pressing the alert's own button.
    screen->editDeleteBtnClick();
    settle();
    auto* alert = qobject_cast<UIAlertController*>(window->topPresentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("删除后消息将不会出现在你的消息记录中"));
    screen->alertClickDeleteMessage();
    settle();
    EXPECT_EQ(bubbles().size(), before.size() - 2);
    EXPECT_FALSE(bubbles().contains(before.at(1)));
    // One of the two is looked up in the list and the other in the store, so both places are
    // covered. Deleting also ends the multi-select mode.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(before.at(4)->guid), nullptr);
    EXPECT_FALSE(screen->container()->isEditingState());
}

TEST_F(ChatScreenTest, RepointingSavesTheDraftRowAndStartsTheHistoryAfresh) {
    storeSent(3);
    storeSent(2, kOther);
    open(peer);
    // The same screen object is given another partner, as happens when a row of the side list is
    // tapped.
    screen->configCurrentChatViewController(other, 1);
    settle();
    EXPECT_EQ(screen->inputBar()->currentUserID(), kOther);
    EXPECT_EQ(bubbles().size(), 2);
    EXPECT_FALSE(screen->isPersonMessageFreshed());
    // Two and not five: the count starts again for the new partner and takes nothing over from the
    // first.
    EXPECT_EQ(screen->conversation()->loadedCount(), 2);
    // Leaving the first conversation wrote its chat-list row with its last message.
    ASSERT_TRUE(
        settleUntil([] { return RVChatListDBHelper::selectChatListItemWithContactId(kPeer) != nullptr; }));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kPeer)->remindState, 0u);
}

TEST(ChatDrafts, BlanksAndLineFeedsAreTrimmedApart) {
    // Only blanks, or only line feeds, make no draft. A mix of the two does: trimming the blanks
    // from " \n " leaves the line feed, and trimming line feeds alone stops at the blanks, so
    // neither pass empties it.
    const QList<QPair<QString, bool>> cases{{"", false},    {"   ", false}, {"\n\n", false},
                                            {" \n ", true}, {"你好", true}, {"  hi \n", true}};
    for (const auto& [text, draft] : cases) {
        EXPECT_EQ(WQChatDraftRow::isDraft(text), draft) << text.toStdString();
    }
}

TEST_F(ChatScreenTest, SideListTapWithoutAContactDoesNothing) {
    storeSent(2);
    open(peer);
    // 777 has no contact in the store. Its row can stand in the list, but a tap on it must leave
    // the partner and the bubbles as they are.
    auto unknown = std::make_shared<RVChatListItem>();
    unknown->groupId = 777;
    unknown->contactId = 777;
    auto known = std::make_shared<RVChatListItem>();
    known->groupId = kOther;
    known->contactId = kOther;
    screen->container()->setChatlistArray({unknown, known});
    screen->didSelectChatlist(IndexPath::forRow(0, 0));
    settle();
    EXPECT_EQ(screen->inputBar()->currentUserID(), kPeer);
    EXPECT_EQ(bubbles().size(), 2);
    // The second tap shows that the list does answer taps, so the first one did nothing because of
    // the missing contact.
    screen->didSelectChatlist(IndexPath::forRow(1, 0));
    settle();
    EXPECT_EQ(screen->inputBar()->currentUserID(), kOther);
}

TEST_F(ChatScreenTest, ReceivedBubblesOnScreenAreReadButNotVoice) {
    store(kPeer, 1, false);
    // The last argument is the type, 5 for voice. Being on screen is enough to mark a text as
    // read, but not a voice message.
    const Message voice = store(kPeer, 2, false, 0, 0, 5);
    open(peer);
    EXPECT_TRUE(bubbles().at(0)->isRead);
    EXPECT_FALSE(voice->isRead);
    // Checks the rows on screen as well as the object that store returned, since the two need not
    // be the same.
    for (const Message& m : bubbles()) {
        if (m->msgType == 5) {
            EXPECT_FALSE(m->isRead);
        }
    }
}

TEST_F(ChatScreenTest, SendStatesMoveThroughTheRow) {
    storeSent(2);
    open(peer);
    // No server takes part. The test plays the send line and calls the observer itself, and the
    // guid is what leads each call to its row.
    const Message outgoing = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        0, peer, QStringLiteral("你好"), {}, {}, 0, 0, 0, {}, false, {});
    screen->conversation()->append(outgoing, true);
    EXPECT_EQ(bubbles().last()->guid, outgoing->guid);
    // The status goes from 3 on being appended to 2 when sending begins, 0 when it has gone and 1
    // when it fails.
    EXPECT_EQ(bubbles().last()->status, 3u);
    screen->conversation()->sendLineObserver().sendMessageBeginSending(outgoing->guid, 0, false);
    EXPECT_EQ(bubbles().last()->status, 2u);
    // 5555 and 77 are the ids given to the message as it goes; the row has to take over both.
    screen->conversation()->sendLineObserver().sendMessageFinishWithGuid(outgoing->guid, 5555, 77, 0);
    EXPECT_EQ(bubbles().last()->status, 0u);
    EXPECT_EQ(bubbles().last()->msgid, 5555);
    EXPECT_EQ(bubbles().last()->recordId, 77);
    // A failure takes the msgid back to 0, so the row again counts as one the server does not
    // know. The ids must not outlast the failure, or the row could be taken for a position in the
    // history.
    screen->conversation()->sendLineObserver().sendMessageFailWithGuid(outgoing->guid, 0);
    EXPECT_EQ(bubbles().last()->status, 1u);
    EXPECT_EQ(bubbles().last()->msgid, 0);
}

TEST_F(ChatScreenTest, ContainerViewsOnBothDevices) {
    struct Case {
        DeviceProfile device;
        const char* name;
        int editBarHeight;
        int allowance;
    };
    // The edit bar is 53 high, plus the allowance below it: 53 + 34 = 87 on the first device, 53 +
    // 0 on the second.
    const Case cases[] = {{DeviceProfile::iPhoneX(), "x", 87, 34}, {DeviceProfile::iPhone8(), "8", 53, 0}};
    for (const Case& c : cases) {
        // The device has to be set before the screen is opened, because the views are laid out for
        // the profile current at that time.
        DeviceProfile::setCurrent(c.device);
        storeSent(8);
        open(peer);
        QWidget* root = screen->view();
        QWidget* bar = screen->container()->messageInputView();
        // The input bar ends above the root's lower edge by just the allowance, and the view for
        // the home indicator fills that strip.
        EXPECT_EQ(root->height() - (bar->y() + bar->height()), c.allowance) << c.name;
        EXPECT_EQ(screen->container()->homendicatorView()->height(), c.allowance) << c.name;
        // None of the panels has been opened here. Each must exist when asked for and wait just
        // below the root's lower edge, so that it can slide up into view.
        for (QWidget* panel :
             QList<QWidget*>{screen->container()->emojiMenuView(), screen->container()->voiceRecordView(),
                             screen->container()->moreMenuView()}) {
            ASSERT_NE(panel, nullptr) << c.name;
            EXPECT_EQ(panel->y(), root->height()) << c.name;
            EXPECT_EQ(panel->height(), 240) << c.name;
        }
        QWidget* editBar = screen->container()->editBottomMenuView();
        EXPECT_EQ(editBar->height(), c.editBarHeight) << c.name;
        EXPECT_EQ(screen->container()->editForwardBtn()->x(), 38) << c.name;
        // The argument is reversed from what one may expect: true disables the buttons and false
        // enables them.
        screen->container()->configEditBtnsState(true);
        EXPECT_FALSE(screen->container()->editForwardBtn()->isEnabled());
        screen->container()->configEditBtnsState(false);
        EXPECT_TRUE(screen->container()->editForwardBtn()->isEnabled());
        // The row view starts scrolled by 54, which keeps the side list out of sight on the left
        // until it is scrolled in.
        EXPECT_EQ(screen->container()->tableViewContainer()->contentOffset().x(), 54) << c.name;
        EXPECT_EQ(UIAccessibilityAudit::report(window), QString()) << c.name;
        testing_support::saveScreenshot(window, QStringLiteral("chat_screen_open_%1").arg(c.name));
        // The window goes first and its pending events are run before the store is emptied. The
        // next device then opens on its own eight messages, not on top of these.
        delete window;
        window = nullptr;
        processEvents();
        RVMessageDBHelper::deleteAllMessages();
    }
}

TEST_F(ChatScreenTest, BackButtonCountsUnreadElsewhere) {
    storeSent(2);
    // The unread count belongs to another conversation than the one opened, and it must be stored
    // before opening, as the badge is checked right afterwards.
    RVChatListItem row;
    row.groupId = kOther;
    row.contactId = kOther;
    row.unReadCount = 12;
    RVChatListDBHelper::insertOrUpdateChatListItem(row);
    open(peer);
    ASSERT_NE(screen->navigationBar()->unreadBadgeLabel(), nullptr);
    EXPECT_EQ(screen->navigationBar()->unreadBadgeLabel()->title(), QStringLiteral("12"));
    // Two digits give the 30-wide badge.
    EXPECT_EQ(screen->navigationBar()->unreadBadgeLabel()->width(), 30);
    EXPECT_EQ(screen->navigationBar()->navigationTitleView()->width(), 180);
    EXPECT_EQ(screen->navigationBar()->titleLabel()->text(), QStringLiteral("客服小蓝"));
    // Earpiece mode shows the icon after the next rebuild.
    UserDefaults::standard().setBool(WQChatNavigationBar::kAudioPlayStateKey, true);
    // Changing the setting does not touch the bar by itself. The count call brings on the rebuild
    // that reads it, so the setting has to be made first.
    screen->navigationBar()->didMessageUnReadCountChanged();
    screen->navigationBar()->didMessageUnReadCountChanged();
    settle(0.5);
    EXPECT_FALSE(screen->navigationBar()->navEarpieceModeBtn()->isHidden());
    // The standard defaults are shared beyond this screen, so the setting is put back for the
    // tests that follow.
    UserDefaults::standard().setBool(WQChatNavigationBar::kAudioPlayStateKey, false);
}

TEST_F(ChatScreenTest, ScreenshotsOfEachStateOnBothDevices) {
    for (const auto& [device, name] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        DeviceProfile::setCurrent(device);
        storeSent(9);
        // One failed message and one with status 3, later than the sent ones, so the pictures show
        // both marks at the end of the list.
        store(kPeer, 20, true, 1, kStart + 400);
        store(kPeer, 21, true, 3, kStart + 410);
        open(peer);
        const QString prefix = QStringLiteral("chat_state_%1_").arg(QLatin1String(name));
        testing_support::saveScreenshot(window, prefix + "open_with_unsent");

        NotificationCenter::defaultCenter().post(RVMessageCenterDidReceivedMessageNoti,
                                                 QVariant::fromValue(store(kOther, 1, false)));
        settle(0.6);
        EXPECT_TRUE(screen->reminderBanner()->mChatReminderView()->isVisible()) << name;
        testing_support::saveScreenshot(window, prefix + "banner");
        // Longer than the banner's five seconds, so that it is gone from the pictures that follow.
        settle(6);

        // The two unsent messages are 10 seconds apart and have no time row between them, so the
        // last row but one is the failed text. Its menu has items that a sent message does not
        // offer.
        const int row = int(screen->messageArray().size()) - 2;
        // The table gives a cell only for a row that is on screen, so the row is scrolled into
        // view before its cell is asked for.
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                           UITableViewScrollPosition::Bottom, false);
        settle(0.3);
        auto* cell = qobject_cast<WQBaseMessageCell*>(
            screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
        ASSERT_NE(cell, nullptr) << name;
        // The path is set by hand because the long press is called directly; operationMore further
        // down uses the same path.
        screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(row, 0));
        screen->cellGestureLongPressCell(cell, QRectF(cell->rect()));
        settle(0.3);
        ASSERT_NE(screen->menuCtlView(), nullptr) << name;
        EXPECT_TRUE(screen->menuCtlView()->isVisible()) << name;
        testing_support::saveScreenshot(window, prefix + "menu");
        // The menu is closed before the multi-select mode opens, so it does not cover that
        // picture.
        screen->menuCtlView()->hideMenuCtlView(false);
        settle(0.3);

        screen->operationMore();
        settle(0.3);
        testing_support::saveScreenshot(window, prefix + "multiselect");
        screen->onCancelBtnClick();
        settle(0.3);

        delete window;
        window = nullptr;
        processEvents();
        RVMessageDBHelper::deleteAllMessages();
    }
}
