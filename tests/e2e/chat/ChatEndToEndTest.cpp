// The chat screen in the whole client against the in-process platform server: history from the
// store and then from the server's record, pushes for the open chat and for another one, a
// recall seen on both sides, and a picture and a text sent from the screen.
#include "ShellFixture.h"

#include "AppDelegate.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "PlatformServer.h"
#include "ProgressHUD.h"
#include "RVButton.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVContactItem.h"
#include "RVMenuCtlView.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"
#include "RVTabBarController.h"
#include "RVVoiceRecorderView.h"
#include "ServerContext.h"
#include "UIAccessibilityAudit.h"
#include "UIBarButtonItem.h"
#include "UIBarItemYLBadge.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITabBarItem.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "UploadAllowance.h"
#include "WQAttributedTextView.h"
#include "WQBaseMessageCell.h"
#include "WQChatTextMeasure.h"
#include "WQMT_BaseChatController.h"
#include "WQMT_InputBarController.h"
#include "WQMessageInputView.h"
#include "WQMessageOfTextCell.h"
#include "WQTableViewCellUtility.h"
#include "YLBadge.h"

#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <algorithm>

using namespace testing_support;

namespace {

using Message = std::shared_ptr<RVMessageItem>;

constexpr qint64 kFriend = 20001;

// Notes the paint events that reach a widget while a condition on it holds.
class PaintsWhile : public QObject {
public:
    explicit PaintsWhile(std::function<bool(QWidget*)> holds) : m_holds(std::move(holds)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintsWhile() override { QCoreApplication::instance()->removeEventFilter(this); }
    [[nodiscard]] bool painted(const QWidget* widget) const { return m_painted.contains(widget); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            m_holds(static_cast<QWidget*>(watched))) {
            m_painted.insert(watched);
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_holds;
    QSet<const QObject*> m_painted;
};

} // namespace

class ChatEndToEnd : public ShellFixture {
protected:
    void TearDown() override {
        ShellFixture::TearDown();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    void openChat(qint64 peer) {
        contact.contactId = peer;
        contact.groupId = peer;
        contact.setNickname(QStringLiteral("客服"));
        screen = openChatWith(peer);
    }
    void pushFrom(qint64 from, int count, const QString& prefix = QStringLiteral("历史")) {
        for (int i = 0; i < count; ++i) {
            harness.post("push", {{"uid", kUid},
                                  {"from", from},
                                  {"type", 0},
                                  {"content", QStringLiteral("%1%2").arg(prefix).arg(i + 1)}});
        }
    }
    [[nodiscard]] QList<Message> bubbles() const {
        QList<Message> rows;
        for (const Message& m : screen->messageArray()) {
            if (m->categoryType() == 0) {
                rows.append(m);
            }
        }
        return rows;
    }
    void pullForOlder() {
        UITableView* table = screen->messageTableView();
        table->setContentOffset(QPointF(0, -60));
        screen->table()->scrollViewDidEndDecelerating(table);
    }
    Message outgoingText(const QString& text) {
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(0, contact, text, {}, {}, 0, 0, 0, {},
                                                                    false, {});
    }
    Message outgoingPicture() {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(0x2E, 0x8B, 0x57));
        const QString path = home.path() + "/tmp/IMG_0042.JPG";
        image.save(path, "JPEG");
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(
            3, contact, {}, "IMG_0042.JPG", path, QFile(path).size(), 320, 240, {}, false, {});
    }
    [[nodiscard]] static quint64 storedStatus(const Message& message) {
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
        return stored ? stored->status : 99;
    }

