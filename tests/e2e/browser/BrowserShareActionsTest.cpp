// The media browser's share sheet against the in-process platform server, as a person uses it:
// "发送给好友" (a contact picked in the forward screen, the send confirmed: the server gets the
// picture's message with the size of the picture itself, which the chat message did not state)
// and "保存到手机" (the picture's own bytes and extension in a temporary XDG Pictures folder).
#include "WQBrowserContainerController.h"
#include "WQBrowserContainerScreen.h"
#include "WQImagePreviewController.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "ImageLoader.h"
#include "PhotoLibrary.h"
#include "PlatformServer.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVForwardMessageController.h"
#include "RVImageDisplayMenuView.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVScreenRegistry.h"
#include "ScreenChecks.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SignedInChat.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQForwardAlertView.h"
#include "WQMessageUtility.h"
#include "WQNavigationControllerDelegate.h"
#include "WQShareSheetView.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Drives the share sheet of an opened picture through its two ways out: forwarding to a friend and
// saving to disk. The fixture signs in against the in-process server, writes a JPEG into the
// folder it serves and wraps it in a received message; openPicture() pushes the browser on that
// message and pressInSheet() presses a sheet button by its title. The forwarding cases need
// storeFriend() to run before the forward screen opens, since they pick a row from its recent
// list. They then check the request the server received and the stored message, or where the
// keyboard focus lands. The saving case points the process at a temporary home and compares the
// saved file byte for byte with the served one.
constexpr qint64 kFriend = 20001;

// Stores the friend both as a contact and as a recent chat, under the same id. A failed assertion
// leaves only this helper: the failure is recorded, but the calling test carries on.
void storeFriend() {
    RVContactItem contact;
    contact.contactId = kFriend;
    contact.groupId = kFriend;
    contact.setNickname(QStringLiteral("张三"));
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(contact));
    RVChatListItem row;
    row.groupId = kFriend;
    row.contactId = kFriend;
    row.nickname = contact.nickname();
    row.lastMsgTime = 1'700'000'000;
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(row));
}

