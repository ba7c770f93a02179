// The picker as a client below it reaches it: made by name, set up through RVPhotoPickerScreen,
// answering through its blocks with plain picked-media values.
#include "RVButton.h"
#include "RVEditPhotoItem.h"
#include "RVPhotoItem.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPickerScreen.h"
#include "RVScreenRegistry.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include "PickerTestSupport.h"

using namespace testing_support;
using namespace picker_test;

// One asset is turned into an item of each listed type, and only kVideo and kCameraVideo may come
// out as video; GIFs and Live Photos count as pictures.
TEST(PickedMedia, APickerItemGivesItsKindFileSizeAndLibraryId) {
    struct Case {
        unsigned type;
        bool isVideo;
    };
    const Case cases[] = {{RVPhotoItem::kPhoto, false},       {RVPhotoItem::kLivePhoto, false},
                          {RVPhotoItem::kGif, false},         {RVPhotoItem::kVideo, true},
                          {RVPhotoItem::kCameraPhoto, false}, {RVPhotoItem::kCameraVideo, true}};
    for (const Case& c : cases) {
        PhotoAsset asset;
        asset.localIdentifier = QStringLiteral("asset-1");
        asset.pixelWidth = 640;
        asset.pixelHeight = 480;
        const RVPhotoItemPtr item = RVPhotoItem::photoModelWithPHAsset(asset);
        // Overwritten after the item is built from the asset, so six kinds share one asset and
        // isVideo can only follow the item's type.
        item->type = c.type;
        item->filename = QStringLiteral("a.jpg");
        item->filepath = QStringLiteral("/pictures/a.jpg");
        item->filesize = 1234;
        const RVPickedMedia media = item->pickedMedia();
        EXPECT_EQ(media.isVideo, c.isVideo) << "type " << c.type;
        EXPECT_EQ(media.filename, "a.jpg");
        EXPECT_EQ(media.filepath, "/pictures/a.jpg");
        EXPECT_EQ(media.filesize, 1234);
        // Size and id come from the library asset when the item has none of its own.
        EXPECT_EQ(media.imageSize, QSizeF(640, 480));
        EXPECT_EQ(media.localIdentifier, "asset-1");
    }

    // A list keeps its order and leaves out empty entries.
    auto first = std::make_shared<RVPhotoItem>();
    first->filename = QStringLiteral("1.jpg");
    auto second = std::make_shared<RVPhotoItem>();
    second->filename = QStringLiteral("2.jpg");
    // Three entries give two results: the null in the middle is dropped and "2.jpg" moves from
    // index 2 to index 1, so positions in the result need not match those in the input.
    const QList<RVPickedMedia> list = RVPhotoItem::pickedMediaList({first, nullptr, second});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].filename, "1.jpg");
    EXPECT_EQ(list[1].filename, "2.jpg");
}

// Registers the picker under its name for the length of a test. make() builds one through the
// registry, and its blocks store the answers in the fields below. The blocks capture this fixture,
// so a picker must not answer once the fixture is gone.
class PickerByName : public PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        RVPhotoPickerPicListVC::registerScreen();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the name goes first, while what the base fixture
        // set up still stands.
        RVScreenRegistry::unregisterScreen(QStringLiteral("RVPhotoPickerPicListVC"));
        PickerFixture::TearDown();
    }
    // The grid as the registry makes it, with blocks that record what it hands back.
    RVPhotoPickerPicListVC* make(const RVPhotoPickerOptions& options) {
        // The registry hands out a plain view controller. Options and blocks belong to the
        // RVPhotoPickerScreen interface, hence the cast across to it. The name must already be
        // registered, which SetUp does.
        UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVPhotoPickerPicListVC"));
        auto* picker = dynamic_cast<RVPhotoPickerScreen*>(screen);
        EXPECT_TRUE(picker);
        // Being creatable by name and being routable are separate things in the registry; this
        // screen is the first without the second.
        EXPECT_FALSE(RVScreenRegistry::isRoutable(QStringLiteral("RVPhotoPickerPicListVC")));
        picker->setOptions(options);
        picker->setSendPickedMediaBlock([this](const QList<RVPickedMedia>& items, bool isOriginal) {
            picked = items;
            original = isOriginal;
            ++answers;
        });
        picker->setSendEditedPhotoBlock([this](const RVPickedMedia& photo) { edited << photo; });
        // The same object under its concrete type, so tests can reach its config and bars. The
        // caller takes charge of it, by a unique_ptr or by presenting it.
        return qobject_cast<RVPhotoPickerPicListVC*>(screen);
    }

    QList<RVPickedMedia> picked;
    bool original = false;
    // Counted as well as stored, so that a second answer, or an answer with no items, can be told
    // from none.
    int answers = 0;
    QList<RVPickedMedia> edited;
};

