// The photo library over the generated fixture: albums and lazy fetches, pictures at a size
// (degraded, then final), thumbnails decoded upright and small, Live Photos, videos and saving.
#include "PhotoLibraryFixture.h"
#include "PhotoImageManager.h"
#include "PhotoLibrary.h"
#include "ThumbnailCache.h"

#include "Clock.h"
#include "Dispatch.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_support;

namespace {

// Gives each test a freshly written library in its own temporary folder. The library and the
// thumbnail cache are shared by the whole process, so SetUp points the one at the new folder and
// empties the other; otherwise thumbnails from an earlier test could answer for the same ids.
class FixtureLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        written = photo_fixture::write(dir.path());
        // The root is set only after the files are written, so the library never looks at a folder
        // without its manifest.
        PhotoLibrary::shared().setRoot(dir.path());
        ThumbnailCache::shared().clear();
    }
    // Runs before the members are destroyed, so the library lets go of the folder before
    // QTemporaryDir removes it.
    void TearDown() override { PhotoLibrary::shared().setRoot({}); }

    // Dereferences the result without a check, so the id must be one the fixture wrote.
    [[nodiscard]] static PhotoAsset asset(const QString& id) {
        return *PhotoLibrary::shared().fetchAsset(id);
    }

    QTemporaryDir dir;
    photo_fixture::Written written;
};

// One callback's arguments, kept so that they can be examined after the wait.
struct Delivery {
    QImage image;
    PhotoRequestInfo info;
};

} // namespace

TEST_F(FixtureLibrary, AlbumsFetchLazilyByTypeAndMediaKind) {
    auto& library = PhotoLibrary::shared();
    EXPECT_EQ(library.authorizationStatus(), AuthorizationStatus::Authorized);
    // Asked for with this subtype, smart albums come back whatever their own subtype, in manifest
    // order and with the empty Screenshots included.
    const auto smart = library.fetchAssetCollections(PhotoAssetCollection::Type::SmartAlbum,
                                                     PhotoAssetCollection::kSubtypeAlbumRegular);
    QStringList titles;
    for (const auto& c : smart) {
        titles << c.localizedTitle;
    }
    EXPECT_EQ(titles, (QStringList{"Camera Roll", "Videos", "Favorites", "Screenshots", "Recently Deleted"}));
    // Here the subtype does narrow the result, to Camera Roll alone.
    const auto userLibrary = library.fetchAssetCollections(
        PhotoAssetCollection::Type::SmartAlbum, PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary);
    ASSERT_EQ(userLibrary.size(), 1);
    // For the user's own albums the smart-album subtype does not filter: both come back, the empty
    // one too.
    EXPECT_EQ(library
                  .fetchAssetCollections(PhotoAssetCollection::Type::Album,
                                         PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary)
                  .size(),
              2);

    const PhotoFetchResult everything = library.fetchAssets(userLibrary.first(), {});
    // Without options the user library holds every asset written, 18 with the default fixture,
    // pictures and videos alike.
    EXPECT_EQ(everything.count(), written.ids.size());
    PhotoFetchOptions videosOnly;
    videosOnly.mediaType = PhotoAsset::MediaType::Video;
    const PhotoFetchResult videos = library.fetchAssets(userLibrary.first(), videosOnly);
    // The four are the short clip, the plain one, the one with the overridden duration and the
    // cloud-only one. Being in the cloud does not keep an asset out of a fetch.
    EXPECT_EQ(videos.count(), 4);
    EXPECT_EQ(videos.firstObject()->localIdentifier, "video-short");
    EXPECT_TRUE(videos.containsAsset("cloud-video"));
    EXPECT_FALSE(videos.containsAsset("png"));

    // Measures come from the manifest when given, else from the file.
    EXPECT_EQ(asset("jpeg-right").pixelWidth, 120);
    // The manifest has no measures for this picture, so 200 x 150 must have been read from the PNG
    // itself.
    EXPECT_EQ(asset("png").pixelWidth, 200);
    EXPECT_EQ(asset("png").pixelHeight, 150);
    // The length is read from the container, so it gets some tolerance, while the 7201 s below
    // come from the manifest and must match exactly.
    EXPECT_NEAR(asset("video-short").duration, 1.5, 0.2);
    EXPECT_EQ(asset("video-clip").pixelWidth, 480);
    EXPECT_DOUBLE_EQ(asset("video-long").duration, 7201.0);
    EXPECT_EQ(asset("gif-lower").fileName, "anim.gif");
    EXPECT_EQ(asset("live").mediaSubtypes, PhotoAsset::kSubtypePhotoLive);

    // A reload does not change a result fetched before it.
    QFile::remove(dir.path() + "/library.json");
    // With the manifest gone, the reload has nothing to read, yet the earlier result must still
    // count and return its assets. Index 4 is "png" because the four JPEGs take 0 to 3.
    library.reload();
    EXPECT_EQ(everything.count(), written.ids.size());
    EXPECT_EQ(everything.objectAtIndex(4).localIdentifier, "png");
}

