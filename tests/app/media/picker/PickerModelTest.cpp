// The picker's options, library model, requests, utilities and export, over the generated
// fixture library.
#include "DeviceProfile.h"
#include "ImageDataType.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "RVEditPhotoItem.h"
#include "RVFileManagerHelper.h"
#include "RVMessageFactory.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerExport.h"
#include "RVPhotoPickerHelper.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerSendCheck.h"
#include "RVSignedInUser.h"
#include "TestMedia.h"
#include "ThumbnailCache.h"
#include "UserDefaults.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Gives each test a signed-in user, a fixture library freshly written to a temporary folder, and
// an empty thumbnail cache. User, library root, cache and device profile are shared by the whole
// process, so what one test leaves behind would reach the next.
class PickerModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders for exported files belong to the current user, so a uid has to be set before
        // a test saves anything. The message test also expects this number as the sender.
        RVSignedInUser::setUid(10001);
        photo_fixture::write(library.path());
        PhotoLibrary::shared().setRoot(library.path());
        // Each test writes the same fixture assets again, so a thumbnail cached by an earlier test
        // could otherwise answer for one of them.
        ThumbnailCache::shared().clear();
    }
    void TearDown() override {
        // The root is cleared while the folder still exists; the temporary directory is a member
        // and goes after TearDown.
        PhotoLibrary::shared().setRoot({});
        RVSignedInUser::setUid(0);
        // Tests that switch the device leave it switched, so it is put back here for all of them.
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    // The items of the user library with these options, listed as the grid lists them.
    RVPhotoPickerManager::PhotoList listing(RVPhotoPickerManager& manager) {
        RVAlbumItemPtr userLibrary;
        // With true as the last argument the first callback receives a single album. The album
        // test passes false and uses the second callback, which receives the whole list.
        manager.getAllPhotoAlbums([&](const RVAlbumItemPtr& album) { userLibrary = album; }, {}, true);
        RVPhotoPickerManager::PhotoList list;
        manager.getPhotoListWithAlbum(userLibrary,
                                      [&](const RVPhotoPickerManager::PhotoList& l) { list = l; });
        return list;
    }
    // Gives the listing's own item, not a copy, so changes made through it show in the listing.
    // Items without an asset are skipped, and an unknown id gives null, which some tests use to
    // show that an asset was filtered out.
    static RVPhotoItemPtr byId(const QList<RVPhotoItemPtr>& items, const QString& id) {
        for (const auto& item : items) {
            if (item->asset && item->asset->localIdentifier == id) {
                return item;
            }
        }
        return nullptr;
    }

    TempHome home;
    QTemporaryDir library;
};

} // namespace

TEST_F(PickerModel, OptionsHaveTheirDefaultsAndTheLimitsFollowTheLastSet) {
    RVPhotoPickerConfig config;
    EXPECT_EQ(config.rowCount(), 4);
    EXPECT_DOUBLE_EQ(config.clarityScale(), 1.4);
    EXPECT_EQ(config.maxNum(), 10);
    EXPECT_EQ(config.videoMaxNum(), 1);
    // The total less the video limit: 10 - 1 = 9.
    EXPECT_EQ(config.photoMaxNum(), 9);
    EXPECT_DOUBLE_EQ(config.videoMaxDuration(), 7200);
    EXPECT_TRUE(config.lookGifPhoto());
    EXPECT_FALSE(config.lookLivePhoto());
    EXPECT_TRUE(config.downloadICloudAsset());
    EXPECT_TRUE(config.photoCanEdit() && config.videoCanEdit());
    EXPECT_EQ(config.btnTitle(), "发送");
    config.setMaxNum(22);
    config.setVideoMaxNum(9);
    EXPECT_EQ(config.photoMaxNum(), 13);
    // The same limits set the other way round. After the video limit alone the total is still 10;
    // the later total must bring the photo limit to 22 - 9 = 13 and not leave it at a value worked
    // out in between.
    RVPhotoPickerConfig other;
    other.setVideoMaxNum(9);
    other.setMaxNum(22);
    EXPECT_EQ(other.photoMaxNum(), 13);
    struct Case {
        int width;
        int rows;
        double scale;
    };
    // Row count and default scale depend on the screen width, so the config is built after the
    // profile is set: 320 gives 3 and 0.8, 375 gives 4 and 1.4, 414 gives 4 and 1.5.
    for (const Case& c : {Case{320, 3, 0.8}, Case{375, 4, 1.4}, Case{414, 4, 1.5}}) {
        DeviceProfile profile = DeviceProfile::iPhoneX();
        profile.screenWidth = c.width;
        DeviceProfile::setCurrent(profile);
        RVPhotoPickerConfig sized;
        EXPECT_EQ(sized.rowCount(), c.rows) << c.width;
        // A negative scale asks for the device's own value, while a positive one such as 2.0 is
        // taken as it is.
        sized.setClarityScale(-1);
        EXPECT_DOUBLE_EQ(sized.clarityScale(), c.scale) << c.width;
        sized.setClarityScale(2.0);
        EXPECT_DOUBLE_EQ(sized.clarityScale(), 2.0);
    }
}

