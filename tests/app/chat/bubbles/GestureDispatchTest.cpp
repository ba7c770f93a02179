/*
 * Checks what the shared WQMessageCellGestureManager does with a report from a message row: ask
 * the chat screen, open another screen, or nothing. The fixture registers a FakeScreen under each
 * screen name and makes a FakeChatScreen the manager's delegate; the two write what they are told
 * into opened and chat->calls. A test calls the manager directly, lets time and events run, and
 * compares those records. The manager outlives each test, so the delegate and the registered
 * screens must be taken back at the end.
 */
#include "BubbleTestFixture.h"

#include "Clock.h"
#include "RVAudioPlayScreen.h"
#include "RVChatContentReviewScreen.h"
#include "RVMapNavigateScreen.h"
#include "RVScreenRegistry.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UIViewController.h"
#include "WQBaseMessageCell.h"
#include "WQBrowserContainerScreen.h"
#include "WQMessageCellGestureManager.h"
#include "WQMessageCellGestureManagerDelegate.h"
#include "WQReceivedFilesScreen.h"

using namespace bubbles_test;
using testing_support::processEvents;

namespace {

// What the screens opened by the manager were given.
struct Opened {
    QStringList log;
    QList<WQBrowserAssetSource> assets;
    // Not 0, which is a valid first position, so a browser that was never given its assets can be
    // told apart.
    int initialIndex = -1;
    qint64 chatType = 0;
    qint64 chatId = 0;
    bool muted = false;
};

class FakeScreen : public UIViewController,
                   public RVChatContentReviewScreen,
                   public RVAudioPlayScreen,
                   public RVMapNavigateScreen,
                   public WQReceivedFilesScreen,
                   public WQBrowserContainerScreen {
public:
    // One class implements every screen interface, so a single factory can serve all five names,
    // and the name in front of each log line tells which screen was meant. The record is not owned
    // and must outlive the screen.
    FakeScreen(QString name, Opened* opened) : m_name(std::move(name)), m_opened(opened) {}
    void setChatMessage(std::shared_ptr<const RVMessageItem> message) override {
        m_opened->log << m_name + QStringLiteral(" message ") + message->guid;
    }
    // Address and path are joined by a space, so an empty path leaves a space at the end. The
    // expected line for the voice player has it too.
    void setAudio(const QString& fileurl, const QString& filepath) override {
        m_opened->log << m_name + QStringLiteral(" audio ") + fileurl + QLatin1Char(' ') + filepath;
    }
    void setBd09Coordinate(double latitude, double longitude) override {
        m_opened->log << m_name + QStringLiteral(" at %1,%2").arg(latitude).arg(longitude);
    }
    void setMapTitle(const QString& title) override {
        m_opened->log << m_name + QStringLiteral(" title ") + title;
    }
    void setAddress(const QString& address) override {
        m_opened->log << m_name + QStringLiteral(" address ") + address;
    }
    void setItem(std::shared_ptr<RVMessageItem> message) override {
        m_opened->log << m_name + QStringLiteral(" item ") + message->guid;
    }
    // Kept as a list and not logged, so a test can look at the message, the zoom view and the
    // placeholder of each asset.
    void setAssets(const QList<WQBrowserAssetSource>& assets, int initialIndex) override {
        m_opened->assets = assets;
        m_opened->initialIndex = initialIndex;
    }
    void setFromType(int fromType) override {
        m_opened->log << m_name + QStringLiteral(" from %1").arg(fromType);
    }
    void setChatType(qint64 chatType) override { m_opened->chatType = chatType; }
    void setChatId(qint64 chatId) override { m_opened->chatId = chatId; }
    // Keeps the last value, with no reset between two openings in one test.
    void setMuted(bool muted) override { m_opened->muted = muted; }

private:
    QString m_name;
    Opened* m_opened;
};

// A media row: answers the zoom view as the picture bubbles do.
class WQMessageOfImageCell : public WQBaseMessageCell {
    Q_OBJECT
public:
    using WQBaseMessageCell::WQBaseMessageCell;
    // The view is a member of the cell, so the pointer is good only as long as the cell lives.
    QWidget* messageOfImageCellImageView() override { return &m_picture; }
    UIImageView m_picture;
};
// Inherits the picture view, so a video row answers the zoom view in the same way; the table below
// gives it an image to serve as its poster.
class WQMessageOfVideoCell : public WQMessageOfImageCell {
    Q_OBJECT
public:
    using WQMessageOfImageCell::WQMessageOfImageCell;
};
// Adds nothing to the base cell but a class of its own. The tap cases use one such row and one
// plain row to tell playing from doing nothing.
class WQMessageOfVoiceCell : public WQBaseMessageCell {
    Q_OBJECT
public:
    using WQBaseMessageCell::WQBaseMessageCell;
};

// The chat screen as the manager sees it: records what it is asked, serves a table of rows.
class FakeChatScreen : public UIViewController,
                       public WQMessageCellGestureManagerDelegate,
                       public UITableViewDataSource {
    Q_OBJECT
public:
    // One list for all calls, so the order between different kinds of call can be checked as well,
    // such as selecting a row before showing its menu.
    QStringList calls;
    IndexPath selected{0, -1};
    // Serves both the table and the manager's data source, so a position in this list is also the
    // row in the table.
    QList<Message> rows;
    // Borrowed from the test that makes it, and null in tests that need no table.
    UITableView* table = nullptr;
    UINavigationController* navigation = nullptr;

    IndexPath menuControllerSelectedIndexPath() const override { return selected; }
    void setMenuControllerSelectedIndexPath(const IndexPath& indexPath) override {
        selected = indexPath;
        calls << QStringLiteral("select %1").arg(indexPath.row);
    }
    qint64 chatType() const override { return 2; }
    // Makes a new contact for each call, kept alive by the pointer handed out. Its group id is
    // what the browser test expects back as the chat id, just as it expects the chat type 2 from
    // above.
    std::shared_ptr<const RVContactItem> chatUser() const override {
        auto user = std::make_shared<RVContactItem>();
        user->groupId = kGroupChat;
        return user;
    }
    UINavigationController* cellGestureResponseNavigationController() override { return navigation; }
    UITableView* cellGestureResponseTableView() override { return table; }
    UIViewController* cellGestureChatScreen() override { return this; }
    QList<Message> cellGestureResponseDataSource() override { return rows; }
    void cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF&) override {
        calls << QStringLiteral("menu ") + cell->message()->guid;
    }
    void cellGetureClickResendMessage(const Message& m) override {
        calls << QStringLiteral("resend ") + m->guid;
    }
    void cellGetureClickCancelMessage(const Message& m) override {
        calls << QStringLiteral("cancel ") + m->guid;
    }
    void cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell) override {
        calls << QStringLiteral("play ") + cell->message()->guid;
    }
    // Gets no index path, unlike the report the manager receives; the row arrives separately
    // through the selection, as "select 1" before "translate".
    void messageCellDidClickTranslateAudioMessage(const Message& m) override {
        calls << QStringLiteral("translate ") + m->guid;
    }
    void messageCellDidRetryTranslate(const Message& m) override {
        calls << QStringLiteral("retry ") + m->guid;
    }
    void cellGestureClickApplyMessageWithMsgid(qint64 msgid) override {
        calls << QStringLiteral("quote %1").arg(msgid);
    }
    void cellGestureResetInputStatus() override { calls << QStringLiteral("reset input"); }

    int numberOfRowsInSection(UITableView*, int) override { return int(rows.size()); }
    UITableViewCell* cellForRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        const Message& m = rows.at(indexPath.row);
        WQBaseMessageCell* cell = nullptr;
        // Type 8 gets the video cell, 3 and 6 the picture cell and the rest a plain one, which has
        // no picture view from this file. Cells are made new each time and not taken from the
        // reuse queue.
        if (m->msgType == 8) {
            auto* video = new WQMessageOfVideoCell(UITableViewCellStyle::Default, QStringLiteral("video"));
            // Only has to be a non-null image, so that the test can see a poster being passed on;
            // its pixels are never set or read.
            video->m_picture.setImage(QImage(8, 8, QImage::Format_RGB32));
            cell = video;
        } else if (m->msgType == 3 || m->msgType == 6) {
            cell = new WQMessageOfImageCell(UITableViewCellStyle::Default, QStringLiteral("image"));
        } else {
            cell = new WQBaseMessageCell();
        }
        cell->configChateMessageCell(m, indexPath, 2, false);
        return cell;
    }
};

} // namespace