// Searches all descendants and returns the first button whose text matches exactly, or null. The
// sheet's titles contain a line break, so callers have to pass it too, as in "发送给\n好友".
QAbstractButton* buttonTitled(QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Keeps one signed-in client with the browser's navigation stack on a phone-sized window, and
// provides the steps that the cases share.
class BrowserShareActions : public ::testing::Test {
public:
    // Where a received picture states its size: nowhere (the browser learns it from the
    // picture), in its width and height (as the server sends a picture), or in the bubbles' size
    // content as well.
    enum class Stated { Nowhere, InItsFields, AsContentToo };

protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        chat = std::make_unique<SignedInChat>(harness);
        ASSERT_TRUE(chat->signIn());
        // Pictures left in the shared loader by an earlier case are dropped, so the first opening
        // in each case has to load its picture anew.
        ImageLoader::resetShared();
        // Both screens are registered up front: openPicture() creates the browser by name, and the
        // sheet's forward button leads to the other one.
        WQBrowserContainerController::registerScreen();
        RVForwardMessageController::registerScreen();
        original = servePicture(QStringLiteral("p.jpg"), QSize(406, 543));
        ASSERT_FALSE(original.isEmpty());

        // An empty screen stands in for the chat, so the browser has something below it to be
        // popped back to.
        auto* chatScreen = new UIViewController;
        navigation = new RVNavigationController(chatScreen);
        navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
        window.resize(375, 812);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        processEvents();
    }
    void TearDown() override {
        // The stack is taken apart while the signed-in chat and the server still exist; the chat
        // goes last.
        navigation->setDelegate(nullptr);
        window.setRootViewController(nullptr);
        processEvents();
        chat.reset();
    }

    // A picture the server holds under the name, of the size; its path.
    QString servePicture(const QString& name, QSize size) {
        const QDir served(harness.server().context().filesDir);
        QDir().mkpath(served.path());
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Each pixel depends on its position, so the JPEG has real detail instead of one
                // flat colour. At x = 300, y = 10 the channels are 44, 10 and 184, since 3000 %
                // 256 is 184.
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
            }
        }
        // An empty path reports that the file could not be written, and callers assert on it.
        return picture.save(served.filePath(name), "JPEG", 90) ? served.filePath(name) : QString();
    }
    // A received picture of the served file.
    std::shared_ptr<RVMessageItem> receivedPicture(const QString& name, QSize size, Stated stated) {
        auto message = std::make_shared<RVMessageItem>();
        message->msgType = 3;
        // The guid is derived from the file name, so pictures served under different names are
        // different messages.
        message->guid = QStringLiteral("received-") + name;
        message->chatId = SignedInChat::kService;
        message->fromId = SignedInChat::kService;
        message->fileurl = harness.baseUrl().resolved(QUrl("/files/" + name)).toString();
        message->filename = name;
        // Nowhere leaves width, height and content untouched, InItsFields fills the first two, and
        // AsContentToo passes both checks and fills all three.
        if (stated != Stated::Nowhere) {
            message->width = size.width();
            message->height = size.height();
        }
        if (stated == Stated::AsContentToo) {
            message->content = WQMessageUtility::imageJsonDataSizeWithWight(size.width(), size.height());
        }
        return message;
    }
    // Opens the browser on the picture and waits until the picture shows.
    WQImagePreviewController* openPicture(bool sizeStated) {
        // Uses the picture that SetUp served, so the name and the 406 x 543 size here have to
        // match the ones there.
        return openPicture(receivedPicture(QStringLiteral("p.jpg"), QSize(406, 543),
                                           sizeStated ? Stated::AsContentToo : Stated::Nowhere));
    }
    // Returns the page showing the message's picture, or null if the browser's current page is not
    // an image page. The checks are EXPECT because a fatal assertion cannot be used in a function
    // that returns a value, so callers assert on the result. If loading times out, the failure is
    // recorded and the page is still returned.
    WQImagePreviewController* openPicture(const std::shared_ptr<RVMessageItem>& message) {
        UIViewController* screen = RVScreenRegistry::create("WQBrowserContainerController");
        auto* browser = dynamic_cast<WQBrowserContainerController*>(screen);
        // The null is the bubble's place in the source: these cases have no bubble on screen to
        // zoom from.
        dynamic_cast<WQBrowserContainerScreen*>(screen)->setAssets({{message, nullptr, {}}}, 0);
        // The push is not animated, so the current page can be read straight away.
        navigation->pushViewController(screen, false);
        auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(waitFor([&] { return page->asset()->hasUnderlyingAsset(); }));
            processEvents();
        }
        return page;
    }
    // The share sheet's button with this title, pressed.
    void pressInSheet(WQImagePreviewController* page, const QString& title) {
        // The menu is brought up first because the button that opens the sheet sits on it. The
        // assertions below end only this helper, so a missing button also shows up later as a wait
        // that times out in the test.
        page->showMenuControl();
        QTest::mouseClick(page->menuControl()->moreBtn(), Qt::LeftButton);
        ASSERT_NE(page->shareSheetView(), nullptr);
        QAbstractButton* button = buttonTitled(page->shareSheetView(), title);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the temporary home outlives everything that may
    // still use it, and the server outlives the chat that was built on it.
    TempHome home;
    ServerHarness harness;
    std::unique_ptr<SignedInChat> chat;
    UIWindow window;
    RVNavigationController* navigation = nullptr;
    // Path of the served p.jpg, whose bytes the saving case compares with.
    QString original;
};

} // namespace

// The browser shows a large picture from its reduced copy (a 1200 x 1600 picture as 720 x 960) until
// the original is asked for: the message sent states the size of the file that goes, whatever the
// copy on screen, and wherever the received message stated it.
struct SentPicture {
    // The name serves twice: as the case's suffix, where GoogleTest accepts only letters, digits
    // and underscores, and as the served file's name, so "large" is served as large.jpg.
    const char* name;
    QSize size;
    BrowserShareActions::Stated stated;
};

// GoogleTest finds this by argument type, so the parameter is printed by its name and not as raw
// bytes.
void PrintTo(const SentPicture& picture, std::ostream* out) {
    *out << picture.name;
}

// The parameter is added on top of the plain fixture, so the TEST_F cases of BrowserShareActions
// run once and not once per picture.
class SendToFriend : public BrowserShareActions, public ::testing::WithParamInterface<SentPicture> {};

// The three large cases share one size and differ only in where the message states it. A sender
// that took the size from the copy on screen would report 720x960 in them instead of 1200x1600.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SendToFriend,
    ::testing::Values(SentPicture{"small", QSize(406, 543), BrowserShareActions::Stated::Nowhere},
                      SentPicture{"large", QSize(1200, 1600), BrowserShareActions::Stated::InItsFields},
                      SentPicture{"largeUnstated", QSize(1200, 1600), BrowserShareActions::Stated::Nowhere},
                      SentPicture{"largeAsContent", QSize(1200, 1600),
                                  BrowserShareActions::Stated::AsContentToo}),
    [](const ::testing::TestParamInfo<SentPicture>& info) { return std::string(info.param.name); });

