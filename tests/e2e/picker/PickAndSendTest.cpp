// A picture picked from the photo library in the picker, exported into the user's image folder,
// then sent through the real send line and upload to the in-process platform server.
#include "Clock.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "RVButton.h"
#include "RVFileManagerHelper.h"
#include "RVMessageFactory.h"
#include "RVNavigationController.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPickerPicListVCDelegate.h"
#include "ServerHarness.h"
#include "SignedInChat.h"
#include "TestSupport.h"
#include "UICollectionView.h"
#include "UIWindow.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class Client : public UIViewController, public RVPhotoPickerPicListVCDelegate {
public:
    void photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) override { picked = items; }
    QList<RVPhotoItemPtr> picked;
};

} // namespace

TEST(PickAndSend, APickedPictureIsExportedAndReachesTheCustomerService) {
    TempHome home;
    ServerHarness harness;
    SignedInChat chat(harness);
    ASSERT_TRUE(chat.signIn());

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
    ASSERT_TRUE(waitFor([&] { return !picker->photoListView()->visibleCells().isEmpty(); }));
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
    ASSERT_TRUE(waitFor([&] { return client->picked.size() == 1; }));
    const RVPhotoItemPtr item = client->picked.first();
    EXPECT_TRUE(item->filepath.startsWith(RVFileManagerHelper::imageDirectoryPathOfCurrentUser()));

    const auto message = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        3, SignedInChat::serviceContact(), {}, item->filename, item->filepath, item->filesize,
        int(item->imageSize().width()), int(item->imageSize().height()), item->localIdentifier(), false, {});
    ASSERT_TRUE(chat.sendAndWaitUntilSent(message));
    ASSERT_EQ(chat.sendRequests().size(), 1);
    const QJsonObject content = chat.sentContent(0);
    EXPECT_EQ(content.value("type"), "3");
    EXPECT_TRUE(content.value("url").toString().startsWith("http://"));
    PhotoLibrary::shared().setRoot({});
}