class GestureDispatchTest : public BubbleTest {
protected:
    void SetUp() override {
        BubbleTest::SetUp();
        for (const QString& name :
             {WQMessageCellGestureManager::kReaderScreen, WQMessageCellGestureManager::kVoicePlayerScreen,
              WQMessageCellGestureManager::kMapScreen, WQMessageCellGestureManager::kReceivedFileScreen,
              WQMessageCellGestureManager::kMediaBrowserScreen}) {
            // The factory captures the fixture to reach opened, so it must not stay registered
            // after the fixture is gone. TearDown removes each of the names registered here.
            RVScreenRegistry::registerScreen(
                name, [this, name](const QString&) { return new FakeScreen(name, &opened); }, false);
        }
        chat = new FakeChatScreen;
        navigation = new UINavigationController(chat);
        chat->navigation = navigation;
        navigation->view()->resize(375, 812);
        navigation->view()->show();
        // Comes last, when the chat screen already has its navigation controller to hand out.
        manager().setDelegate(chat);
    }
    void TearDown() override {
        // The delegate is cleared before the navigation controller is deleted, so the shared
        // manager is not left pointing at a screen of a finished test.
        manager().setDelegate(nullptr);
        delete navigation;
        for (const QString& name :
             {WQMessageCellGestureManager::kReaderScreen, WQMessageCellGestureManager::kVoicePlayerScreen,
              WQMessageCellGestureManager::kMapScreen, WQMessageCellGestureManager::kReceivedFileScreen,
              WQMessageCellGestureManager::kMediaBrowserScreen}) {
            RVScreenRegistry::unregisterScreen(name);
        }
        BubbleTest::TearDown();
    }
    // Moves the virtual clock on by a second so that timed work such as a screen transition comes
    // due, then runs the events it caused.
    static void settle() {
        Clock::advance(1.0);
        processEvents();
    }
    static WQMessageCellGestureManager& manager() { return WQMessageCellGestureManager::sharedManager(); }
    // FakeScreen has no Q_OBJECT, hence dynamic_cast. The answer does not tell which of the five
    // screens is on top, and an empty stack would read as "chat" too.
    [[nodiscard]] QString topScreen() const {
        auto* top = dynamic_cast<FakeScreen*>(navigation->topViewController());
        return top ? QStringLiteral("screen") : QStringLiteral("chat");
    }