// The headless probe: the albums in Chinese, without "Recently Deleted" or empty albums, and
// every asset of the fixture classified.
TEST_F(PickerModel, AlbumsAreListedInChineseAndItemsClassified) {
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setType(RVPhotoPickerConfig::kTypeBoth);
    RVPhotoPickerManager manager;
    manager.setConfiguration(config);
    QList<RVAlbumItemPtr> albums;
    manager.getAllPhotoAlbums(
        {}, [&](const QList<RVAlbumItemPtr>& list) { albums = list; }, false);
    QStringList names;
    for (const auto& album : albums) {
        names << QStringLiteral("%1(%2)").arg(album->albumName).arg(album->count);
        // The name has just been appended, so size - 1 is this album's zero-based place in the
        // list.
        EXPECT_EQ(album->index, names.size() - 1);
    }
    // Albums overlap: their counts add up to 28, while the library itself holds 18 assets, the
    // count of the first album. A video or a favourite is counted there and again in its own
    // album.
    EXPECT_EQ(names, (QStringList{"相机胶卷(18)", "视频(4)", "个人收藏(3)", "旅行(3)"}));
    EXPECT_EQ(manager.albums().size(), 4);

    const auto list = listing(manager);
    ASSERT_EQ(list.all.size(), 18);
    struct Case {
        const char* id;
        unsigned type;
        unsigned subType;
        bool iCloud;
    };
    // Type, subType and the iCloud flag are set independently: a video has subType 1 wherever it
    // is stored. "live" comes out as an ordinary photo here because lookLivePhoto is off by
    // default.
    for (const Case& c :
         {Case{"jpeg-up", RVPhotoItem::kPhoto, 0, false}, Case{"gif-upper", RVPhotoItem::kGif, 0, false},
          Case{"gif-lower", RVPhotoItem::kGif, 0, false}, Case{"live", RVPhotoItem::kPhoto, 0, false},
          Case{"heic", RVPhotoItem::kPhoto, 0, false}, Case{"video-clip", RVPhotoItem::kVideo, 1, false},
          Case{"cloud-photo", RVPhotoItem::kPhoto, 0, true},
          Case{"cloud-video", RVPhotoItem::kVideo, 1, true}}) {
        SCOPED_TRACE(c.id);
        const auto item = byId(list.all, c.id);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->type, c.type);
        EXPECT_EQ(item->subType, c.subType);
        EXPECT_EQ(item->isICloud, c.iCloud);
    }
    EXPECT_EQ(list.videos.size(), 4);
    // State 1 marks a video that is too short and 2 one that is too long. 120:01 reads as 7201
    // seconds, one past the default limit of 7200.
    EXPECT_EQ(byId(list.all, "video-short")->videoState, 1u);
    EXPECT_EQ(byId(list.all, "video-long")->videoState, 2u);
    EXPECT_EQ(byId(list.all, "video-long")->videoTime(), "120:01");

    // The manager shares this config object, so the changes reach it without another
    // setConfiguration. They take effect on the next listing, which classifies and filters anew.
    config->setLookLivePhoto(true);
    config->setType(RVPhotoPickerConfig::kTypePhotos);
    config->setFiltrationICloudAsset(true);
    const auto photos = listing(manager);
    EXPECT_EQ(byId(photos.all, "live")->type, RVPhotoItem::kLivePhoto);
    EXPECT_FALSE(byId(photos.all, "cloud-photo"));
    EXPECT_TRUE(photos.videos.isEmpty());
}