TEST_F(FixtureLibrary, PicturesArriveDegradedThenFinalUprightAndSmall) {
    QList<Delivery> deliveries;
    PhotoImageManager::Options options; // opportunistic
    PhotoImageManager::shared().requestImage(asset("jpeg-right"), {60, 60}, options,
                                             [&](const QImage& image, const PhotoRequestInfo& info) {
                                                 EXPECT_TRUE(dispatch::isMainThread());
                                                 deliveries.append({image, info});
                                             });
    // The request must return before it delivers anything; even the degraded picture comes later,
    // through the event loop.
    EXPECT_TRUE(deliveries.isEmpty());
    // Waits for a picture that is not degraded, since the first to arrive may be only the preview.
    ASSERT_TRUE(waitFor([&] { return !deliveries.isEmpty() && !deliveries.last().info.degraded; }));
    // Both decodes run at once: a degraded picture that loses the race to the final one is dropped.
    ASSERT_LE(deliveries.size(), 2);
    if (deliveries.size() == 2) {
        EXPECT_TRUE(deliveries.first().info.degraded);
    }
    const QImage final = deliveries.last().image;
    // Stored 160 x 120 turned a quarter: shown portrait, decoded no bigger than needed.
    EXPECT_LT(final.width(), final.height());
    // Shown as 120 x 160, the picture covers 60 x 60 at 60 x 80. The bounds leave the decoder some
    // room but rule out the full width of 120.
    EXPECT_LE(final.width(), 80);
    EXPECT_GE(final.width(), 60);
    // Orientation 6 turns the stored picture a quarter clockwise: its white top bar is on the right.
    EXPECT_GT(final.pixelColor(final.width() - 2, final.height() / 2).lightness(), 200);
    EXPECT_LT(final.pixelColor(1, final.height() / 2).lightness(), 200);
    EXPECT_FALSE(ThumbnailCache::shared().cached(asset("jpeg-right"), {60, 60}).isNull());

    // From the cache the final picture comes alone.
    deliveries.clear();
    PhotoImageManager::shared().requestImage(asset("jpeg-right"), {60, 60}, options,
                                             [&](const QImage& image, const PhotoRequestInfo& info) {
                                                 deliveries.append({image, info});
                                             });
    ASSERT_TRUE(waitFor([&] { return deliveries.size() == 1; }));
    // Gives a second delivery the chance to arrive, so that the count below would notice it.
    processEvents();
    EXPECT_EQ(deliveries.size(), 1);
    EXPECT_FALSE(deliveries.first().info.degraded);
}

// Decodes directly, without the image manager, so each result is there when the call returns. The
// cloud-only picture is among the cases because its thumbnail must not need a download.
TEST_F(FixtureLibrary, EveryKindDecodes) {
    struct Case {
        const char* id;
        QSize target;
    };
    for (const Case& c : {Case{"heic", {100, 100}}, Case{"gif-upper", {40, 40}}, Case{"gif-lower", {40, 40}},
                          Case{"huge", {200, 200}}, Case{"long", {100, 100}}, Case{"video-clip", {96, 96}},
                          Case{"cloud-photo", {128, 128}}}) {
        SCOPED_TRACE(c.id);
        const QImage image = ThumbnailCache::decode(asset(c.id), c.target);
        ASSERT_FALSE(image.isNull());
        // Covering the target, never much bigger than it.
        EXPECT_GE(std::max(image.width(), image.height()), std::min(c.target.width(), 48));
        // The limit is on the shorter side, because covering a square leaves the longer one free:
        // the 300 x 3000 picture covers 100 x 100 at 100 x 1000.
        EXPECT_LE(std::min(image.width(), image.height()), c.target.width() * 2);
    }
    const QImage huge = ThumbnailCache::decode(asset("huge"), {200, 200});
    // Covering 200 x 200 takes 300 x 200 from a 6000 x 4000 picture, so a width of up to 400 still
    // proves that it was scaled down.
    EXPECT_LE(huge.width(), 400);
}