// Follows one picture from the sheet through the forward screen's recent list and confirmation to
// the server's request, then to the client's own database.
TEST_P(SendToFriend, SendsThePictureWithItsOwnSize) {
    const SentPicture picture = GetParam();
    const QString name = QString::fromLatin1(picture.name) + QStringLiteral(".jpg");
    ASSERT_FALSE(servePicture(name, picture.size).isEmpty());
    storeFriend();
    WQImagePreviewController* page = openPicture(receivedPicture(name, picture.size, picture.stated));
    ASSERT_NE(page, nullptr);
    pressInSheet(page, QStringLiteral("发送给\n好友"));
    // Waiting for the type as well as for the screen is what makes the static_cast below valid.
    ASSERT_TRUE(waitFor([&] {
        return dynamic_cast<RVForwardMessageController*>(navigation->topViewController()) != nullptr;
    }));
    auto* forward = static_cast<RVForwardMessageController*>(navigation->topViewController());
    ASSERT_TRUE(
        waitFor([&] { return forward->listView()->recentTableView()->numberOfRowsInSection(0) > 0; }));
    const auto& recent = forward->listView()->recentDataList();
    // The row is found by contact id, since the friend need not come first. It stays -1 when no
    // row matches, and the assertion then stops the test before a bad index is selected.
    int row = -1;
    for (int i = 0; i < recent.size(); ++i) {
        row = recent.at(i)->contactId == kFriend ? i : row;
    }
    ASSERT_GE(row, 0);
    forward->listView()->recentTableView()->selectFromUser(IndexPath::forRow(row, 0));
    QTest::mouseClick(forward->navRightBtn(), Qt::LeftButton);
    processEvents();
    WQForwardAlertView* alert = forward->forwardAlertViewIfAny();
    ASSERT_NE(alert, nullptr);
    QTest::mouseClick(alert->deterBtn(), Qt::LeftButton);

    // The request is sent asynchronously after the confirmation, and its content may be read only
    // once it has arrived.
    ASSERT_TRUE(waitFor([&] { return chat->sendRequests().size() == 1; }));
    const QJsonObject content = chat->sentContent(0);
    EXPECT_EQ(content.value("type").toString(), "3");
    const QString size = QStringLiteral("%1x%2").arg(picture.size.width()).arg(picture.size.height());
    // The server expects text here: toString() on a JSON number yields an empty string, so numeric
    // fields would compare as "x" and fail.
    EXPECT_EQ(QStringLiteral("%1x%2")
                  .arg(content.value("width").toString(), content.value("height").toString())
                  .toStdString(),
              size.toStdString());
    // The message has to point at the address the picture was received from, which rules out a
    // reduced copy stored under another one.
    EXPECT_EQ(content.value("url").toString(), harness.baseUrl().resolved(QUrl("/files/" + name)).toString())
        << "another file went";
    // The id in the request is also the guid of the local message, which links what the server got
    // to the row checked below.
    const QString guid =
        chat->sendRequests().at(0).toObject().value("params").toObject().value("pro_msg_id").toString();
    const auto sent = RVMessageDBHelper::selectMessageWithGuid(guid);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->chatId, kFriend);
    EXPECT_EQ(QStringLiteral("%1x%2").arg(sent->width).arg(sent->height).toStdString(), size.toStdString());
}