TEST_F(PickerByName, OptionsSetOnlyWhatTheyGiveWithTheVideoLimitAfterTheTotal) {
    RVPhotoPickerOptions options;
    options.type = RVPhotoPickerOptions::kTypeBoth;
    options.maxNum = 22;
    options.videoMaxNum = 9;
    options.videoMinDuration = 2;
    options.photoCanEdit = true;
    options.videoCanEdit = false;
    options.isSendWithoutOperation = true;
    options.clarityScale = 1.5;
    options.badgeNumColor = QColor(Qt::black);
    // This picker is not presented, so the test owns it and reads its config directly.
    std::unique_ptr<RVPhotoPickerPicListVC> picker(make(options));
    const RVPhotoPickerConfig& config = *picker->config();
    // A fresh config is the yardstick for the options left out, so this test need not change when
    // a default does.
    const RVPhotoPickerConfig defaults;
    EXPECT_EQ(config.type(), RVPhotoPickerConfig::kTypeBoth);
    EXPECT_EQ(config.maxNum(), 22);
    EXPECT_EQ(config.videoMaxNum(), 9);
    // Not given as an option: it is the total less the video limit, 22 - 9 = 13.
    EXPECT_EQ(config.photoMaxNum(), 13);
    EXPECT_EQ(config.videoMinDuration(), 2);
    EXPECT_TRUE(config.photoCanEdit());
    EXPECT_FALSE(config.videoCanEdit());
    EXPECT_TRUE(config.isSendWithoutOperation());
    EXPECT_EQ(config.clarityScale(), 1.5);
    EXPECT_EQ(config.badgeNumColor(), QColor(Qt::black));
    // Left unset: the picker's own defaults.
    EXPECT_EQ(config.videoMaxDuration(), defaults.videoMaxDuration());
    EXPECT_EQ(config.badgeNumDisableColor(), defaults.badgeNumDisableColor());
    EXPECT_EQ(config.rowCount(), defaults.rowCount());
    EXPECT_EQ(config.btnTitle(), defaults.btnTitle());
    EXPECT_EQ(config.lookGifPhoto(), defaults.lookGifPhoto());
}

TEST_F(PickerByName, PickedItemsComeBackInPickingOrderWithTheFullSizeFlag) {
    makeLibrary();
    RVPhotoPickerOptions options;
    options.type = RVPhotoPickerOptions::kTypeBoth;
    options.maxNum = 3;
    options.videoMaxNum = 1;
    options.isSendWithoutOperation = true;
    RVPhotoPickerPicListVC* picker = present(make(options), true, false);
    // One video and two pictures use up the limits exactly: 3 in all, 1 video, and 3 - 1 = 2
    // pictures. The video is tapped first to show that it stays first in the answer.
    tap(cellOf(picker, "video-clip"));
    tap(cellOf(picker, "png"));
    tap(cellOf(picker, "gif-lower"));
    tap(picker->bottomBarView()->originalBtn());
    tap(picker->bottomBarView()->doneBtn());
    ASSERT_EQ(answers, 1);
    EXPECT_TRUE(original);
    ASSERT_EQ(picked.size(), 3);
    EXPECT_EQ(picked[0].localIdentifier, "video-clip");
    EXPECT_EQ(picked[1].localIdentifier, "png");
    EXPECT_EQ(picked[2].localIdentifier, "gif-lower");
    EXPECT_TRUE(picked[0].isVideo);
    EXPECT_TRUE(picked[0].filename.endsWith(".mp4"));
    EXPECT_FALSE(picked[1].isVideo);
    EXPECT_EQ(picked[1].imageSize, QSizeF(200, 150));
    // Full size: the size of the library's own file.
    EXPECT_EQ(picked[1].filesize, QFileInfo(library.filePath("DCIM/IMG_0005.PNG")).size());
    settle();
    EXPECT_FALSE(client->presentedViewController()); // the picker closed itself
    EXPECT_EQ(client->answers, 0);                   // the client is no delegate
}

TEST_F(PickerByName, ExportedFilesComeBackWithTheFlagAndADoodleAsAPicture) {
    makeLibrary();
    RVPhotoPickerOptions options;
    options.type = RVPhotoPickerOptions::kTypeBoth;
    options.maxNum = 3;
    RVPhotoPickerPicListVC* picker = present(make(options), true, false);

    // A doodle from the grid's preview is a picture saved as PNG, with no library id.
    QImage painted(90, 60, QImage::Format_RGB32);
    painted.fill(Qt::red);
    // Called directly in place of the preview. The result arrives through the edited-photo block,
    // so it lands in edited and does not count in answers.
    picker->photoPickerPreviewDidSendEdit(painted);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_FALSE(edited[0].isVideo);
    EXPECT_EQ(edited[0].imageSize, QSizeF(90, 60));
    EXPECT_TRUE(edited[0].localIdentifier.isEmpty());
    EXPECT_TRUE(edited[0].filename.endsWith(".PNG", Qt::CaseInsensitive));
    EXPECT_EQ(QFileInfo(edited[0].filepath).size(), edited[0].filesize);

    tap(cellOf(picker, "png"));
    tap(cellOf(picker, "jpeg-up"));
    tap(picker->bottomBarView()->doneBtn());
    // Without isSendWithoutOperation the files are written out before the answer comes, so the
    // test polls for it instead of expecting it straight after the tap.
    ASSERT_TRUE(waitFor(
        [&] {
            settle(0.2);
            return answers == 1;
        },
        60000));
    EXPECT_FALSE(original);
    ASSERT_EQ(picked.size(), 2);
    // Ids are gathered and sorted before they are compared, so this test does not depend on the
    // order in which the exported items come back.
    QStringList ids;
    for (const RVPickedMedia& media : picked) {
        ids << media.localIdentifier;
        EXPECT_TRUE(QFile::exists(media.filepath)) << media.filepath.toStdString();
        EXPECT_EQ(QFileInfo(media.filepath).size(), media.filesize);
    }
    ids.sort();
    EXPECT_EQ(ids, QStringList({"jpeg-up", "png"}));
}
