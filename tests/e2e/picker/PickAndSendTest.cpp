// A picture picked from the photo library in the picker, exported into the user's image folder,
// then sent through the real send line and upload to the in-process platform server.
#include "WQSendMessageManager.h"

#include "Clock.h"
#include "NotificationCenter.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "RVButton.h"
#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVNavigationController.h"
#include "RVNetworkNotifications.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPickerPicListVCDelegate.h"
#include "RVSignedInUser.h"
#include "RVUdpConfig.h"
#include "RVUdpFileTaskManager.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UICollectionView.h"
#include "UIWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr int kUid = 10001;
constexpr qint64 kService = 90001;
const QString kSend = QStringLiteral("customer.visitor.msg.send");

class Client : public UIViewController, public RVPhotoPickerPicListVCDelegate {
public:
    void photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) override { picked = items; }
    QList<RVPhotoItemPtr> picked;
};

} // namespace

TEST(PickAndSend, APickedPictureIsExportedAndReachesTheCustomerService) {
    TempHome home;
    ServerHarness harness;
    RVSignedInUser::setUid(kUid);
    RVUdpConfig::configApp(9, 0);
    RVUdpConfig::setupServer(harness.baseUrl());
    RVUdpFileTaskManager::shared().setupWithProjectType(1, 0);
    RVUdpFileTaskManager::shared().setupFileServerWithBaseUrl(harness.baseUrl());
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    QObject context;
    bool online = false;
    NotificationCenter::defaultCenter().addObserver(RVIMClientNetworkEnableNotification, &context,
                                                    [&online](const Notification&) { online = true; });
    RVIMClientManager::shared().loginWithUid(kUid, harness.issueSession(kUid));
    ASSERT_TRUE(waitFor([&] { return online; }, 10000));

    QTemporaryDir library;
    photo_fixture::write(library.path());
    PhotoLibrary::shared().setRoot(library.path());

    // The account page's options: one photo, exported, "确定".
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setMaxNum(1);
    config->setVideoMaxNum(0);
    config->setBtnTitle(QStringLiteral("确定"));
    UIWindow window;
    auto* client = new Client;
    window.setRootViewController(client);
    window.makeKeyAndVisible();
    auto* picker = new RVPhotoPickerPicListVC;
    picker->setConfig(config);
    picker->setDelegate(client);
    client->presentViewController(new RVNavigationController(picker), false);
    ASSERT_TRUE(waitFor([&] { return !picker->photoListView()->visibleCells().isEmpty(); }, 20000));
    int png = -1;
    for (int i = 0; i < picker->allArray().size(); ++i) {
        if (picker->allArray()[i]->asset->localIdentifier == QLatin1String("png")) {
            png = i;
        }
    }
    ASSERT_GE(png, 0);
    picker->photoListView()->selectFromUser({0, png});
    ASSERT_TRUE(picker->bottomBarView()->doneBtn()->isEnabled());
    QTest::mouseClick(picker->bottomBarView()->doneBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return client->picked.size() == 1; }, 30000));
    const RVPhotoItemPtr item = client->picked.first();
    EXPECT_TRUE(item->filepath.startsWith(RVFileManagerHelper::imageDirectoryPathOfCurrentUser()));

    RVContactItem contact;
    contact.contactId = kService;
    contact.groupId = kService;
    const auto message = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        3, contact, {}, item->filename, item->filepath, item->filesize, int(item->imageSize().width()),
        int(item->imageSize().height()), item->localIdentifier(), false, {});
    WQSendMessageManager sender;
    sender.sendMessage(message, 1);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
            return stored && stored->status == 0;
        },
        30000));
    const QJsonArray sent = harness.get("requests?cmd=" + kSend).value("requests").toArray();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject content =
        QJsonDocument::fromJson(
            sent.first().toObject().value("params").toObject().value("content").toString().toUtf8())
            .object();
    EXPECT_EQ(content.value("type"), "3");
    EXPECT_TRUE(content.value("url").toString().startsWith("http://"));

    RVIMClientManager::shared().logout();
    processEvents();
    RVDatabaseManager::closeUserTableDatabase();
    PhotoLibrary::shared().setRoot({});
    RVSignedInUser::setUid(0);
}