    RVContactItem contact;
    WQMT_BaseChatController* screen = nullptr;
};

TEST_F(ChatEndToEnd, OpensOnTwentyAndUnsentThenPagesTheStoreAndThenTheServer) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    pushFrom(kFriend, 68);
    launchOnMessagesTab(0.6);
    ASSERT_TRUE(advanceUntil(
        [] { return RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, kFriend).size() >= 68; }, 30));
    // This phone keeps only the 53 newest: the 15 oldest live on the server alone.
    RVMessageList stored = RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, kFriend);
    std::sort(stored.begin(), stored.end(),
              [](const Message& a, const Message& b) { return a->msgid < b->msgid; });
    for (size_t i = 0; i < 15; ++i) {
        RVMessageDBHelper::deleteMessageWithGuid(stored[i]->guid);
    }
    const qint64 oldestKept = stored[15]->msgid;
    contact.contactId = kFriend;
    contact.groupId = kFriend;
    for (int i = 0; i < 3; ++i) {
        const Message unsent = outgoingText(QStringLiteral("没发出去%1").arg(i));
        RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Failed, unsent->guid);
    }

    openChat(kFriend);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(bubbles().size(), 23);
    EXPECT_EQ(bubbles().at(19)->msgid, stored.back()->msgid);
    EXPECT_EQ(bubbles().at(20)->status, 1u);
    saveScreenshot(screen->navigationController()->view(), "chat_e2e_opened");

    pullForOlder();
    ASSERT_TRUE(advanceUntil([&] { return bubbles().size() == 43; }));
    pullForOlder();
    ASSERT_TRUE(advanceUntil([&] { return bubbles().size() >= 56; })) << bubbles().size();
    EXPECT_EQ(bubbles().size(), 56) << bubbles().first()->content.toStdString();
    EXPECT_EQ(bubbles().first()->msgid, oldestKept);
    EXPECT_TRUE(requests("msg.member.msg.record").isEmpty());

    pullForOlder();
    ASSERT_TRUE(advanceUntil([&] { return bubbles().size() == 71; }, 20));
    const QJsonArray record = requests("msg.member.msg.record");
    ASSERT_EQ(record.size(), 1);
    const QJsonObject params = record.at(0).toObject().value("params").toObject();
    EXPECT_EQ(params.value("srcid").toString(), QString::number(kFriend));
    EXPECT_EQ(params.value("code").toString(), "5");
    EXPECT_EQ(params.value("msgid").toString(), QString::number(oldestKept));
    EXPECT_EQ(params.value("num").toString(), "15");
    const QList<Message> shown = bubbles();
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(shown.at(i)->msgid, stored[size_t(i)]->msgid) << i;
    }
    EXPECT_EQ(shown.at(0)->content, QStringLiteral("历史1"));
    // Server pages are shown, not stored.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(shown.at(0)->guid), nullptr);

    // The next page is anchored at the top row and comes back empty: paging ends.
    pullForOlder();
    ASSERT_TRUE(advanceUntil([&] { return screen->container()->isNoMoreChatMsg(); }, 20));
    EXPECT_EQ(requests("msg.member.msg.record")
                  .at(1)
                  .toObject()
                  .value("params")
                  .toObject()
                  .value("msgid")
                  .toString(),
              QString::number(stored[0]->msgid));
    EXPECT_EQ(screen->messageTableView()->tableHeaderView(), screen->container()->noMessageLabel());
}

TEST_F(ChatEndToEnd, PushesAppearAtTheBottomOrRaiseTheBanner) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    pushFrom(kService, 3);
    launchOnMessagesTab(0.6);
    openChat(kService);
    ASSERT_NE(screen, nullptr);
    // The customer service's welcome may stand before the three.
    ASSERT_TRUE(advanceUntil([&] { return bubbles().size() >= 3; })) << bubbles().size();
    settle(1.0);
    const qsizetype before = bubbles().size();

    pushFrom(kService, 1, QStringLiteral("新消息"));
    ASSERT_TRUE(advanceUntil([&] { return bubbles().size() == before + 1; }));
    EXPECT_EQ(bubbles().last()->content, QStringLiteral("新消息1"));
    settle(1.0);
    // On screen, so read: the server gets the read receipt.
    ASSERT_TRUE(advanceUntil([&] { return !requests("msg.member.msg.read").isEmpty(); }, 10));

    pushFrom(kFriend, 1, QStringLiteral("在吗"));
    ASSERT_TRUE(advanceUntil([&] { return screen->reminderBanner()->mChatReminderView()->isVisible(); }));
    settle(0.6);
    EXPECT_EQ(bubbles().size(), before + 1);
    EXPECT_TRUE(screen->reminderBanner()->mChatReminderLabel()->text().contains(QStringLiteral("在吗1")));
    EXPECT_EQ(screen->reminderBanner()->mChatReminderView()->y(), 0);
    saveScreenshot(screen->navigationController()->view(), "chat_e2e_banner");
    settle(5.6);
    EXPECT_FALSE(screen->reminderBanner()->mChatReminderView()->isVisible());
}