TEST_F(PickerModel, SelectionIsNumberedRefusedAndCarriedOverAlbumLoads) {
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setType(RVPhotoPickerConfig::kTypeBoth);
    config->setMaxNum(22);
    config->setVideoMaxNum(9);
    config->setVideoMinDuration(2);
    RVPhotoPickerManager manager;
    manager.setConfiguration(config);
    auto list = listing(manager);
    const QStringList pickedIds{"png", "jpeg-up", "heic"};
    for (const QString& id : pickedIds) {
        // An empty text means the item may be picked; otherwise the text is the refusal to show.
        // The question changes nothing, so adding the item is a separate step that follows it.
        ASSERT_TRUE(manager.maximumOfJudgment(byId(list.all, id)).isEmpty());
        manager.selectedListAddPhotoModel(byId(list.all, id));
    }
    EXPECT_EQ(byId(list.all, "heic")->selectIndexStr, "3");
    // Numbers are one-based positions in picking order, kept as text. Taking out the second of
    // three closes the gap: "heic" goes from "3" to "2", and the removed item loses its number.
    manager.selectedListdeletePhotoModel(byId(list.all, "jpeg-up"));
    EXPECT_EQ(byId(list.all, "heic")->selectIndexStr, "2");
    EXPECT_TRUE(byId(list.all, "jpeg-up")->selectIndexStr.isEmpty());
    // The duration limits refuse an item even though there is plenty of room left, and each
    // message quotes the configured limit, 2 or 7200 seconds.
    EXPECT_EQ(manager.maximumOfJudgment(byId(list.all, "video-short")), "不能分享低于2秒的视频");
    EXPECT_EQ(manager.maximumOfJudgment(byId(list.all, "video-long")), "不能分享超过7200秒的视频");
    EXPECT_TRUE(manager.maximumOfJudgment(byId(list.all, "video-clip")).isEmpty());

    // A new listing keeps the picks, in the new items, with their numbers.
    list = listing(manager);
    ASSERT_TRUE(list.firstSelected);
    EXPECT_EQ(list.firstSelected->asset->localIdentifier, "png");
    EXPECT_TRUE(byId(list.all, "heic")->selected);
    // Compares pointers, not ids: the selection must now hold the items of the new listing. Were
    // the old ones kept, changes to a pick would not show in the grid's items.
    EXPECT_EQ(manager.selectedArray().at(1), byId(list.all, "heic"));
    EXPECT_EQ(manager.selectedPhotoArray().size(), 2);

    // From here pictures and videos exclude each other. The two pictures still picked make the
    // manager refuse a video.
    config->setSelectTogether(false);
    EXPECT_EQ(manager.maximumOfJudgment(byId(list.all, "video-clip")), "视频不能和图片同时选择");
    // The pictures have to go before a video is picked, so that the opposite refusal can be seen.
    manager.clearSelectedData();
    manager.selectedListAddPhotoModel(byId(list.all, "video-clip"));
    EXPECT_EQ(manager.maximumOfJudgment(byId(list.all, "png")), "图片不能和视频同时选择");
    EXPECT_EQ(manager.selectedStatus(), unsigned(RVPhotoPickerManager::kOnlyVideos));

    struct Case {
        unsigned type;
        bool together;
        int photos;
        int videos;
        unsigned status;
    };
    // Limits: 22 in all, 13 photos, 9 videos.
    for (const Case& c : {Case{2, true, 3, 9, RVPhotoPickerManager::kOnlyPhotos},
                          Case{2, true, 13, 9, RVPhotoPickerManager::kFull},
                          Case{2, false, 13, 0, RVPhotoPickerManager::kFull},
                          Case{2, false, 4, 0, RVPhotoPickerManager::kOnlyPhotos},
                          Case{2, false, 0, 0, RVPhotoPickerManager::kAnyMore},
                          Case{0, true, 13, 0, RVPhotoPickerManager::kFull}}) {
        config->setType(c.type);
        config->setSelectTogether(c.together);
        // Each row counts from nothing, so the picks of the row before have to be dropped.
        manager.clearSelectedData();
        // Pictures come first and videos after them: with 3 and 9, items 0 to 2 are pictures and 3
        // to 11 videos. The items have no asset, since just their kinds and number matter for the
        // status.
        for (int i = 0; i < c.photos + c.videos; ++i) {
            auto item = std::make_shared<RVPhotoItem>();
            item->subType = i < c.photos ? 0 : 1;
            item->type = i < c.photos ? RVPhotoItem::kPhoto : RVPhotoItem::kVideo;
            manager.selectedListAddPhotoModel(item);
        }
        // Worked out explicitly, so that the row that adds no items is also judged under the
        // settings just made.
        manager.configPhotoSelectedStatus();
        EXPECT_EQ(manager.selectedStatus(), c.status) << c.type << c.together << c.photos << c.videos;
    }
    config->setType(2);
    config->setSelectTogether(true);
    auto extra = std::make_shared<RVPhotoItem>();
    extra->type = RVPhotoItem::kPhoto;
    // The last row's 13 pictures are still selected, so the total of 22 is reached partway through
    // this loop. The refusal then names the total and not the picture limit of 13.
    for (int i = 0; i < 22; ++i) {
        manager.selectedListAddPhotoModel(std::make_shared<RVPhotoItem>());
    }
    EXPECT_EQ(manager.maximumOfJudgment(extra), "最多只能选择22张照片");
}