    // A member and not a local, so virtual time already holds when SetUp runs and lasts through
    // TearDown.
    VirtualTimeScope time;
    Opened opened;
    FakeChatScreen* chat = nullptr;
    UINavigationController* navigation = nullptr;
};

TEST_F(GestureDispatchTest, ReportsGoToTheChatScreenOrOpenTheirScreen) {
    // The quoted segment carries the id 123, which comes back in the quote case as "quote 123".
    auto text = message(0, false, quoteSegment("90001", "123", "1700000000", "在吗") + "好的");
    auto voice = message(5, false);
    // Only the address is set, so the player is expected to receive an empty path.
    voice->fileurl = QStringLiteral("http://127.0.0.1/files/voice_demo_1.wav");
    auto location = message(4, false, QStringLiteral("澜序大厦"));
    // For a location the content becomes the map's title and the file name its address.
    location->filename = QStringLiteral("上海市浦东新区世纪大道100号");
    location->latitude = 31.24;
    location->longitude = 121.51;
    auto file = message(6, false);
    // Not a picture by its name, so a tap leads to the received file screen; the picture file in
    // the browser test below has the same message type.
    file->filename = QStringLiteral("Report.PDF");
    WQBaseMessageCell row;
    WQMessageOfVoiceCell voiceRow;
    // The play call reads the guid from the cell and not from an argument, so this row needs its
    // message first.
    voiceRow.configChateMessageCell(voice, IndexPath::forRow(1, 0), 2, false);

    struct DispatchCase {
        const char* what;
        std::function<void()> report;
        QStringList chatCalls;
        QStringList screens;
    };
    // Both lists are compared as a whole, so an empty one demands that nothing happened. A long
    // press, for example, must give "select 4" and then the menu call, and no screen. The plain
    // row is bound to the text message by that case, yet later taps pass other messages with it:
    // the message given with the report decides.
    const std::vector<DispatchCase> cases = {
        {"avatar tap", [&] { manager().messageCellDidClickAvatorView(false, 2, text); }, {}, {}},
        {"avatar long press", [&] { manager().messageCellDidLongPressAvatorView(text, 2); }, {}, {}},
        {"resend", [&] { manager().messageCellDidClickResendBtn(text); }, {"resend " + text->guid}, {}},
        {"cancel", [&] { manager().messageCellDidClicCancelBtn(text); }, {"cancel " + text->guid}, {}},
        {"long press selects the row before the menu",
         [&] {
             row.configChateMessageCell(text, IndexPath::forRow(4, 0), 2, false);
             manager().messageCellDidLongPress(&row, IndexPath::forRow(4, 0), QRectF(1, 2, 3, 4));
         },
         {"select 4", "menu " + text->guid},
         {}},
        {"speech to text",
         [&] { manager().messageCellDidClickTranslateAudioMessage(voice, IndexPath::forRow(1, 0)); },
         {"select 1", "translate " + voice->guid},
         {}},
        {"retry speech to text",
         [&] { manager().messageCellDidRetryTranslate(voice, IndexPath::forRow(1, 0)); },
         {"select 1", "retry " + voice->guid},
         {}},
        {"quoted part", [&] { manager().messageCellDidSingleTapApplyMessage(text); }, {"quote 123"}, {}},
        {"double tap on text opens the reader",
         [&] { manager().messageCellDidDoubleTap(text, false); },
         {},
         {"RVChatContentReviewController message " + text->guid}},
        {"double tap on voice opens the player",
         [&] { manager().messageCellDidDoubleTap(voice, true); },
         {},
         {"RVAudioPlayController audio " + voice->fileurl + " "}},
        {"double tap on a location does nothing",
         [&] { manager().messageCellDidDoubleTap(location, false); },
         {},
         {}},
        {"tap on a voice row plays it",
         [&] { manager().messageCellDidSingleTap(voice, &voiceRow); },
         {"play " + voice->guid},
         {}},
        {"tap on a voice that is no voice row",
         [&] { manager().messageCellDidSingleTap(voice, &row); },
         {},
         {}},
        {"tap on a location opens the map",
         [&] { manager().messageCellDidSingleTap(location, &row); },
         {"reset input"},
         {"RVMapNavigateController at 31.24,121.51", "RVMapNavigateController title 澜序大厦",
          "RVMapNavigateController address " + location->filename}},
        {"tap on a file opens the received file",
         [&] { manager().messageCellDidSingleTap(file, &row); },
         {"reset input"},
         {"WQReceivedFilesVC item " + file->guid}},
        {"tap on text does nothing", [&] { manager().messageCellDidSingleTap(text, &row); }, {}, {}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A screen may have been pushed or presented by the case before, so both are undone. The
        // settle that follows lets this finish before the logs are cleared, otherwise its traces
        // could land in the next case.
        navigation->popToRootViewController(false);
        if (navigation->presentedViewController()) {
            navigation->dismissViewController(false);
        }
        settle();
        chat->calls.clear();
        opened.log.clear();
        c.report();
        // Gives a screen that opens with a delay the time to appear before the records are
        // compared.
        settle();
        EXPECT_EQ(chat->calls, c.chatCalls);
        EXPECT_EQ(opened.log, c.screens);
    }
}

TEST_F(GestureDispatchTest, TheMapOpensOnlyOverTheChatScreenAndNothingWithoutADelegate) {
    auto location = message(4, false, QStringLiteral("澜序大厦"));
    WQBaseMessageCell row;
    manager().messageCellDidSingleTap(location, &row);
    // No settle stands between the two taps, so the second one arrives before the first opening
    // has had time to finish.
    manager().messageCellDidSingleTap(location, &row); // a second quick tap
    settle();
    // The chat screen and one map make 2; a second push would make it 3.
    EXPECT_EQ(navigation->viewControllers().size(), 2) << "pushed once";

    // From here the manager has nobody to ask. The resend would otherwise be recorded and the
    // double tap would open the reader; instead the calls stay empty and the stack keeps the 2
    // screens from above.
    manager().setDelegate(nullptr);
    chat->calls.clear();
    manager().messageCellDidClickResendBtn(location);
    manager().messageCellDidDoubleTap(message(0, false, "好"), false);
    EXPECT_TRUE(chat->calls.isEmpty());
    EXPECT_EQ(navigation->viewControllers().size(), 2);
}

TEST_F(GestureDispatchTest, TheMediaBrowserOpensOnEveryPictureAtTheTappedOne) {
    // Five pictures among other rows; the table shows rows 2 to 6 only.
    const quint64 kinds[] = {0, 3, 3, 0, 3, 8, 6, 3, 3};
    for (quint64 kind : kinds) {
        auto m = message(kind, false);
        // For type 6 the name decides whether it counts as a picture, and the capital letters
        // check that case is ignored.
        m->filename = kind == 6 ? QStringLiteral("photo.JPG") : QStringLiteral("a.jpg");
        chat->rows << m;
    }
    auto table = std::make_unique<UITableView>();
    table->setDataSource(chat);
    table->setRowHeight(100);
    table->resize(375, 500);
    table->show();
    table->reloadData();
    // Rows are 100 high, so an offset of 200 puts row 2 at the top, and a height of 500 ends at
    // 700, after row 6. The events below let the table lay out those rows before a cell is asked
    // for.
    table->setContentOffset(QPointF(0, 200));
    processEvents();
    chat->table = table.get();

    auto* tapped = qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath::forRow(4, 0)));
    // A row scrolled out of view may have no cell, and the rest of the test depends on this one.
    ASSERT_NE(tapped, nullptr);
    manager().messageCellDidSingleTap(chat->rows.at(4), tapped);
    settle();

    // Rows 1, 2, 4, 5, 6, 7 and 8 count; the text rows 0 and 3 are left out. The size is asserted
    // because positions up to 3 are read below.
    ASSERT_EQ(opened.assets.size(), 7) << "pictures, the video and the picture file";
    // Position among the media, not the table row: row 1 is 0, row 2 is 1 and the tapped row 4 is
    // 2. The video in row 5 therefore sits at 3.
    EXPECT_EQ(opened.initialIndex, 2);
    EXPECT_EQ(opened.assets.at(2).message, chat->rows.at(4));
    // Asset 0 is row 1, which lies just above the visible part.
    EXPECT_EQ(opened.assets.at(0).fromView, nullptr) << "rows off screen give no zoom view";
    EXPECT_NE(opened.assets.at(2).fromView, nullptr);
    EXPECT_FALSE(opened.assets.at(3).placeholderImage.isNull()) << "a video on screen gives its poster";
    EXPECT_EQ(opened.chatType, 2);
    EXPECT_EQ(opened.chatId, kGroupChat);
    EXPECT_EQ(chat->calls.first(), QStringLiteral("reset input"));
}

