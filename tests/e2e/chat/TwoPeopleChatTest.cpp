// Two people chat on one platform server, each in a client process of its own on a home of its
// own: every kind of message written in a chat reaches the other person once, in the chat with
// the sender, by the chat screen's and the chat list's real paths; a picture forwarded from the
// picture viewer reaches each chosen friend once; the rows name the other person; and a second home of the
// sender shows the same chats, a chat with someone who has since moved to another seller named alike.
#include "AppDelegate.h"
#include "AppState.h"
#include "ClientProcess.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PlatformServer.h"
#include "RVButton.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "RVForwardMessageController.h"
#include "RVImageDisplayMenuView.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageParserManager.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVScreenRegistry.h"
#include "RVSyncDataManager.h"
#include "RVTabBarController.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SignedInAppClient.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQAttributedTextView.h"
#include "WQBaseMessageCell.h"
#include "WQBrowserContainerController.h"
#include "WQCaptureMediaItem.h"
#include "WQEmoji.h"
#include "WQForwardAlertView.h"
#include "WQImagePreviewController.h"
#include "WQMT_BaseChatController.h"
#include "WQMT_InputBarController.h"
#include "WQMessageInputView.h"
#include "WQShareSheetView.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace {

constexpr qint64 kLin = 10001;  // 林晓, who writes first
constexpr qint64 kZhou = 10002; // 周一鸣, the other client
constexpr qint64 kChen = 10003; // 陈思远, who has no client: the server keeps what reaches him
constexpr qint64 kService = 90001;
// A client's start, sign-in and first syncs on a busy machine.
constexpr int kClientPatienceMs = 90'000;
// A client of this test ends by itself after this long if nobody ends it.
constexpr int kClientLifetimeMs = 280'000;

const char* const kUidVariable = "LANXU_TWO_PEOPLE_UID";
const char* const kSessionVariable = "LANXU_TWO_PEOPLE_SESSION";

// ---- The client process ----

// One signed-in client, driven by the test's commands through its screens and send line.
class DrivenClient {
public:
    explicit DrivenClient(AppDelegate& delegate) : m_delegate(delegate) {
        NotificationCenter::defaultCenter().addObserver(
            RVContactOfUserSyncDoneNoti, &m_observer,
            [this](const Notification&) { m_contactsSynced = true; });
    }

    // One turn of the client's loop: false once it was told to quit.
    bool turn() {
        if (!m_ready && RVMessageParserManager::shared().parserState() == "1" && m_contactsSynced &&
            stack()) {
            m_ready = true;
            RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
            NotificationCenter::defaultCenter().post(RVNetworkingReachabilityDidChangeNotification, 2);
            tabs()->setSelectedIndex(RVTabBarController::kMessagesTabIndex);
            ClientProcess::say(QStringLiteral("ready"));
        }
        if (m_ready) {
            for (const QString& line : ClientProcess::commands()) {
                if (line == QLatin1String("quit")) {
                    return false;
                }
                run(line.split(QLatin1Char(' ')));
            }
        }
        reportSends();
        reportArrivals();
        return true;
    }

private:
    RVTabBarController* tabs() const {
        return qobject_cast<RVTabBarController*>(m_delegate.window()->rootViewController());
    }
    UINavigationController* stack() const {
        return tabs() ? qobject_cast<UINavigationController*>(
                            tabs()->viewControllers().value(RVTabBarController::kMessagesTabIndex))
                      : nullptr;
    }

    // No push or pop of the messages tab is under way: a tap in a screen still coming in or going
    // away is not what a person does.
    bool settled() const {
        const QList<UIViewController*> shown = stack()->viewControllers();
        return !shown.isEmpty() && stack()->topViewController() == shown.last();
    }