TEST_F(PickerModel, TheFullSizeFlagComesFromTheUserDefaults) {
    // A new manager is made for each check, so the flag is seen as a manager picks it up from the
    // stored setting; with nothing stored it is false.
    EXPECT_FALSE(RVPhotoPickerManager().isOriginal());
    UserDefaults::standard().setBool(RVPhotoPickerManager::kOriginalKey, true);
    EXPECT_TRUE(RVPhotoPickerManager().isOriginal());
}

TEST_F(PickerModel, UtilitiesFollowTheirRules) {
    struct Duration {
        qint64 seconds;
        const char* text;
    };
    // Below a minute the minutes are written "00"; from 60 seconds on they are not padded and do
    // not roll over into hours: 3725 = 62 * 60 + 5 gives "62:05".
    for (const Duration& d :
         {Duration{0, "00:00"}, Duration{9, "00:09"}, Duration{10, "00:10"}, Duration{59, "00:59"},
          Duration{60, "1:00"}, Duration{61, "1:01"}, Duration{65, "1:05"}, Duration{3600, "60:00"},
          Duration{3725, "62:05"}, Duration{-3, "00:0-3"}}) {
        EXPECT_EQ(RVPhotoPickerHelper::getVideoTimeFromDurationSecond(d.seconds), d.text);
    }
    EXPECT_EQ(RVPhotoPickerHelper::transFormAlbumTitle("Camera Roll"), "相机胶卷");
    // The lookup is case-sensitive, and a title it does not know comes back unchanged.
    EXPECT_EQ(RVPhotoPickerHelper::transFormAlbumTitle("camera roll"), "camera roll");
    EXPECT_EQ(RVPhotoPickerHelper::transFormAlbumTitle("Recently Deleted"), "最近删除");
    struct Bytes {
        qint64 length;
        const char* text;
    };
    // The switch to M comes at a tenth of a megabyte, 1048576 / 10 = 104857.6 bytes: 104857 is
    // still 102K and 104858 is already 0.1M. 5000000 / 1048576 is about 4.77, shown as 4.8M.
    for (const Bytes& b : {Bytes{1023, "1023B"}, Bytes{1024, "1K"}, Bytes{104857, "102K"},
                           Bytes{104858, "0.1M"}, Bytes{5000000, "4.8M"}}) {
        EXPECT_EQ(RVPhotoPickerHelper::getBytesFromDataLength(b.length), b.text);
    }
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    // Too wide for the 375 x 667 screen, so it is scaled to the width: 3000 * 375 / 1000 = 1125,
    // which may exceed the screen's height. The next picture fits in width but not in height and
    // is scaled to 667 high, about 22.2 wide. One that fits both ways keeps its size.
    EXPECT_EQ(RVPhotoPickerHelper::calculateDisplaySize({1000, 3000}), QSizeF(375, 1125));
    EXPECT_NEAR(RVPhotoPickerHelper::calculateDisplaySize({100, 3000}).width(), 100.0 * 667 / 3000, 1e-9);
    EXPECT_EQ(RVPhotoPickerHelper::calculateDisplaySize({200, 300}), QSizeF(200, 300));
    const QRegularExpression hashName("^[0-9a-f]{12}\\.PNG$");
    const QString first = RVPhotoPickerHelper::createHashName("camero.PNG");
    // The same name is asked for twice with the clock moved in between, because the hash must
    // change with time. Real time returns straight afterwards for the rest of the test.
    Clock::setVirtual(true);
    Clock::advance(0.5);
    const QString second = RVPhotoPickerHelper::createHashName("camero.PNG");
    Clock::setVirtual(false);
    EXPECT_TRUE(hashName.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);

    // Item sizes on a 375 x 667 screen.
    auto item = RVPhotoItem::photoModelWithPHAsset(*PhotoLibrary::shared().fetchAsset("png"));
    item->setImageSize({1000, 4000});
    // At full width this picture would be 4000 * 375 / 1000 = 1500 high, so the preview is capped
    // at the screen's 667.
    EXPECT_EQ(item->previewViewSize(), QSizeF(375, 667));
    // The whole picture fitted into a height of 603: 603 * 1000 / 4000 = 150.75 wide.
    EXPECT_EQ(item->endImageSize(), QSizeF(150.75, 603));
    item->rowCount = 4;
    item->clarityScale = 1.4;
    // Square whatever the picture's shape, and worked out from the row count and scale set just
    // above: 92.5 * 1.4 = 129.5, where four times 92.5 takes 370 of the 375 width.
    EXPECT_EQ(item->requestSize(), QSizeF(129.5, 129.5));
    const auto video = RVPhotoItem::photoModelWithPHAsset(*PhotoLibrary::shared().fetchAsset("video-clip"));
    EXPECT_EQ(video->type, RVPhotoItem::kPhoto); // until the library model classifies it
}