TEST_F(ChatEndToEnd, SentPictureAndTextMoveThroughTheirStatesAndARecallReachesBothSides) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openChat(kService);
    ASSERT_NE(screen, nullptr);

    const Message picture = outgoingPicture();
    const Message text = outgoingText(QStringLiteral("图片收到了吗"));
    screen->conversation()->send(picture);
    screen->conversation()->send(text);
    EXPECT_EQ(bubbles().at(bubbles().size() - 2)->guid, picture->guid);
    EXPECT_EQ(bubbles().last()->guid, text->guid);
    EXPECT_EQ(bubbles().last()->status, 3u);
    saveScreenshot(screen->navigationController()->view(), "chat_e2e_sending");
    ASSERT_TRUE(advanceUntil([&] { return bubbles().last()->status == 0; }, 30));
    EXPECT_EQ(bubbles().at(bubbles().size() - 2)->status, 0u);
    EXPECT_GT(bubbles().last()->msgid, 0);
    EXPECT_EQ(storedStatus(text), 0u);
    EXPECT_EQ(storedStatus(picture), 0u);
    saveScreenshot(screen->navigationController()->view(), "chat_e2e_sent");

    // A long press on the text offers copy and recall; recall turns it into the note.
    const int row = int(screen->messageArray().size()) - 1;
    screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                       UITableViewScrollPosition::Bottom, false);
    settle(0.6);
    auto* cell = qobject_cast<WQBaseMessageCell*>(
        screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    ASSERT_NE(cell, nullptr);
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(row, 0));
    screen->cellGestureLongPressCell(cell, QRectF(cell->rect()));
    settle(0.3);
    RVMenuCtlView* menu = screen->menuCtlView();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (RVMenuCtlItemBtn* item : menu->itemButtons()) {
        titles << item->nameLabel()->text();
    }
    EXPECT_EQ(titles, QStringList({"复制", "撤回"}));
    EXPECT_EQ(UIAccessibilityAudit::report(menu), QString());
    saveScreenshot(screen->navigationController()->view()->window(), "chat_e2e_menu");
    QTest::mouseClick(menu->itemButtons().at(1)->button(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return screen->messageArray().at(row)->msgType == 120; }, 10));
    EXPECT_EQ(screen->messageArray().at(row)->content, QStringLiteral("你撤回了一条消息"));
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(text->guid)->msgType, 120u);
    const QJsonObject peerStore = harness.get(QStringLiteral("messages?uid=%1").arg(kService));
    bool peerSeesNote = false;
    for (const QJsonValue& value : peerStore.value("messages").toArray()) {
        const QJsonObject push = value.toObject();
        if (push.value("promsgid").toString() == text->guid) {
            const QJsonObject content =
                QJsonDocument::fromJson(push.value("content").toString().toUtf8()).object();
            peerSeesNote = content.value("type").toInt() == 120;
        }
    }
    EXPECT_TRUE(peerSeesNote);
    settle(1.0);
    auto* noteRow = screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
    ASSERT_NE(noteRow, nullptr);
    EXPECT_TRUE(noteRow->inherits("WQOtherMessageOfRedPacketCell"));
    saveScreenshot(screen->navigationController()->view(), "chat_e2e_recalled");
}

// A file the file server refuses fails at once with the server's reason over the chat, not a
// bare failed row after a minute of retries: also one far larger than what the connection holds,
// which the server refuses before it has read it.
TEST_F(ChatEndToEnd, AFileTheServerRefusesFailsWithItsReasonOverTheChat) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openChat(kService);
    ASSERT_NE(screen, nullptr);
    // Another upload holds the user's whole store.
    ASSERT_EQ(harness.server().context().uploads.begin(kUid, UploadAllowance::Limits().storedBytes,
                                                       Clock::nowSeconds()),
              UploadAllowance::Verdict::Granted);
    const QString path = home.path() + "/tmp/合同.pdf";
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(QByteArray("%PDF-1.4\n") + QByteArray(24 * 1024 * 1024, ' '));
    pdf.close();
    const Message file = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        6, contact, {}, "合同.pdf", path, QFile(path).size(), 0, 0, {}, false, {});
    screen->conversation()->send(file);
    const auto said = [&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(screen->view());
        return hud && hud->isVisible() ? hud->label()->text() + hud->detailsLabel()->text() : QString();
    };
    // Within a few of the upload line's one-second retries, were it retried at all.
    ASSERT_TRUE(
        advanceUntil([&] { return said().contains(QStringLiteral("存储空间已满，无法上传")); }, 5, 0.05));
    settle(0.3); // the overlay's fade-in
    saveScreenshot(screen->navigationController()->view(), "chat_e2e_file_refused");
    EXPECT_TRUE(advanceUntil([&] { return storedStatus(file) == 1u; }, 10));
}