    // The chat with the peer on top of the messages tab, opened as a row or a contact opens it.
    WQMT_BaseChatController* chatWith(qint64 peer) {
        const auto current = [&]() -> WQMT_BaseChatController* {
            auto* chat =
                settled() ? qobject_cast<WQMT_BaseChatController*>(stack()->topViewController()) : nullptr;
            return chat && chat->conversation()->chatUser() &&
                           chat->conversation()->chatUser()->groupId == peer
                       ? chat
                       : nullptr;
        };
        if (WQMT_BaseChatController* open = current()) {
            return open;
        }
        stack()->popToRootViewController(false);
        waitFor([&] { return settled() && stack()->viewControllers().size() == 1; }, 20'000);
        RVContactItem contact;
        if (const auto stored = RVContactListDBHelper::selectConversationPartner(peer, kService)) {
            contact = *stored;
        } else {
            contact.contactId = peer;
            contact.groupId = peer;
        }
        RVControllerPushHelper::chatViewCtlWithContactItem(contact, stack(), false);
        waitFor([&] { return current() != nullptr; }, 20'000);
        return current();
    }

    // The newest message of mine that the open chat shows.
    static std::shared_ptr<RVMessageItem> lastOwnRow(WQMT_BaseChatController* chat) {
        const auto& rows = chat->messageArray();
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (*it && (*it)->isMyMsg && !(*it)->guid.isEmpty()) {
                return *it;
            }
        }
        return nullptr;
    }

    void track(const QString& tag, const std::shared_ptr<RVMessageItem>& message) {
        if (!message) {
            ClientProcess::say(QStringLiteral("failed %1 -").arg(tag));
            return;
        }
        m_sending[message->guid] = tag;
    }

    void run(const QStringList& words) {
        const QString& verb = words.value(0);
        const qint64 peer = words.value(1).toLongLong();
        const QString tag = words.value(2);
        if (verb == QLatin1String("await")) {
            m_awaited << words.value(1);
            return;
        }
        if (verb == QLatin1String("row")) {
            const auto row = RVChatListDBHelper::selectChatListItemWithContactId(peer);
            ClientProcess::say(
                row ? QStringLiteral("row %1 %2 %3").arg(peer).arg(row->contactId).arg(row->nickname)
                    : QStringLiteral("row %1 -").arg(peer));
            return;
        }
        if (verb == QLatin1String("quickreply")) {
            quickReply(peer, tag);
            return;
        }
        if (verb == QLatin1String("forward")) {
            forward(words.value(1), {words.value(2).toLongLong(), words.value(3).toLongLong()});
            return;
        }
        WQMT_BaseChatController* chat = chatWith(peer);
        if (!chat) {
            ClientProcess::say(QStringLiteral("failed %1 no-chat").arg(tag));
            return;
        }
        if (verb == QLatin1String("text")) {
            // Typed into the composer and sent with its send key.
            chat->inputBar()->inputView()->inputTextView()->setPlainText(tag);
            chat->inputBar()->emojiKeyboardSendButtonDown();
            track(tag, lastOwnRow(chat));
        } else if (verb == QLatin1String("face")) {
            WQEmoji face;
            face.type = 0;
            face.emojiName = QStringLiteral("[微笑]");
            chat->inputBar()->emojiKeyboard(nullptr, std::make_shared<const WQEmoji>(face));
            chat->inputBar()->emojiKeyboardSendButtonDown();
            track(tag, lastOwnRow(chat));
        } else if (verb == QLatin1String("picture")) {
            // As the camera screen hands a photo back.
            WQCaptureMediaItem photo;
            photo.captureImage = QImage(64, 48, QImage::Format_RGB32);
            photo.captureImage.fill(QColor("#2E86C1"));
            photo.resolution = QSizeF(64, 48);
            chat->inputBar()->sendMessage(photo);
            track(tag, lastOwnRow(chat));
        } else if (verb == QLatin1String("voice")) {
            // As a finished recording is handed to the conversation.
            const QString path = Paths::home() + QStringLiteral("/tmp/voice.wav");
            QDir().mkpath(QFileInfo(path).path());
            test_media::writeTone(path, "wav", 1.0);
            auto voice = RVMessageFactory::factoryAndInsertMessageWithMsgType(
                5, *chat->conversation()->chatUser(), {}, QStringLiteral("voice.wav"), path,
                QFileInfo(path).size(), 0, 0, {}, false, {});
            voice->duration = 1;
            chat->conversation()->send(voice);
            track(tag, voice);
        } else if (verb == QLatin1String("file")) {
            const QString path = Paths::home() + QStringLiteral("/tmp/报告.pdf");
            QDir().mkpath(QFileInfo(path).path());
            QFile pdf(path);
            pdf.open(QIODevice::WriteOnly);
            pdf.write(QByteArray("%PDF-1.4\n") + QByteArray(512, ' '));
            pdf.close();
            track(tag, chat->conversation()->sendFile(RVMessageKind::File, QStringLiteral("报告.pdf"), path,
                                                      pdf.size(), 0, 0));
        } else if (verb == QLatin1String("location")) {
            chat->inputBar()->sendLocation(31.230416, 121.473701, QStringLiteral("人民广场"),
                                           QStringLiteral("上海市黄浦区人民大道"));
            track(tag, lastOwnRow(chat));
        }
    }

    // The chat list's quick reply on the peer's row, which has unread messages.
    void quickReply(qint64 peer, const QString& tag) {
        stack()->popToRootViewController(false);
        auto* list = qobject_cast<RVChatListController*>(stack()->topViewController());
        const auto before = RVChatListDBHelper::selectChatListItemWithContactId(peer);
        int index = -1;
        waitFor([&] {
            list->initData();
            const auto& rows = list->dataList();
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i]->groupId == peer && rows[i]->categoryType == 0) {
                    index = int(i);
                }
            }
            return index >= 0;
        });
        list->replayChatUser(IndexPath::forRow(index, 0));
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(peer);
        track(tag, row && row->guid != (before ? before->guid : QString())
                       ? RVMessageDBHelper::selectMessageWithGuid(row->guid)
                       : nullptr);
    }

    // The picture viewer's 发送给好友 on the picture: two friends picked from the recent chats in
    // the forward screen it opens, 确定(2), 发送.
    void forward(const QString& guid, const QList<qint64>& friends) {
        const auto source = RVMessageDBHelper::selectMessageWithGuid(guid);
        std::map<qint64, QStringList> before;
        for (const qint64 id : friends) {
            for (const auto& message : RVMessageDBHelper::selectMessageListWithChatId(id, 0)) {
                before[id] << message->guid;
            }
        }
        // The picture's bubble tapped in its chat opens the viewer.
        WQMT_BaseChatController* chat = chatWith(source->chatId);
        const int row = chat ? chat->conversation()->indexOfGuid(guid) : -1;
        if (row < 0) {
            ClientProcess::say(QStringLiteral("forward-refused no-bubble"));
            return;
        }
        const IndexPath path = IndexPath::forRow(row, 0);
        chat->messageTableView()->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        processEvents();
        auto* cell = qobject_cast<WQBaseMessageCell*>(chat->messageTableView()->cellForRowAtIndexPath(path));
        QWidget* bubble = cell ? cell->messageOfImageCellImageView() : nullptr;
        if (!bubble) {
            ClientProcess::say(QStringLiteral("forward-refused no-bubble"));
            return;
        }
        QTest::mouseClick(bubble, Qt::LeftButton, {}, bubble->rect().center());
        WQBrowserContainerController* browser = nullptr;
        waitFor([&] {
            browser = settled() ? qobject_cast<WQBrowserContainerController*>(stack()->topViewController())
                                : nullptr;
            return browser != nullptr;
        });
        auto* page =
            browser ? qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl()) : nullptr;
        if (!page || !waitFor([&] { return page->asset()->hasUnderlyingAsset(); })) {
            ClientProcess::say(QStringLiteral("forward-refused no-picture"));
            return;
        }
        page->showMenuControl();
        RVButton* more = page->menuControl()->moreBtn();
        waitFor([&] { return more->isVisible(); }, 5'000);
        more->click();
        waitFor([&] { return page->shareSheetView() != nullptr; }, 5'000);
        QAbstractButton* toFriend = nullptr;
        if (QWidget* sheet = page->shareSheetView()) {
            for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
                toFriend = button->text() == QStringLiteral("发送给\n好友") ? button : toFriend;
            }
        }
        if (!toFriend) {
            ClientProcess::say(QStringLiteral("forward-refused no-sheet"));
            return;
        }
        toFriend->click();
        RVForwardMessageController* forward = nullptr;
        waitFor([&] {
            return (forward = qobject_cast<RVForwardMessageController*>(stack()->topViewController()));
        });
        if (!forward) {
            ClientProcess::say(QStringLiteral("forward-refused no-picker %1 %2 %3")
                                   .arg(toFriend != nullptr)
                                   .arg(stack()->topViewController()
                                            ? stack()->topViewController()->metaObject()->className()
                                            : "none")
                                   .arg(page->navigationController() == stack()));
            return;
        }
        UITableView* recent = forward->listView()->recentTableView();
        waitFor([&] { return recent->numberOfRowsInSection(0) >= friends.size(); }, 5'000);
        for (const qint64 id : friends) {
            const auto& contacts = forward->listView()->recentDataList();
            for (int i = 0; i < contacts.size(); ++i) {
                if (contacts.at(i)->contactId == id) {
                    recent->selectFromUser(IndexPath::forRow(i, 0));
                }
            }
        }
        forward->navRightBtn()->click();
        processEvents();
        WQForwardAlertView* alert = forward->forwardAlertViewIfAny();
        if (forward->selectDataList().size() != friends.size() || !alert) {
            ClientProcess::say(QStringLiteral("forward-refused no-friends"));
            return;
        }
        alert->deterBtn()->click();
        for (const qint64 id : friends) {
            std::shared_ptr<RVMessageItem> copy;
            waitFor([&] {
                for (const auto& message : RVMessageDBHelper::selectMessageListWithChatId(id, 0)) {
                    if (message->isMyMsg && !before[id].contains(message->guid)) {
                        copy = message;
                    }
                }
                return copy != nullptr;
            });
            track(QStringLiteral("forward-%1").arg(id), copy);
        }
    }

    void reportSends() {
        for (auto it = m_sending.begin(); it != m_sending.end();) {
            const auto stored = RVMessageDBHelper::selectMessageWithGuid(it->first);
            const quint64 status = stored ? stored->status : 3;
            if (status == 0 || status == 1) {
                ClientProcess::say(
                    QStringLiteral("%1 %2 %3").arg(status == 0 ? "sent" : "failed", it->second, it->first));
                it = m_sending.erase(it);
            } else {
                ++it;
            }
        }
    }

    void reportArrivals() {
        for (auto it = m_awaited.begin(); it != m_awaited.end();) {
            if (const auto stored = RVMessageDBHelper::selectMessageWithGuid(*it)) {
                ClientProcess::say(QStringLiteral("have %1 chat=%2 from=%3 type=%4")
                                       .arg(*it)
                                       .arg(stored->chatId)
                                       .arg(stored->fromId)
                                       .arg(stored->msgType));
                it = m_awaited.erase(it);
            } else {
                ++it;
            }
        }
    }

    AppDelegate& m_delegate;
    QObject m_observer;
    bool m_contactsSynced = false;
    bool m_ready = false;
    std::map<QString, QString> m_sending; // guid -> the test's tag
    QStringList m_awaited;
};