TEST(PickerSendCheck, TheRefusalNamesThePicturesLeftOut) {
    const struct {
        // Three lists of names, in this order: pictures over the size limit, pictures that cannot
        // be read, videos that cannot be read. Each non-empty list gives one clause, with at most
        // three names before "等".
        RVPhotoPickerSendCheck::LeftOut leftOut;
        // How many items could still go. It picks the ending: 0 gives "无法发送" and more than 0 gives
        // "未发送". With nothing left out the text is empty whatever this number is.
        int sendable;
        const char* says;
    } rows[] = {
        {{}, 2, ""},
        {{{"巨大.jpg"}, {}, {}}, 1, "1张图片大于64M（巨大.jpg），未发送"},
        {{{}, {"a.png", "b.png"}, {}}, 0, "2张图片无法读取（a.png、b.png），无法发送"},
        {{{"1.jpg", "2.jpg", "3.jpg", "4.jpg"}, {"gone.png"}, {}},
         0,
         "4张图片大于64M（1.jpg、2.jpg、3.jpg等），1张图片无法读取（gone.png），无法发送"},
        {{{}, {"cut.jpg"}, {"broken.mp4"}},
         1,
         "1张图片无法读取（cut.jpg），1个视频无法读取（broken.mp4），未发送"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RVPhotoPickerSendCheck::refusalText(row.leftOut, row.sendable),
                  QString::fromUtf8(row.says));
    }
}

// An empty string is how saveImageData reports failure, so callers have to test for it before they
// store the path on an item.
TEST_F(PickerModel, AFailedWriteIsNotAPath) {
    const QString path = RVPhotoPickerHelper::saveImageData("picture", "ok.PNG");
    EXPECT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
    // A name the user folder cannot take (a folder is in the way).
    QDir().mkpath(RVFileManagerHelper::imageDirectoryPathOfCurrentUser() + "/busy.PNG");
    EXPECT_TRUE(RVPhotoPickerHelper::saveImageData("picture", "busy.PNG").isEmpty());
    // The factory writes the picture to disk itself; the recorded size is that of the written
    // file, not of the pixels in memory.
    const auto edited = RVEditPhotoItem::factoryEditImageModel(QImage(40, 30, QImage::Format_RGB32));
    EXPECT_TRUE(QFile::exists(edited->editPath));
    EXPECT_EQ(edited->editWidth, 40);
    EXPECT_EQ(QFileInfo(edited->editPath).size(), edited->editSize);
}