// A text the server refuses fails, and the chat says why once, in the server's words; the bubble
// keeps its red mark for a resend.
TEST_F(ChatEndToEnd, ATextTheServerRefusesSaysWhyOnceOverTheChat) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openChat(kService);
    ASSERT_NE(screen, nullptr);
    const QString refusal = QStringLiteral("对方不是您的联系人，无法发送消息");
    // Every attempt of the send line is refused.
    harness.post("fail",
                 {{"cmd", "customer.visitor.msg.send"}, {"code", 1}, {"msg", refusal}, {"times", 100}});
    WQAttributedTextView* field = screen->inputBar()->inputView()->inputTextView();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("hello"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto said = [&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(screen->view());
        return hud && hud->isVisible() ? hud->label()->text() + hud->detailsLabel()->text() : QString();
    };
    ASSERT_TRUE(advanceUntil([&] { return said().contains(refusal); }, 30, 0.05)) << said().toStdString();
    ASSERT_FALSE(bubbles().isEmpty());
    const Message sent = bubbles().last();
    EXPECT_EQ(sent->content, QStringLiteral("hello"));
    EXPECT_TRUE(advanceUntil([&] { return storedStatus(sent) == 1u && sent->status == 1u; }, 10));
    settle(0.3); // the overlay's fade-in
    saveScreenshot(screen->navigationController()->view(), "chat_e2e_text_refused");
    // Said once: when it has faded, nothing says it again.
    settle(5);
    EXPECT_EQ(said(), QString());
}

// The voice panel in the chat hands its recording moments to the screen: half a second after a
// recording begins the placeholder row appears, and the finished recording is that same message,
// stored and sent to the server. (The panel's own touches are covered by the voice panel's tests.)
TEST_F(ChatEndToEnd, AFinishedRecordingReplacesItsPlaceholderAndIsSent) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openChat(kService);
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->container()->messageInputView()->audioBtn(), Qt::LeftButton);
    settle(0.4);
    auto* panel = qobject_cast<RVVoiceRecorderView*>(screen->container()->voiceRecordView());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(panel->beginRecordBlock && panel->finishRecordBlock && panel->cancelRecordBlock);
    const qsizetype rowsBefore = bubbles().size();

    panel->beginRecordBlock();
    settle(0.3);
    EXPECT_EQ(bubbles().size(), rowsBefore);
    settle(0.4);
    ASSERT_EQ(bubbles().size(), rowsBefore + 1);
    const Message placeholder = bubbles().last();
    EXPECT_EQ(placeholder->msgType, 5u);
    saveScreenshot(screen->navigationController()->view()->window(), "chat_e2e_recording");

    const QString path = home.path() + "/tmp/voice_e2e.aac";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    panel->finishRecordBlock(path, 3);
    processEvents();
    ASSERT_EQ(bubbles().size(), rowsBefore + 1);
    EXPECT_EQ(bubbles().last()->guid, placeholder->guid);
    EXPECT_EQ(bubbles().last()->duration, 3.0);
    ASSERT_TRUE(advanceUntil([&] { return storedStatus(placeholder) == 0; }, 30));
    bool serverHasIt = false;
    const QJsonObject peerStore = harness.get(QStringLiteral("messages?uid=%1").arg(kService));
    for (const QJsonValue& value : peerStore.value("messages").toArray()) {
        serverHasIt = serverHasIt || value.toObject().value("promsgid").toString() == placeholder->guid;
    }
    EXPECT_TRUE(serverHasIt);

    // A cancelled recording withdraws its placeholder.
    panel->beginRecordBlock();
    settle(0.7);
    ASSERT_EQ(bubbles().size(), rowsBefore + 2);
    panel->cancelRecordBlock();
    settle(0.3);
    EXPECT_EQ(bubbles().size(), rowsBefore + 1);
}