TEST_F(GestureDispatchTest, TheSilentPlayOpensTheBrowserMutedOnAVideoOnly) {
    for (quint64 kind : {3, 8}) {
        auto m = message(kind, false);
        m->filename = QStringLiteral("a.jpg");
        chat->rows << m;
    }
    auto table = std::make_unique<UITableView>();
    table->setDataSource(chat);
    table->setRowHeight(100);
    table->resize(375, 500);
    table->show();
    table->reloadData();
    processEvents();
    chat->table = table.get();
    const auto cellAt = [&](int row) {
        return qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    };

    manager().operationSliencePlayVideo(cellAt(0));
    settle();
    EXPECT_EQ(topScreen(), QStringLiteral("chat")) << "a picture has no silent play";

    manager().operationSliencePlayVideo(cellAt(1));
    settle();
    EXPECT_EQ(topScreen(), QStringLiteral("screen"));
    EXPECT_TRUE(opened.muted);
    // The picture in row 0 is still in the browser's list, so the video is at 1 although a picture
    // cannot be played silently.
    EXPECT_EQ(opened.initialIndex, 1);
    // Goes back to the chat, so that the tap below starts from the chat screen again.
    navigation->popViewController(false);
    settle();

    // A tap opens it with sound.
    manager().messageCellDidSingleTap(chat->rows.at(1), cellAt(1));
    settle();
    // The flag is still true from the silent play, so false here proves that the manager sets it
    // for a plain tap too and does not rely on a default.
    EXPECT_FALSE(opened.muted);
}