TEST_F(PickerModel, ICloudItemsStartASecondRequestAndKeepTheirFieldsCurrent) {
    // Time stands still unless the test advances it, so the state of a download just after its
    // start can be checked without a race.
    VirtualTimeScope time;
    RVPhotoPickerManager manager;
    manager.configuration()->setType(RVPhotoPickerConfig::kTypeBoth);
    const auto list = listing(manager);
    const auto cloud = byId(list.all, "cloud-photo");
    ASSERT_TRUE(cloud->isICloud);
    QList<int> starts;
    QList<double> fractions;
    bool done = false;
    bool clearBeforeCompletion = false;
    const int first = RVPhotoPickerHelper::getImageDataWithModel(
        cloud, [&](const RVPhotoItemPtr&, int id) { starts << id; },
        [&](const RVPhotoItemPtr&, double fraction) { fractions << fraction; },
        [&](const RVPhotoItemPtr& item, const QByteArray& data, int) {
            // Noted inside the callback, because a check made afterwards could not tell whether
            // the flags were cleared before completion or after it.
            clearBeforeCompletion = !item->isICloud && !item->iCloudDownloading && !data.isEmpty();
            done = true;
        },
        {});
    // The item is marked and given its request id before the call returns, so a cell can show the
    // download, or cancel it, from the first moment.
    EXPECT_TRUE(cloud->iCloudDownloading);
    EXPECT_EQ(cloud->iCloudRequestID, first);
    // At most 60 steps of half a second, 30 virtual seconds. The short real wait after each step
    // lets work that does not follow the virtual clock catch up.
    for (int i = 0; i < 60 && !done; ++i) {
        Clock::advance(0.5);
        waitFor([&] { return done; }, 20);
    }
    ASSERT_TRUE(waitFor([&] { return done; }));
    // This fixture asset is fetched by the first request already, which may use the network.
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_TRUE(clearBeforeCompletion);
    EXPECT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(cloud->iCloudProgress, fractions.last());

    // The Live Photo request asks without network first, then again with it; here the
    // download breaks off half-way.
    PhotoAsset brokenLive = *byId(list.all, "cloud-broken")->asset;
    // brokenLive is a copy, so making it a Live Photo leaves the listed asset as it was.
    brokenLive.mediaSubtypes = PhotoAsset::kSubtypePhotoLive;
    const auto broken = RVPhotoItem::photoModelWithPHAsset(brokenLive);
    // Set by hand, since an item built straight from an asset has not been classified by the
    // library model.
    broken->isICloud = true;
    bool failed = false;
    PhotoRequestInfo failure;
    RVPhotoPickerHelper::getLivePhotoWithModel(
        broken, {100, 100}, [&](const RVPhotoItemPtr&, int id) { starts << id; }, {}, {},
        [&](const RVPhotoItemPtr&, const PhotoRequestInfo& info) {
            failed = true;
            failure = info;
        });
    for (int i = 0; i < 60 && !failed; ++i) {
        Clock::advance(0.5);
        waitFor([&] { return failed; }, 20);
    }
    ASSERT_TRUE(waitFor([&] { return failed; }));
    // The list was still empty after the first part, so this one entry is the second request, the
    // one with network. The item must hold that id, or a cancel would go to the request that has
    // already ended.
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(broken->iCloudRequestID, starts.last());
    EXPECT_FALSE(broken->iCloudDownloading);
    // A failed download ends the running state, but the item still counts as being in iCloud, so
    // it can be asked for again.
    EXPECT_TRUE(broken->isICloud);
    EXPECT_FALSE(failure.cancelled);

    // A cancel through the item's id reports a cancel and leaves the fetch marked as running.
    const auto video = byId(list.all, "cloud-video");
    bool cancelled = false;
    RVPhotoPickerHelper::getAVAssetWithModel(
        video, {}, {}, {},
        [&](const RVPhotoItemPtr&, const PhotoRequestInfo& info) { cancelled = info.cancelled; });
    PhotoImageManager::shared().cancelImageRequest(video->iCloudRequestID);
    // Cancelling is reported through the failure callback, told apart by info.cancelled; an
    // ordinary failure would leave this false and the wait would fail.
    ASSERT_TRUE(waitFor([&] { return cancelled; }));
    EXPECT_TRUE(video->iCloudDownloading);
}