// A recall answered after the screen moved to another conversation changes no row of that one:
// the recalled message is found by its guid, and only its stored row takes the note.
TEST_F(ChatEndToEnd, ARecallAnsweredAfterTheRowsChangedTouchesOnlyTheRecalledMessage) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    pushFrom(kFriend, 12, QStringLiteral("朋友"));
    launchOnMessagesTab(0.6);
    openChat(kService);
    ASSERT_NE(screen, nullptr);
    const Message text = outgoingText(QStringLiteral("这句要撤回"));
    screen->conversation()->send(text);
    ASSERT_TRUE(advanceUntil([&] { return bubbles().last()->status == 0; }, 30));
    const int row = int(screen->messageArray().size()) - 1;
    screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                       UITableViewScrollPosition::Bottom, false);
    settle(0.6);
    auto* cell = qobject_cast<WQBaseMessageCell*>(
        screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    ASSERT_NE(cell, nullptr);
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(row, 0));
    screen->cellGestureLongPressCell(cell, QRectF(cell->rect()));
    settle(0.3);
    ASSERT_NE(screen->menuCtlView(), nullptr);
    harness.post("delay", {{"cmd", "msg.member.msg.recall"}, {"seconds", 3}});
    QTest::mouseClick(screen->menuCtlView()->itemButtons().at(1)->button(), Qt::LeftButton);
    settle(0.3);

    RVContactItem friendContact;
    friendContact.contactId = kFriend;
    friendContact.groupId = kFriend;
    friendContact.setNickname(QStringLiteral("朋友"));
    screen->configCurrentChatViewController(friendContact, 1);
    ASSERT_TRUE(advanceUntil([&] { return bubbles().size() >= 12; }));
    ASSERT_GT(screen->messageArray().size(), row);
    const QList<Message> before = screen->messageArray();
    QStringList contents;
    for (const Message& m : before) {
        contents << m->content;
    }

    ASSERT_TRUE(advanceUntil(
        [&] { return RVMessageDBHelper::selectMessageWithGuid(text->guid)->msgType == 120; }, 10));
    settle(0.5);
    ASSERT_EQ(screen->messageArray().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(screen->messageArray().at(i)->content, contents.at(i)) << i;
        EXPECT_NE(screen->messageArray().at(i)->msgType, 120u) << i;
    }
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(text->guid)->content,
              QStringLiteral("你撤回了一条消息"));
    for (const Message& m : RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, kFriend)) {
        EXPECT_NE(m->msgType, 120u) << m->content.toStdString();
    }
}

// Messages that arrive while the chat is open are read once the user goes back, whatever became
// of the screen: the row and the tab read 0 and the server hears the arrive and read reports.
TEST_F(ChatEndToEnd, GoingBackLeavesWhatArrivedMeanwhileRead) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openChat(kFriend);
    ASSERT_NE(screen, nullptr);
    pushFrom(kFriend, 3, QStringLiteral("在看"));
    ASSERT_TRUE(advanceUntil([&] { return bubbles().size() >= 3; })) << bubbles().size();
    settle(0.3);

    QWidget* back = screen->navigationItem()->leftBarButtonItem()->customView();
    ASSERT_NE(back, nullptr);
    // The back arrow is the first 40 points of the item, with or without the unread count.
    QWidget* arrow = back->childAt(20, 22) ? back->childAt(20, 22) : back;
    QTest::mouseClick(arrow, Qt::LeftButton, {}, arrow->mapFrom(back, QPoint(20, 22)));
    screen = nullptr;
    ASSERT_TRUE(advanceUntil([&] { return messagesStack()->viewControllers().size() == 1; }));

    ASSERT_TRUE(advanceUntil([&] {
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kFriend);
        return row && row->unReadCount == 0;
    }));
    qint64 newest = 0;
    QStringList ids;
    for (const Message& m : RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, kFriend)) {
        newest = std::max(newest, m->msgid);
        ids << QString::number(m->msgid);
    }
    ASSERT_EQ(ids.size(), 3);
    const auto reported = [&](const QString& cmd, const std::function<bool(const QJsonObject&)>& match) {
        for (const QJsonValue& request : requests(cmd)) {
            if (match(request.toObject().value("params").toObject())) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(advanceUntil([&] {
        return reported("msg.member.msg.arrive", [&](const QJsonObject& params) {
            return params.value("srcid").toString() == QString::number(kFriend) &&
                   params.value("max_msgid").toString() == QString::number(newest);
        });
    }));
    EXPECT_TRUE(advanceUntil([&] {
        QStringList read;
        for (const QJsonValue& request : requests("msg.member.msg.read")) {
            read << request.toObject().value("params").toObject().value("msgid").toString().split(',');
        }
        return std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return read.contains(id); });
    }));
    // The tab counts the other rows only (the customer service's welcome may wait there).
    advanceFor(0.6);
    UITabBarItem* item = tabBar()->viewControllers().at(RVTabBarController::kMessagesTabIndex)->tabBarItem();
    const int others = RVChatListDBHelper::selectUnReadMessageCountWithContactId(kFriend);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), others);
    EXPECT_EQ(yl_badge(item)->isVisible() ? yl_badge(item)->text() : QString(),
              others > 0 ? QString::number(others) : QString());
}