TEST_F(FixtureLibrary, CloudPicturesNeedTheNetworkBeyondThumbnailsAndReportProgressOffTheMainThread) {
    // The simulated download runs on the virtual clock, so it moves on only as the test advances
    // the time.
    VirtualTimeScope time;
    Delivery full;
    bool answered = false;
    // The default options do not allow network access, so the full-size request is answered with
    // no image and the inCloud mark, and does not start a download.
    PhotoImageManager::shared().requestImage(asset("cloud-photo"), PhotoImageManager::kMaximumSize, {},
                                             [&](const QImage& image, const PhotoRequestInfo& info) {
                                                 full = {image, info};
                                                 answered = true;
                                             });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_TRUE(full.info.inCloud);
    EXPECT_TRUE(full.image.isNull());

    // The handler is called from another thread while this one polls, so both counters have to be
    // atomic.
    std::atomic<int> progressOffMain{0};
    std::atomic<int> progressCalls{0};
    PhotoImageManager::Options network;
    network.networkAccessAllowed = true;
    // The callback sets answered on whatever arrives first, so a degraded picture would end the
    // wait too early. This mode asks for the high-quality one.
    network.deliveryMode = PhotoImageManager::DeliveryMode::HighQualityFormat;
    network.progressHandler = [&](double) {
        ++progressCalls;
        if (!dispatch::isMainThread()) {
            ++progressOffMain;
        }
    };
    answered = false;
    PhotoImageManager::shared().requestImage(asset("cloud-photo"), PhotoImageManager::kMaximumSize, network,
                                             [&](const QImage& image, const PhotoRequestInfo& info) {
                                                 full = {image, info};
                                                 answered = true;
                                             });
    // The file is measured off the main thread before the simulated download starts.
    ASSERT_TRUE(waitFor([&] {
        // Each poll lets half a second pass, worth 20000 bytes at the fixture's default rate of
        // 40000 a second. The events are then processed so that the answer can reach this thread.
        Clock::advance(0.5);
        processEvents();
        return answered;
    }));
    EXPECT_EQ(full.image.size(), QSize(800, 600));
    EXPECT_GE(progressCalls.load(), 5);
    // Comparing the two counters shows that not one progress call came in on the main thread. The
    // check above it makes sure there were calls to compare.
    EXPECT_EQ(progressOffMain.load(), progressCalls.load());
}

TEST_F(FixtureLibrary, LivePhotosVideosAndSavingToTheAlbum) {
    Delivery live;
    bool answered = false;
    PhotoImageManager::shared().requestLivePhoto(asset("live"), {120, 160}, {},
                                                 [&](const QImage& image, const PhotoRequestInfo& info) {
                                                     live = {image, info};
                                                     answered = true;
                                                 });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_FALSE(live.image.isNull());
    answered = false;
    // This asset has no Live Photo subtype. The request must still answer, with an error, so a
    // caller is not left waiting.
    PhotoImageManager::shared().requestLivePhoto(asset("png"), {120, 160}, {},
                                                 [&](const QImage& image, const PhotoRequestInfo& info) {
                                                     live = {image, info};
                                                     answered = true;
                                                 });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_FALSE(live.info.error.isEmpty());

    std::shared_ptr<PhotoVideoAsset> video;
    answered = false;
    PhotoImageManager::shared().requestAVAsset(
        asset("video-clip"), {}, [&](const std::shared_ptr<PhotoVideoAsset>& v, const PhotoRequestInfo&) {
            video = v;
            answered = true;
        });
    // The callback writes to locals of this test by reference, so the test must not go on until it
    // has run.
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->size, QSize(480, 270));

    QString savedId;
    bool saved = false;
    QFile png(dir.path() + "/DCIM/IMG_0005.PNG");
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    // Saves the bytes of a picture already in the library. The library must add them as a new
    // asset with an id of its own and report back on the main thread.
    PhotoLibrary::shared().saveImageData(png.readAll(), "PNG", [&](bool success, const QString& id) {
        EXPECT_TRUE(dispatch::isMainThread());
        saved = success;
        savedId = id;
    });
    // The wait ends on a non-empty id, which the callback sets after saved, so both are in place
    // for the checks that follow.
    ASSERT_TRUE(waitFor([&] { return !savedId.isEmpty(); }));
    EXPECT_TRUE(saved);
    const auto stored = PhotoLibrary::shared().fetchAsset(savedId);
    // Stops the test here if the new id is not found, since the next line dereferences the result.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth, 200);
    // Fetched anew after the save, because a result keeps the assets it had when it was fetched.
    // The new picture must appear in the user library without a reload.
    const auto library = PhotoLibrary::shared().fetchAssetCollections(
        PhotoAssetCollection::Type::SmartAlbum, PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary);
    EXPECT_TRUE(PhotoLibrary::shared().fetchAssets(library.first(), {}).containsAsset(savedId));
}
