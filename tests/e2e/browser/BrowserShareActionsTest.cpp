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
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SignedInChat.h"
#include "TestSupport.h"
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

constexpr qint64 kFriend = 20001;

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

QAbstractButton* buttonTitled(QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

class BrowserShareActions : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        chat = std::make_unique<SignedInChat>(harness);
        ASSERT_TRUE(chat->signIn());
        ImageLoader::resetShared();
        WQBrowserContainerController::registerScreen();
        RVForwardMessageController::registerScreen();
        const QDir served(harness.server().context().filesDir);
        QDir().mkpath(served.path());
        QImage picture(406, 543, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
            }
        }
        original = served.filePath("p.jpg");
        ASSERT_TRUE(picture.save(original, "JPEG", 90));

        auto* chatScreen = new UIViewController;
        navigation = new RVNavigationController(chatScreen);
        navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
        window.resize(375, 812);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        processEvents();
    }
    void TearDown() override {
        navigation->setDelegate(nullptr);
        window.setRootViewController(nullptr);
        processEvents();
        chat.reset();
    }

    // A received picture; without a stated size the browser learns it from the picture.
    std::shared_ptr<RVMessageItem> receivedPicture(bool sizeStated) {
        auto message = std::make_shared<RVMessageItem>();
        message->msgType = 3;
        message->guid = QStringLiteral("received-picture");
        message->chatId = SignedInChat::kService;
        message->fromId = SignedInChat::kService;
        message->fileurl = harness.baseUrl().resolved(QUrl("/files/p.jpg")).toString();
        message->filename = QStringLiteral("p.jpg");
        if (sizeStated) {
            message->width = 406;
            message->height = 543;
            message->content = WQMessageUtility::imageJsonDataSizeWithWight(406, 543);
        }
        return message;
    }
    // Opens the browser on the picture and waits until the picture shows.
    WQImagePreviewController* openPicture(bool sizeStated) {
        UIViewController* screen = RVScreenRegistry::create("WQBrowserContainerController");
        auto* browser = dynamic_cast<WQBrowserContainerController*>(screen);
        dynamic_cast<WQBrowserContainerScreen*>(screen)->setAssets(
            {{receivedPicture(sizeStated), nullptr, {}}}, 0);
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
        page->showMenuControl();
        QTest::mouseClick(page->menuControl()->moreBtn(), Qt::LeftButton);
        ASSERT_NE(page->shareSheetView(), nullptr);
        QAbstractButton* button = buttonTitled(page->shareSheetView(), title);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TempHome home;
    ServerHarness harness;
    std::unique_ptr<SignedInChat> chat;
    UIWindow window;
    RVNavigationController* navigation = nullptr;
    QString original;
};

} // namespace

TEST_F(BrowserShareActions, SendToFriendSendsThePictureWithItsOwnSize) {
    storeFriend();
    WQImagePreviewController* page = openPicture(false);
    ASSERT_NE(page, nullptr);
    pressInSheet(page, QStringLiteral("发送给\n好友"));
    ASSERT_TRUE(waitFor([&] {
        return dynamic_cast<RVForwardMessageController*>(navigation->topViewController()) != nullptr;
    }));
    auto* forward = static_cast<RVForwardMessageController*>(navigation->topViewController());
    ASSERT_TRUE(
        waitFor([&] { return forward->listView()->recentTableView()->numberOfRowsInSection(0) > 0; }));
    const auto& recent = forward->listView()->recentDataList();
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

    ASSERT_TRUE(waitFor([&] { return chat->sendRequests().size() == 1; }));
    const QJsonObject content = chat->sentContent(0);
    EXPECT_EQ(content.value("type").toString(), "3");
    EXPECT_EQ(content.value("width").toString(), "406") << QJsonDocument(content).toJson().constData();
    EXPECT_EQ(content.value("height").toString(), "543");
    const QString guid =
        chat->sendRequests().at(0).toObject().value("params").toObject().value("pro_msg_id").toString();
    const auto sent = RVMessageDBHelper::selectMessageWithGuid(guid);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->chatId, kFriend);
    EXPECT_EQ(QSize(sent->width, sent->height), QSize(406, 543));
}

TEST_F(BrowserShareActions, SaveToAlbumKeepsTheOriginalBytesAndExtension) {
    QTemporaryDir desktop;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(desktop.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop.path() + "/.config"));
    QDir().mkpath(desktop.path() + "/.config");
    QDir().mkpath(desktop.path() + "/Pictures");
    {
        QFile dirs(desktop.path() + "/.config/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    }
    DeviceSources::setKind(DeviceSourceKind::Real);
    PhotoLibrary::shared().setRoot({});

    // Shown a second time, the original comes from the loader's memory, without its bytes.
    for (int round = 0; round < 2; ++round) {
        WQImagePreviewController* page = openPicture(true);
        ASSERT_NE(page, nullptr);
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
        const QStringList saved = folder.entryList(QDir::Files);
        return saved.size() == 1 ? readFile(folder.filePath(saved.first())) : QByteArray();
    };
    EXPECT_TRUE(waitFor([&] { return savedBytes() == originalBytes; })) << "the picture's own bytes";
    const QStringList saved = folder.entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().endsWith(".jpg")) << saved.first().toStdString();

    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    PhotoLibrary::shared().setRoot({});
    qputenv("HOME", savedHome);
    savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfig);
}
