// A picture picked from the photo library in the picker, exported into the user's image folder,
// then sent through the real send line and upload to the in-process platform server; and one of
// the user's own Pictures folder that is removed once picked, before its message goes.
#include "Clock.h"
#include "DesktopPictures.h"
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

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Stands in for the screen that opened the picker. Both ways the picker hands its result back
// store the list in the same field, so a test waits on that one field whichever way its config
// selects. A later answer replaces the earlier one.
class Client : public UIViewController, public RVPhotoPickerPicListVCDelegate {
public:
    void photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) override { picked = items; }
    void photoPickerFinishSelectPhotosWithoutOperation(const QList<RVPhotoItemPtr>& items, bool) override {
        picked = items;
    }
    QList<RVPhotoItemPtr> picked;
};

} // namespace

// Signing in comes before the picker opens because the exported file is expected under the image
// folder of the current user. The chosen item's own fields then feed the message, so a wrong path,
// size or identifier from the export would carry through to the send.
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
    // The list is searched by index below, so the grid must have been filled first.
    ASSERT_TRUE(waitFor([&] { return !picker->photoListView()->visibleCells().isEmpty(); }));
    // The picture is found by identifier, not by a fixed place in the grid. The index stays -1
    // when nothing matches, and the check after the loop stops the test before -1 could reach an
    // index path.
    int png = -1;
    for (int i = 0; i < picker->allArray().size(); ++i) {
        if (picker->allArray()[i]->asset->localIdentifier == QLatin1String("png")) {
            png = i;
        }
    }
    ASSERT_GE(png, 0);
    picker->photoListView()->selectFromUser({0, png});
    // Qt does not deliver a click to a disabled button, so without this check a refused pick would
    // only show as a timeout in the wait below.
    ASSERT_TRUE(picker->bottomBarView()->doneBtn()->isEnabled());
    QTest::mouseClick(picker->bottomBarView()->doneBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return client->picked.size() == 1; }));
    const RVPhotoItemPtr item = client->picked.first();
    EXPECT_TRUE(item->filepath.startsWith(RVFileManagerHelper::imageDirectoryPathOfCurrentUser()));

    // The item was exported, so the message gets a real path and file size. The text and the other
    // optional values stay empty. Type 3 comes back as the string "3" in the content sent.
    const auto message = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        3, SignedInChat::serviceContact(), {}, item->filename, item->filepath, item->filesize,
        int(item->imageSize().width()), int(item->imageSize().height()), item->localIdentifier(), false, {});
    ASSERT_TRUE(chat.sendAndWaitUntilSent(message));
    ASSERT_EQ(chat.sendRequests().size(), 1);
    const QJsonObject content = chat.sentContent(0);
    EXPECT_EQ(content.value("type"), "3");
    // An http address here means the content names the uploaded picture and not the local path
    // passed in above.
    EXPECT_TRUE(content.value("url").toString().startsWith("http://"));
    PhotoLibrary::shared().setRoot({});
}

// Both messages are created before either is sent, and the picture is sent first. The text behind
// it can only be marked sent if the line moves on after the picture fails.
TEST(PickAndSend, APictureRemovedOncePickedFailsItsMessageAndTheNextMessageGoes) {
    TempHome home;
    DesktopPictures pictures(home.path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString file = pictures.path + "/去.png";
    ASSERT_TRUE(image.save(file, "PNG"));
    ServerHarness harness;
    SignedInChat chat(harness);
    ASSERT_TRUE(chat.signIn());

    // The chat composer's way: the picked pictures are handed back at once and sent from the library.
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setIsSendWithoutOperation(true);
    UIWindow window;
    auto* client = new Client;
    window.setRootViewController(client);
    window.makeKeyAndVisible();
    auto* picker = new RVPhotoPickerPicListVC;
    picker->setConfig(config);
    picker->setDelegate(client);
    client->presentViewController(new RVNavigationController(picker), false);
    // One entry alone is not enough: the list could reach size 1 while the folder is still being
    // scanned, so the end of the scan is awaited too.
    ASSERT_TRUE(
        waitFor([&] { return picker->allArray().size() == 1 && !PhotoLibrary::shared().isScanning(); }));
    picker->photoListView()->selectFromUser({0, 0});
    ASSERT_TRUE(picker->bottomBarView()->doneBtn()->isEnabled());
    QTest::mouseClick(picker->bottomBarView()->doneBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return client->picked.size() == 1; }));
    const RVPhotoItemPtr item = client->picked.first();
    // For a picture of a real folder the identifier is its full file path, so removing that file
    // takes away what the message refers to.
    EXPECT_EQ(item->localIdentifier(), file);

    ASSERT_TRUE(QFile::remove(file)); // gone from the folder before its message is sent
    // Unlike the exported case above, the path is empty and the size 0. The identifier is the only
    // link to the picture.
    const auto picture = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        3, SignedInChat::serviceContact(), {}, item->filename, {}, 0, int(item->imageSize().width()),
        int(item->imageSize().height()), item->localIdentifier(), false, {});
    const auto after = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        0, SignedInChat::serviceContact(), QStringLiteral("后面这条"), {}, {}, 0, 0, 0, {}, false, {});
    // Sent without waiting, because this message is expected never to reach the sent state.
    chat.send(picture);
    ASSERT_TRUE(chat.sendAndWaitUntilSent(after)) << "the line stops at the picture";
    EXPECT_EQ(SignedInChat::storedStatus(picture), 1u) << "the picture's message did not fail";
    // The one request must be the text message, type "0". A second one would mean that a message
    // without its picture had still gone out.
    ASSERT_EQ(chat.sendRequests().size(), 1) << "something went for the picture";
    EXPECT_EQ(chat.sentContent(0).value("type"), "0");
}