// ---- The test's side ----

// One client process: this program again, running only the client case below.
class PersonClient : public ClientProcess {
public:
    PersonClient(ServerHarness& harness, const QString& home, qint64 uid)
        : ClientProcess(
              QStringLiteral("TwoPeopleChild.RunsTheClient"), harness.baseUrl(), home, kClientPatienceMs,
              {{kUidVariable, QString::number(uid)}, {kSessionVariable, harness.issueSession(uid)}}) {}

    // Has the client send a message by command; its guid once it is sent, else empty.
    QString sends(const QString& command, const QString& tag) {
        tell(command);
        const auto line = takeSaid(QStringLiteral("sent ") + tag + QLatin1Char(' '));
        return line.value_or(QString());
    }
    // Waits until the client stores the message; "chat=C from=F type=T", else empty.
    QString receives(const QString& guid) {
        tell(QStringLiteral("await ") + guid);
        return takeSaid(QStringLiteral("have ") + guid + QLatin1Char(' ')).value_or(QString());
    }
    // Asks until the client's row of that chat is the chat with the partner (the contact sync may
    // rename it): "UID NAME", the partner's uid and name. What the row is at the end.
    std::string rowOfChat(qint64 chat, const QString& partner) {
        QString seen;
        waitFor(
            [&] {
                tell(QStringLiteral("row %1").arg(chat));
                seen = takeSaid(QStringLiteral("row %1 ").arg(chat), 2000).value_or(seen);
                return seen == partner;
            },
            kClientPatienceMs);
        return seen.toStdString();
    }
};