// Texts as long as a pushed text may be, each opened by a tap on its chat's row: the chat opens
// while the text is measured and laid out off the window's thread, the bubble comes to the text's
// whole height and is drawn, and a screen reader reads the row without the text being laid out
// again for it.
TEST_F(ChatEndToEnd, ALongTextOpensWithoutHoldingTheWindow) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    struct Shape {
        const char* what;
        QString text;
    };
    const Shape shapes[] = {
        {"50,000 faces", QStringLiteral("[微笑]").repeated(50'000)},
        {"20,000 faces", QStringLiteral("[微笑]").repeated(20'000)},
        {"200,000 letters", QString(200'000, QLatin1Char('a'))},
        {"120,000 braces", QString(120'000, QLatin1Char('{'))},
    };
    launchOnMessagesTab(0.6);
    UIWindow* window = delegate->window();
    QApplication::setActiveWindow(window);
    const int width = WQTableViewCellUtility::textMaxWidth();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        harness.post("push", {{"uid", kUid}, {"from", kFriend}, {"type", 0}, {"content", shape.text}});
        auto* list = qobject_cast<RVChatListController*>(messagesStack()->topViewController());
        ASSERT_NE(list, nullptr);
        UITableViewCell* row = nullptr;
        ASSERT_TRUE(advanceUntil(
            [&] {
                const auto& rows = list->dataList();
                for (size_t i = 0; i < rows.size(); ++i) {
                    if (rows[i]->groupId == kFriend && rows[i]->content.size() == shape.text.size()) {
                        row = list->listTableView()->cellForRowAtIndexPath(IndexPath::forRow(int(i), 0));
                    }
                }
                return row != nullptr;
            },
            30));
        // The size the bubble's text needs, measured here as the bubbles measure.
        const QSizeF needed =
            WQChatTextMeasure::preferredSize(WQTableViewCellUtility::kTextFontSize, shape.text, width);
        ASSERT_GT(needed.height(), 20'000);
        const auto shownWhole = [&](QWidget* widget) {
            auto* label = qobject_cast<KzEmojiLabel*>(widget);
            const auto* typed = label ? std::get_if<QString>(&label->emojiText()) : nullptr;
            return typed && *typed == shape.text && label->attributedText() &&
                   label->height() >= std::floor(needed.height());
        };
        PaintsWhile paints(shownWhole);

        const int listReads = list->initDataCount();
        WQMessageOfTextCell* bubble = nullptr;
        const auto findBubble = [&] {
            auto* chat = qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
            if (!chat || chat->messageArray().empty()) {
                return false;
            }
            const int last = int(chat->messageArray().size()) - 1;
            bubble = qobject_cast<WQMessageOfTextCell*>(
                chat->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(last, 0)));
            return bubble != nullptr;
        };
        {
            // No worker is free: the chat opens and shows its bubble, whose text the window's
            // thread does not measure (where it is laid out is asserted of its frame below).
            HeldWorkers workers;
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                              row->mapTo(window, row->rect().center()));
            ASSERT_TRUE(advanceUntil(findBubble, 60));
            EXPECT_LT(bubble->messageTextSize().height(), needed.height())
                << "measured on the window's thread";
        }
        ASSERT_TRUE(advanceUntil(
            [&] {
                return findBubble() && shownWhole(bubble->labelMessageContent()) &&
                       paints.painted(bubble->labelMessageContent());
            },
            60));
        // The list behind, whose row holds the whole text, is not read again under the chat.
        EXPECT_EQ(list->initDataCount(), listReads);
        EXPECT_EQ(bubble->messageTextSize(), needed);
        const auto frame = bubble->labelMessageContent()->layoutFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->visibleEnd(), bubble->labelMessageContent()->text().size()) << "every line is drawn";
        EXPECT_TRUE(frame->shapesLinesOnDemand()) << "the text was laid out on the window's thread";

        KzEmojiLabel* label = bubble->labelMessageContent();
        const int builds = label->framesetterBuildCount();
        EXPECT_TRUE(
            QAccessible::queryAccessibleInterface(bubble)->text(QAccessible::Name).contains(shape.text));
        EXPECT_GE(label->accessibleItemCount(), 1);
        EXPECT_EQ(label->framesetterBuildCount(), builds) << "reading the text laid it out again";
        saveScreenshot(window, QStringLiteral("chat_e2e_long_text_%1").arg(&shape - shapes));

        messagesStack()->popViewController(false);
        settle(1);
    }
}