// Runs the real photo library against a throwaway home directory, so the picture lands in a folder
// the test owns and not in the Pictures folder of whoever runs it.
TEST_F(BrowserShareActions, SaveToAlbumKeepsTheOriginalBytesAndExtension) {
    QTemporaryDir desktop;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(desktop.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop.path() + "/.config"));
    QDir().mkpath(desktop.path() + "/.config");
    QDir().mkpath(desktop.path() + "/Pictures");
    {
        // The inner block closes the file, which flushes the line to disk before anything looks up
        // the Pictures folder.
        QFile dirs(desktop.path() + "/.config/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    }
    // The switch to the real source comes after the environment is redirected, so the library
    // cannot resolve the actual home folder first.
    DeviceSources::setKind(DeviceSourceKind::Real);
    PhotoLibrary::shared().setRoot({});

    // Shown a second time, the original comes from the loader's memory, without its bytes.
    for (int round = 0; round < 2; ++round) {
        WQImagePreviewController* page = openPicture(true);
        ASSERT_NE(page, nullptr);
        // The first round only fills the loader's memory and closes the browser again; the save is
        // pressed in the second.
        if (round == 0) {
            navigation->popViewController(false);
            processEvents();
            continue;
        }
        pressInSheet(page, QStringLiteral("保存到\n手机"));
    }
    const QDir folder(desktop.path() + "/Pictures/澜序通");
    const QByteArray originalBytes = readFile(original);
    ASSERT_FALSE(originalBytes.isEmpty());
    // The file is there before all of its bytes are: wait for the whole picture.
    const auto savedBytes = [&] {
        // No file, or more than one, gives empty bytes. These cannot equal the original, which was
        // just asserted to be non-empty, so the wait goes on.
        const QStringList saved = folder.entryList(QDir::Files);
        return saved.size() == 1 ? readFile(folder.filePath(saved.first())) : QByteArray();
    };
    // Equal bytes are a stricter test than equal pixels or size: a picture decoded and encoded
    // again as JPEG would fail here.
    EXPECT_TRUE(waitFor([&] { return savedBytes() == originalBytes; })) << "the picture's own bytes";
    const QStringList saved = folder.entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().endsWith(".jpg")) << saved.first().toStdString();

    // The synthetic source is put back before the environment, so the real library is no longer in
    // use when HOME points at the actual home again.
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    PhotoLibrary::shared().setRoot({});
    qputenv("HOME", savedHome);
    // A null value means that the variable was not set at all, so it is removed again instead of
    // being left set to an empty string.
    savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfig);
}

// 关闭 on 转发成功 by keyboard, after the picture went to a friend, is heard once, on the browser
// the person comes back to: not first on the forwarding screen's 返回 as it leaves.
TEST_F(BrowserShareActions, ClosingForwardDoneByKeyboardIsHeardOnceOnTheBrowser) {
    storeFriend();
    WQImagePreviewController* page = openPicture(true);
    ASSERT_NE(page, nullptr);
    // Remembered so that the end of the test can tell that the same browser instance is on top
    // again.
    UIViewController* browser = navigation->topViewController();
    pressInSheet(page, QStringLiteral("发送给\n好友"));
    ASSERT_TRUE(waitFor([&] {
        // The screen can be on top while its push is still running, so the end of the transition
        // is awaited too before anything is pressed.
        return dynamic_cast<RVForwardMessageController*>(navigation->topViewController()) != nullptr &&
               !navigation->isTransitioning();
    }));
    auto* forward = static_cast<RVForwardMessageController*>(navigation->topViewController());
    ASSERT_TRUE(
        waitFor([&] { return forward->listView()->recentTableView()->numberOfRowsInSection(0) > 0; }));
    // Any recent chat will do here, since this case checks the focus afterwards and not who
    // received the picture.
    forward->listView()->recentTableView()->selectFromUser(IndexPath::forRow(0, 0));
    QTest::mouseClick(forward->navRightBtn(), Qt::LeftButton);
    processEvents();
    ASSERT_NE(forward->forwardAlertViewIfAny(), nullptr);
    QTest::mouseClick(forward->forwardAlertViewIfAny()->deterBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitFor(
        [&] { return forward->successAlertViewIfAny() && forward->successAlertViewIfAny()->isVisible(); }));
    processEvents();
    QAbstractButton* close = forward->successAlertViewIfAny()->closeButton();
    // The focus is placed before the recorder below exists, so its arrival on the close button is
    // not counted among the events.
    UIKeyboardNavigation::shared().focus({close, -1});
    ASSERT_TRUE(close->hasFocus());

    AccessibleEvents events;
    QTest::keyClick(close, Qt::Key_Return);
    // Reads the label of the current element at the moment of the call, so it serves both as the
    // expected value once things settle and as the message if they do not.
    const auto landedOn = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    // The focus may be nowhere for a moment while the screens change, so it is checked for null
    // before asking whether it lies inside the browser's view.
    ASSERT_TRUE(waitFor([&] {
        return navigation->topViewController() == browser && !navigation->isTransitioning() &&
               QApplication::focusWidget() && browser->view()->isAncestorOf(QApplication::focusWidget());
    })) << landedOn().toStdString();
    // Late focus events are let through first, so that a second announcement would be recorded and
    // fail the comparison.
    processEvents();
    // Comparing the whole list checks the count, the order and the target together: a label heard
    // twice, or one from the leaving screen before it, makes the list longer than one entry.
    EXPECT_EQ(events.focused(), QStringList{landedOn()}) << events.focused().join(", ").toStdString();
}