std::string chatFrom(qint64 chat, qint64 from, int type) {
    return QStringLiteral("chat=%1 from=%2 type=%3").arg(chat).arg(from).arg(type).toStdString();
}

// The copies of a message (by its client guid) that the server keeps for the user.
int serverCopies(ServerHarness& harness, qint64 uid, const QString& guid, qint64 conversation) {
    int copies = 0;
    for (const QJsonValue& entry : harness.server().context().store.pushes(uid)) {
        const QJsonObject push = entry.toObject();
        if (push.value("promsgid").toString() == guid) {
            copies += push.value("gid").toInteger() == conversation ? 1 : 100;
        }
    }
    return copies;
}

// The content of the user's copy of a message.
QJsonObject serverContent(ServerHarness& harness, qint64 uid, const QString& guid) {
    for (const QJsonValue& entry : harness.server().context().store.pushes(uid)) {
        if (entry.toObject().value("promsgid").toString() == guid) {
            return QJsonDocument::fromJson(entry.toObject().value("content").toString().toUtf8()).object();
        }
    }
    return {};
}

} // namespace

// The client of the test below, started as a process of its own (skipped in a normal run): the
// whole application signed in on the given home, doing what the test tells it.
TEST(TwoPeopleChild, RunsTheClient) {
    if (!ClientProcess::setUpApplication()) {
        GTEST_SKIP() << "runs only as a client of a two-people test";
    }
    ASSERT_TRUE(SignedInAppClient::signInHome(qEnvironmentVariableIntValue(kUidVariable),
                                              qEnvironmentVariable(kSessionVariable)));

    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    AppState::shared().becomeActive();
    DrivenClient client(delegate);
    waitFor([&] { return !client.turn(); }, kClientLifetimeMs);
}