TEST_F(PickerModel, ExportWritesEveryKindAndReportsWhatFailed) {
    RVPhotoPickerManager manager;
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setType(RVPhotoPickerConfig::kTypeBoth);
    manager.setConfiguration(config);
    const auto list = listing(manager);
    QList<RVPhotoItemPtr> picked;
    // A large and a tiny picture, a HEIC and a video take the different ways through the export,
    // and the last asset cannot be fetched.
    for (const char* id : {"huge", "tiny", "heic", "video-clip", "cloud-broken"}) {
        picked << byId(list.all, id);
    }
    RVPhotoPickerExport::Result result;
    bool finished = false;
    RVPhotoPickerExport::exportItems(picked, false, [&](const RVPhotoPickerExport::Result& r) {
        result = r;
        finished = true;
    });
    VirtualTimeScope time;
    // Up to 200 steps of half a second, 100 virtual seconds, each with a short real wait for the
    // reading and encoding. The longer wait after the loop covers a slow video export.
    for (int i = 0; i < 200 && !finished; ++i) {
        Clock::advance(0.5);
        waitFor([&] { return finished; }, 50);
    }
    ASSERT_TRUE(waitFor([&] { return finished; }, 60000));
    // Five picked, four exported, one failed: a failure is listed and does not stop the others,
    // and the failed item has no file path that could be sent by mistake.
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_EQ(result.failed.first(), byId(list.all, "cloud-broken"));
    EXPECT_TRUE(result.failed.first()->filepath.isEmpty());
    ASSERT_EQ(result.items.size(), 4);
    const QString images = RVFileManagerHelper::imageDirectoryPathOfCurrentUser();
    const QString small = RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser();
    for (const auto& item : result.items) {
        SCOPED_TRACE(item->asset->localIdentifier.toStdString());
        ASSERT_TRUE(QFile::exists(item->filepath));
        EXPECT_EQ(QFileInfo(item->filepath).size(), item->filesize);
        if (item->type == RVPhotoItem::kVideo) {
            EXPECT_TRUE(item->filepath.startsWith(RVFileManagerHelper::videoDirectoryPathOfCurrentUser()));
            EXPECT_TRUE(item->filename.endsWith(".mp4"));
            const auto probe = test_media::probe(item->filepath);
            EXPECT_LE(probe.size.width(), 960);
            // The remaining checks are for pictures, which go to another folder and come out as
            // JPEG.
            continue;
        }
        EXPECT_TRUE(item->filepath.startsWith(images));
        QFile file(item->filepath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        EXPECT_EQ(ImageDataType::contentType(data), "JPEG");
        EXPECT_TRUE(item->filename.endsWith(".JPEG"));
    }
    // The export fills in the items it is given, so the results can be read from the listing's own
    // items.
    const auto huge = byId(list.all, "huge");
    // The limit is 150 * 1024 = 153600 bytes. A picture this large also gets a file of the same
    // name in the thumbnail folder; the tiny one below does not.
    EXPECT_LE(huge->filesize, 150 * 1024);
    EXPECT_TRUE(QFile::exists(small + "/" + huge->filename));
    // Under 2 KB: still a picture, not nothing.
    EXPECT_GT(byId(list.all, "tiny")->filesize, 0);
    EXPECT_FALSE(QFile::exists(small + "/" + byId(list.all, "tiny")->filename));
}

// A picture already within the small size is sent at its own size: squeezing it to 80 % of
// its bytes would shrink a sharp 640 x 480 drawing to a thumbnail. It keeps its bytes, HEIC
// re-encoded as JPEG.
TEST_F(PickerModel, ASmallPictureIsSentAtItsOwnSize) {
    RVPhotoPickerManager manager;
    manager.configuration()->setType(RVPhotoPickerConfig::kTypeBoth);
    const auto list = listing(manager);
    QImage checker(640, 480, QImage::Format_RGB32);
    // Neighbouring pixels alternate between dark and light, which is hard on lossy compression, so
    // re-encoding to a byte target would show up in the stored size or type.
    for (int y = 0; y < checker.height(); ++y) {
        for (int x = 0; x < checker.width(); ++x) {
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(20, 20, 20) : qRgb(240, 240, 240));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && checker.save(&buffer, "PNG"));
    const QByteArray heic = test_media::heicOf({800, 600});
    const struct {
        const char* what;
        QByteArray data;
        QSize size;
        const char* type;
    } rows[] = {
        {"a sharp PNG", png, {640, 480}, "PNG"},
        {"a HEIC", heic, {800, 600}, "JPEG"},
    };
    int index = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.data.isEmpty()) {
            continue; // no HEIC encoder here
        }
        // Holds the test to its case: bytes above this limit would not count as a small picture.
        ASSERT_LE(row.data.size(), RVPhotoPickerExport::kLargePhotoBytes);
        // The same item serves both rows. storePhoto works on the bytes passed in, not on the
        // asset's file, and overwrites the item's path, so each result is read before the next
        // row.
        const auto item = byId(list.all, "png");
        ASSERT_TRUE(RVPhotoPickerExport::storePhoto(item, index++, row.data, false));
        QFile stored(item->filepath);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        EXPECT_EQ(ImageDataType::uprightSize(bytes), row.size);
        EXPECT_EQ(ImageDataType::contentType(bytes), row.type);
    }
}

