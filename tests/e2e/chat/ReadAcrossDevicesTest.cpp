// What is read, on every device: 周一鸣 opens a chat that holds hundreds of unread texts from 林晓,
// by its row in the chat list, and leaves it; the server, the sender's side and a fresh device of
// the reader then agree that every one of them is read, as the row that went to 0 says.
#include "../shell/ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "CommandRegistry.h"
#include "ImageLoader.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "RVNetworkNotifications.h"
#include "ServerContext.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "WQMT_BaseChatController.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr qint64 kLin = 10001;  // who writes
constexpr qint64 kZhou = 10002; // who reads
constexpr int kTexts = 470;
// A sync of some hundred messages on a busy machine, in virtual seconds.
constexpr double kSyncSeconds = 120;

class ReadAcrossDevices : public ShellFixture {
protected:
    // 林晓's texts to 周一鸣, through the server's send line while 周一鸣 is away.
    void linWrites(int count) {
        const CommandRegistry::Command* send = harness.server().commands().find("customer.visitor.msg.send");
        ASSERT_NE(send, nullptr);
        for (int i = 1; i <= count; ++i) {
            const QJsonObject params{{"srcid", QString::number(kZhou)},
                                     {"pro_msg_id", QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0'))},
                                     {"content", QStringLiteral(R"({"type":0,"content":"第%1条"})").arg(i)}};
            ASSERT_EQ(send->handler(CommandRequest{kLin, params, harness.server().context()}).code.toInt(),
                      0);
        }
    }
    // The owner's copies of the chat with the peer that the server keeps unread: without a
    // receipt ("read_state"), or for the reader also not yet arrived ("state").
    int unreadOnServer(qint64 owner, qint64 peer) {
        int unread = 0;
        for (const QJsonValue& entry : harness.server().context().store.pushes(owner)) {
            const QJsonObject push = entry.toObject();
            if (push.value("code").toInteger() != 5 || push.value("gid").toInteger() != peer) {
                continue;
            }
            const bool received = push.value("guid").toInteger() != owner;
            unread += push.value("read_state").toInteger() != 1 ||
                      (received && push.value("state").toInteger() != 1);
        }
        return unread;
    }
    // The signed-in device's stored messages of the chat with the peer.
    static RVMessageList stored(qint64 peer) {
        return RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, peer);
    }
    static int storedUnread(qint64 peer) {
        int unread = 0;
        for (const auto& message : stored(peer)) {
            unread += !message->isRead || !message->viewed;
        }
        return unread;
    }
    static int rowUnread(qint64 peer) {
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(peer);
        return row ? row->unReadCount : -1;
    }

    // A device of the user on the current home, on its messages tab.
    void signInOnThisDevice(qint64 uid) {
        AppDelegate::configureServer(harness.baseUrl());
        storeSignedInAccount(int(uid));
        agreeToPrivacyPolicy();
        launch();
        ASSERT_NE(tabBar(), nullptr) << "the window's root is "
                                     << (root() ? root()->metaObject()->className() : "nothing");
        openMessagesTab();
    }
    // The device signs out and goes; the link's answer to the sign-out comes before the next
    // device signs in on it.
    void putDeviceAway() {
        endProcess();
        bool answered = false;
        QObject context;
        for (const QString& outcome :
             {RVUserDidUDPExistSuccessNotification, RVUserDidUDPExistFailNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                outcome, &context, [&answered](const Notification&) { answered = true; });
        }
        RVIMClientManager::shared().logout();
        EXPECT_TRUE(advanceUntil([&] { return answered; })) << "the link did not answer the sign-out";
        NotificationCenter::defaultCenter().removeObserver(&context);
        RVAccountManager::exitAccount();
        RVMessageParserManager::shared().waitUntilIdle();
        processEvents();
        RVDatabaseManager::sharedManager().closeCommonDB();
        ImageLoader::resetShared();
    }

    [[nodiscard]] RVChatListController* chatList() const {
        return qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0));
    }
    [[nodiscard]] int rowOf(qint64 peer) const {
        const auto& rows = chatList()->dataList();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->groupId == peer && rows[i]->categoryType == 0) {
                return int(i);
            }
        }
        return -1;
    }
};

} // namespace

TEST_F(ReadAcrossDevices, AChatOpenedWithHundredsUnreadIsReadAlikeOnTheServerForTheSenderAndOnAFreshDevice) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    ASSERT_NO_FATAL_FAILURE(linWrites(kTexts));
    ASSERT_EQ(unreadOnServer(kZhou, kLin), kTexts);

    // 周一鸣's device: the chat's row counts them all; a tap on it opens the chat, which shows the
    // newest few, and 返回 leaves it.
    ASSERT_NO_FATAL_FAILURE(signInOnThisDevice(kZhou));
    ASSERT_TRUE(advanceUntil([&] { return rowUnread(kLin) == kTexts && rowOf(kLin) >= 0; }, kSyncSeconds))
        << rowUnread(kLin);
    chatList()->listTableView()->selectFromUser(IndexPath::forRow(rowOf(kLin), 0));
    ASSERT_TRUE(advanceUntil([&] {
        auto* chat = qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
        return chat && !chat->messageArray().isEmpty();
    }));
    settle(1);
    ASSERT_NE(messagesStack()->popViewController(true), nullptr);
    settle(1);
    EXPECT_EQ(rowUnread(kLin), 0);

    // The server, for the reader and for the sender, says what the row says.
    EXPECT_TRUE(advanceUntil([&] { return unreadOnServer(kZhou, kLin) == 0; }, 30))
        << unreadOnServer(kZhou, kLin) << " of the reader's copies unread";
    EXPECT_EQ(unreadOnServer(kLin, kZhou), 0) << "of the sender's copies unread";
    EXPECT_TRUE(advanceUntil([&] { return storedUnread(kLin) == 0; }))
        << storedUnread(kLin) << " unread here";

    // A fresh device of the reader: nothing local, what it syncs says the same.
    putDeviceAway();
    {
        TempHome fresh;
        ASSERT_NO_FATAL_FAILURE(signInOnThisDevice(kZhou));
        ASSERT_TRUE(advanceUntil([&] { return stored(kLin).size() == size_t(kTexts) && rowOf(kLin) >= 0; },
                                 kSyncSeconds))
            << stored(kLin).size();
        EXPECT_EQ(rowUnread(kLin), 0);
        EXPECT_EQ(storedUnread(kLin), 0);
        putDeviceAway();
    }

    // The sender's device shows every text it sent as read.
    {
        TempHome fresh;
        ASSERT_NO_FATAL_FAILURE(signInOnThisDevice(kLin));
        ASSERT_TRUE(advanceUntil([&] { return stored(kZhou).size() == size_t(kTexts); }, kSyncSeconds))
            << stored(kZhou).size();
        EXPECT_EQ(storedUnread(kZhou), 0);
    }
}