TEST_F(GestureDispatchTest, QuotedIdsAreReadWhole) {
    struct IdCase {
        QString content;
        qint64 id;
    };
    // 9007199254740993 is 2^53 + 1 and would come out as ...992 if it went through a double;
    // 4294967297 is 2^32 + 1 and would shrink to 1 in 32 bits. The id may be a JSON string or a
    // number. Content that does not begin with a quote gives 0, even if a quote with id 5 follows
    // a mention.
    const IdCase cases[] = {
        {quoteSegment("1", "123", "1", "a") + "x", 123},
        {quoteSegment("1", "9007199254740993", "1", "a"), 9007199254740993LL},         // past a double's 2^53
        {quoteSegment("1", QJsonValue(qint64(4294967297LL)), "1", "a"), 4294967297LL}, // past 32 bits
        {mentionSegment("1", "a") + quoteSegment("1", "5", "1", "a"), 0}, // only the first piece counts
        {QStringLiteral(R"({"type":9,"uid":"1","id":"77","time":"1","msg":"a"}.^|)"), 77}, // a numeric type
        {QStringLiteral("plain text"), 0},
        {QString(), 0},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(WQMessageCellGestureManager::quotedMessageId(c.content), c.id) << qPrintable(c.content);
    }
}

#include "GestureDispatchTest.moc"