TEST_F(PickerModel, FullSizeExportKeepsFormatsButConvertsHeif) {
    RVPhotoPickerManager manager;
    manager.configuration()->setType(RVPhotoPickerConfig::kTypeBoth);
    const auto list = listing(manager);
    struct Case {
        const char* id;
        const char* type;
    };
    int index = 0;
    for (const Case& c :
         {Case{"heic", "JPEG"}, Case{"gif-lower", "GIF"}, Case{"png", "PNG"}, Case{"jpeg-up", "JPEG"}}) {
        SCOPED_TRACE(c.id);
        const auto item = byId(list.all, c.id);
        QFile source(item->asset->filePath);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray data = source.readAll();
        // The true asks for full size. The bytes come straight from the library file, so the
        // stored file can be compared with them below.
        ASSERT_TRUE(RVPhotoPickerExport::storePhoto(item, index++, data, true));
        EXPECT_TRUE(item->filename.endsWith(QStringLiteral(".") + c.type)) << item->filename.toStdString();
        QFile stored(item->filepath);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        EXPECT_EQ(ImageDataType::contentType(bytes), c.type);
        // HEIC is the one format here that is re-encoded, so its bytes must differ from the
        // source; the other three have to match it byte for byte.
        if (QString(c.id) != "heic") {
            EXPECT_EQ(bytes, data); // kept as it is
        }
    }
    // HEIF of another brand is converted too, not sent as ".JPG".
    QByteArray mif1 = test_media::heicOf({64, 48});
    if (!mif1.isEmpty()) {
        // Bytes 8 to 11 of a HEIF file hold the major brand, after the box size and "ftyp". Four
        // bytes replace four, so nothing after them moves and the picture still decodes.
        mif1.replace(8, 4, "mif1");
        const auto item = byId(list.all, "heic");
        ASSERT_TRUE(RVPhotoPickerExport::storePhoto(item, 9, mif1, true));
        EXPECT_TRUE(item->filename.endsWith(".JPEG")) << item->filename.toStdString();
    }
    // Send without operation: names and thumbnails only, full-size sizes from the asset.
    const auto video = byId(list.all, "video-clip");
    // Thumbnails are supplied by hand because this way of sending saves them from thumbPhoto; the
    // last check looks for the video's.
    video->thumbPhoto = QImage(30, 20, QImage::Format_RGB32);
    const auto png = byId(list.all, "png");
    png->thumbPhoto = QImage(30, 20, QImage::Format_RGB32);
    // Named after the picture's own bytes, never after its PNG thumbnail.
    const auto jpeg = byId(list.all, "jpeg-up");
    jpeg->thumbPhoto = QImage(30, 20, QImage::Format_RGB32);
    QList<RVPhotoItemPtr> handed;
    bool answered = false;
    RVPhotoPickerExport::itemsWithoutOperation({png, jpeg, video}, true,
                                               [&](const QList<RVPhotoItemPtr>& items) {
                                                   handed = items;
                                                   answered = true;
                                               });
    // The answer comes from the event loop even though nothing is exported, so a caller can finish
    // its own set-up after the call.
    EXPECT_FALSE(answered) << "never inside the call";
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_EQ(handed.size(), 3);
    EXPECT_TRUE(png->filename.endsWith(".png")) << png->filename.toStdString();
    EXPECT_TRUE(jpeg->filename.endsWith(".jpg") || jpeg->filename.endsWith(".jpeg"))
        << jpeg->filename.toStdString();
    EXPECT_TRUE(video->filename.endsWith(".mp4"));
    // No file is exported here, so the size is that of the library's own file.
    EXPECT_EQ(png->filesize, QFileInfo(png->asset->filePath).size());
    const QString small = RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser();
    // The thumbnail takes the video's name with .PNG in place of .mp4, which is how the two are
    // matched.
    EXPECT_TRUE(QFile::exists(small + "/" + QString(video->filename).replace(".mp4", ".PNG")));
}

TEST_F(PickerModel, ABrowsedAssetBecomesAMessageRecord) {
    WQAssetFields asset;
    asset.type = WQAssetFields::kVideo;
    asset.assetURL = QUrl("http://files.example.test/v/a b.mp4");
    asset.localFilePath = "/Documents/10001/VideoRecorder/a.mp4";
    asset.fileName = "a.mp4";
    asset.originImage = QImage(320, 180, QImage::Format_RGB32);
    asset.fileSize = "2048kb";
    // The sender is the signed-in user from SetUp, 10001, yet the record is not marked as the
    // user's own message and has no guid. The type follows the asset: 8 for a video and, below, 3
    // for a GIF.
    auto message = RVMessageFactory::messageModelFromIDAsset(asset);
    EXPECT_EQ(message->fromId, 10001);
    EXPECT_EQ(message->msgType, 8u);
    // The URL is stored in encoded form, so the space becomes %20.
    EXPECT_EQ(message->fileurl, "http://files.example.test/v/a%20b.mp4");
    EXPECT_EQ(message->filename, "a.mp4");
    // No resolution is given, so width and height come from the origin image.
    EXPECT_EQ(message->width, 320);
    EXPECT_EQ(message->height, 180);
    EXPECT_EQ(message->filesize, 2048);
    EXPECT_FALSE(message->isMyMsg);
    EXPECT_TRUE(message->guid.isEmpty());
    asset.type = WQAssetFields::kGif;
    // A given resolution wins over the image, which is still 320 x 180. Fractions are cut off, not
    // rounded, so 99.9 becomes 99, and the height of 0 is kept instead of falling back to 180.
    asset.originResolution = QSizeF(99.9, 0);
    // Text without a leading number gives 0, whereas "2048kb" above gave 2048.
    asset.fileSize = "none";
    message = RVMessageFactory::messageModelFromIDAsset(asset);
    EXPECT_EQ(message->msgType, 3u);
    EXPECT_EQ(message->width, 99);
    EXPECT_EQ(message->height, 0);
    EXPECT_EQ(message->filesize, 0);
}