TEST(TwoPeopleChat, EveryMessageReachesThePersonOfItsChatOnceAndASecondHomeShowsTheSameChats) {
    TempHome home;
    ServerHarness harness;
    QTemporaryDir linHome;
    QTemporaryDir zhouHome;
    QTemporaryDir linSecondHome;
    std::vector<std::pair<QString, qint64>> linSent; // guid, the chat it was written in

    {
        PersonClient zhou(harness, zhouHome.path(), kZhou);
        PersonClient lin(harness, linHome.path(), kLin);
        ASSERT_TRUE(lin.takeSaid("ready")) << lin.errors().toStdString();
        ASSERT_TRUE(zhou.takeSaid("ready")) << zhou.errors().toStdString();

        // 林晓 writes to 周一鸣, who answers from the chat list and then from the chat.
        const QString hello = lin.sends(QStringLiteral("text %1 你好周一鸣").arg(kZhou), "你好周一鸣");
        ASSERT_FALSE(hello.isEmpty()) << lin.errors().toStdString();
        linSent.emplace_back(hello, kZhou);
        EXPECT_EQ(zhou.receives(hello).toStdString(), chatFrom(kLin, kLin, 0));
        const QString quick = zhou.sends(QStringLiteral("quickreply %1 quick").arg(kLin), "quick");
        ASSERT_FALSE(quick.isEmpty()) << zhou.errors().toStdString();
        EXPECT_EQ(lin.receives(quick).toStdString(), chatFrom(kZhou, kZhou, 0));
        const QString answer = zhou.sends(QStringLiteral("text %1 收到了").arg(kLin), "收到了");
        ASSERT_FALSE(answer.isEmpty());
        EXPECT_EQ(lin.receives(answer).toStdString(), chatFrom(kZhou, kZhou, 0));

        // Every other kind, through the chat screen.
        const struct {
            const char* kind;
            int type;
        } kinds[] = {{"face", 0}, {"picture", 3}, {"voice", 5}, {"file", 6}, {"location", 4}};
        QString picture;
        for (const auto& kind : kinds) {
            const QString guid = lin.sends(QStringLiteral("%1 %2 %1").arg(kind.kind).arg(kZhou), kind.kind);
            ASSERT_FALSE(guid.isEmpty()) << kind.kind << lin.errors().toStdString();
            linSent.emplace_back(guid, kZhou);
            EXPECT_EQ(zhou.receives(guid).toStdString(), chatFrom(kLin, kLin, kind.type)) << kind.kind;
            picture = kind.type == 3 ? guid : picture;
        }

        // A chat with 陈思远, then the picture forwarded to both friends.
        const QString toChen = lin.sends(QStringLiteral("text %1 你好思远").arg(kChen), "你好思远");
        ASSERT_FALSE(toChen.isEmpty());
        linSent.emplace_back(toChen, kChen);
        lin.tell(QStringLiteral("forward %1 %2 %3").arg(picture).arg(kZhou).arg(kChen));
        const auto toZhou = lin.takeSaid(QStringLiteral("sent forward-%1 ").arg(kZhou));
        const auto forwardedToChen = lin.takeSaid(QStringLiteral("sent forward-%1 ").arg(kChen));
        ASSERT_TRUE(toZhou && forwardedToChen) << lin.errors().toStdString();
        linSent.emplace_back(*toZhou, kZhou);
        linSent.emplace_back(*forwardedToChen, kChen);
        EXPECT_EQ(zhou.receives(*toZhou).toStdString(), chatFrom(kLin, kLin, 3));
        for (const auto& [guid, friendUid] :
             {std::pair(*toZhou, kZhou), std::pair(*forwardedToChen, kChen)}) {
            EXPECT_EQ(serverContent(harness, friendUid, guid).value("url"),
                      serverContent(harness, kLin, picture).value("url"))
                << "the friend gets the picture as the server keeps it";
        }

        // Each message reached its person once, in the chat with the sender, and nobody else.
        for (const auto& [guid, chat] : linSent) {
            EXPECT_EQ(serverCopies(harness, chat, guid, kLin), 1) << guid.toStdString();
            EXPECT_EQ(serverCopies(harness, kLin, guid, chat), 1) << guid.toStdString();
            EXPECT_EQ(serverCopies(harness, kService, guid, kLin), 0) << guid.toStdString();
        }
        for (const QString& guid : {quick, answer}) {
            EXPECT_EQ(serverCopies(harness, kLin, guid, kZhou), 1) << guid.toStdString();
            EXPECT_EQ(serverCopies(harness, kService, guid, kZhou), 0) << guid.toStdString();
        }

        // Each list names the other person.
        EXPECT_EQ(zhou.rowOfChat(kLin, QStringLiteral("10001 林晓")), "10001 林晓");
        EXPECT_EQ(lin.rowOfChat(kZhou, QStringLiteral("10002 周一鸣")), "10002 周一鸣");
        EXPECT_EQ(lin.rowOfChat(kChen, QStringLiteral("10003 陈思远")), "10003 陈思远");
        lin.tell("quit");
        zhou.tell("quit");
    }

    // 陈思远 moves to another seller: the seller no longer lists him, yet he is 林晓's partner in a
    // chat. 林晓 on a second home: every message in the chat it was written in, the rows named
    // alike, his too.
    ASSERT_TRUE(
        harness.post(QStringLiteral("user"), {{"uid", kChen}, {"seller_id", 2}}).value("ok").toBool());
    PersonClient second(harness, linSecondHome.path(), kLin);
    ASSERT_TRUE(second.takeSaid("ready")) << second.errors().toStdString();
    for (const auto& [guid, chat] : linSent) {
        const QString where = second.receives(guid);
        EXPECT_TRUE(where.startsWith(QStringLiteral("chat=%1 from=%2 ").arg(chat).arg(kLin)))
            << guid.toStdString() << ": " << where.toStdString();
    }
    EXPECT_EQ(second.rowOfChat(kZhou, QStringLiteral("10002 周一鸣")), "10002 周一鸣");
    EXPECT_EQ(second.rowOfChat(kChen, QStringLiteral("10003 陈思远")), "10003 陈思远");
    second.tell("quit");
}
