// The browser's assets: their kinds, size classes, the source a load chooses against the
// platform server (reduced copy, full size, cache), the names of their local files, and the
// bounded automatic full-size retries.
#include "WQAsset.h"
#include "WQAssetsDataSource.h"

#include "DeviceProfile.h"
#include "ImageLoader.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVMessageItem.h"
#include "RVSignedInUser.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "WQMessageUtility.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

RVMessageItem message(int msgType, const QString& url, QSize size = {}) {
    RVMessageItem item;
    item.msgType = msgType;
    item.fileurl = url;
    item.filesize = 2048;
    if (size.isValid()) {
        item.content = WQMessageUtility::imageJsonDataSizeWithWight(size.width(), size.height());
    }
    return item;
}

// Counts the did-end notifications of one asset.
struct EndCounter {
    explicit EndCounter(WQAsset* asset) {
        NotificationCenter::defaultCenter().addObserver(
            WQAssetLoadingDidEndNotification, &context, [this, asset](const Notification& note) {
                if (WQAsset::fromNotificationObject(note.object) == asset) {
                    ++count;
                }
            });
    }
    QObject context;
    int count = 0;
};

class BrowserAsset : public ::testing::Test {
protected:
    void SetUp() override {
        ImageLoader::resetShared();
        RVSignedInUser::setUid(10001);
        DeviceProfile::setCurrent(DeviceProfile::iPhone8());
        QDir().mkpath(filesDir());
        save(QStringLiteral("big.jpg"), QSize(4000, 3000));
        save(QStringLiteral("long.jpg"), QSize(1000, 3000));
    }
    void TearDown() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        RVSignedInUser::setUid(0);
    }
    QString filesDir() { return harness.server().context().filesDir; }
    void save(const QString& name, QSize size) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(QDir(filesDir()).filePath(name), "JPEG"));
    }
    QString url(const QString& name) { return harness.baseUrl().resolved(QUrl("/files/" + name)).toString(); }
    // Loads and waits for the end of the load.
    static void load(WQAsset* asset) {
        EndCounter ends(asset);
        asset->loadUnderlyingAssetAndNotify();
        ASSERT_TRUE(waitFor([&] { return ends.count > 0; }));
    }

    TempHome home;
    ServerHarness harness;
};

} // namespace

TEST_F(BrowserAsset, KindsComeFromTheMessageTypeAndTheAddress) {
    const struct {
        int msgType;
        QString url;
        qint64 type;
    } cases[] = {
        {3, "http://h/a.jpg", WQAsset::Picture}, {3, "http://h/a.GiF", WQAsset::Gif},
        {6, "http://h/a.png", WQAsset::Picture}, {6, "http://h/a.gif", WQAsset::Gif},
        {8, "http://h/a.mp4", WQAsset::Video},   {5, "http://h/a.gif", WQAsset::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(WQAsset::assetWithMessage(message(c.msgType, c.url))->type(), c.type);
    }
}

TEST_F(BrowserAsset, SizeClassesFollowTheScreen) {
    const struct {
        QSize size;
        int type;
    } cases[] = {
        {QSize(1000, 3000), WQAsset::Long}, // taller than 2.5 x its width and than the 667 screen
        {QSize(3000, 1000), WQAsset::Long},
        {QSize(200, 600), WQAsset::Normal}, // long in shape, but shorter than the screen
        {QSize(4000, 3000), WQAsset::Large},
        {QSize(1000, 1000), WQAsset::Normal},
        {QSize(0, 0), WQAsset::Normal},
    };
    for (const auto& c : cases) {
        auto asset = WQAsset::assetWithMessage(message(3, "http://h/a.jpg", c.size));
        EXPECT_EQ(asset->resolutionType(), c.type) << c.size.width() << "x" << c.size.height();
    }
}

TEST_F(BrowserAsset, ALargePictureLoadsItsReducedCopyThenTheFullSizeOnRequest) {
    auto asset = WQAsset::assetWithMessage(message(3, url("big.jpg"), {4000, 3000}));
    load(asset.get());
    EXPECT_EQ(asset->underlyingImage().size(), QSize(960, 720));
    EXPECT_TRUE(asset->originImage().isNull());
    EXPECT_FALSE(asset->showsOriginImage());

    asset->performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    EXPECT_TRUE(asset->loadingInProgress());
    EndCounter ends(asset.get());
    ASSERT_TRUE(waitFor([&] { return ends.count > 0; }));
    EXPECT_EQ(asset->underlyingImage().size(), QSize(4000, 3000));
    EXPECT_TRUE(asset->showsOriginImage());

    // Opened again, the full size comes from the cache at once.
    auto again = WQAsset::assetWithMessage(message(3, url("big.jpg"), {4000, 3000}));
    load(again.get());
    EXPECT_TRUE(again->showsOriginImage());
}

TEST_F(BrowserAsset, LongPicturesAndGifsLoadTheirFullSizeDirectly) {
    auto longAsset = WQAsset::assetWithMessage(message(3, url("long.jpg"), {1000, 3000}));
    load(longAsset.get());
    EXPECT_TRUE(longAsset->showsOriginImage());
    EXPECT_EQ(longAsset->underlyingImage().size(), QSize(1000, 3000));

    // Without a stated size a picture is shown from its reduced copy first.
    auto unstated = WQAsset::assetWithMessage(message(3, url("big.jpg")));
    load(unstated.get());
    EXPECT_FALSE(unstated->showsOriginImage());
    EXPECT_EQ(unstated->originResolution(), QSizeF(960, 720));

    save(QStringLiteral("anim.gif"), QSize(30, 20));
    auto gif = WQAsset::assetWithMessage(message(3, url("anim.gif"), {3000, 2000}));
    ASSERT_EQ(gif->type(), WQAsset::Gif);
    load(gif.get());
    EXPECT_TRUE(gif->showsOriginImage());
}

// Shown from its reduced copy, a picture whose message states no size has that copy's size only
// until the full size comes; a stated size is the picture's own from the start.
TEST_F(BrowserAsset, AReducedCopysSizeStandsInUntilTheFullSizeComes) {
    auto unstated = WQAsset::assetWithMessage(message(3, url("big.jpg")));
    load(unstated.get());
    EXPECT_EQ(unstated->originResolution(), QSizeF(960, 720));
    EXPECT_FALSE(unstated->knowsOriginResolution());
    unstated->performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    EndCounter ends(unstated.get());
    ASSERT_TRUE(waitFor([&] { return ends.count > 0; }));
    EXPECT_EQ(unstated->originResolution(), QSizeF(4000, 3000));
    EXPECT_TRUE(unstated->knowsOriginResolution());

    auto stated = WQAsset::assetWithMessage(message(3, url("big.jpg"), {4000, 3000}));
    EXPECT_TRUE(stated->knowsOriginResolution());
}

TEST_F(BrowserAsset, LoadingTwiceEndsOnceAndALoadedAssetEndsOnTheNextTurn) {
    auto asset = WQAsset::assetWithMessage(message(3, url("long.jpg"), {1000, 3000}));
    EndCounter ends(asset.get());
    asset->loadUnderlyingAssetAndNotify();
    asset->loadUnderlyingAssetAndNotify();
    ASSERT_TRUE(waitFor([&] { return ends.count > 0; }));
    processEvents();
    EXPECT_EQ(ends.count, 1);

    auto loaded = WQAsset::assetWithImage(QImage(10, 10, QImage::Format_RGB32));
    EndCounter loadedEnds(loaded.get());
    loaded->loadUnderlyingAssetAndNotify();
    EXPECT_EQ(loadedEnds.count, 0); // never inside the call
    processEvents();
    EXPECT_EQ(loadedEnds.count, 1);
}

TEST_F(BrowserAsset, FullSizeOnRequestIsOnlyForPicturesShownReduced) {
    auto gif = WQAsset::assetWithURL(QUrl(url("a.gif")));
    gif->performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    EXPECT_FALSE(gif->loadingInProgress());
    auto video = WQAsset::assetWithvideoURL(QUrl(url("a.mp4")));
    video->performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    EXPECT_FALSE(video->loadingInProgress());
    auto full = WQAsset::assetWithImage(QImage(4, 4, QImage::Format_RGB32));
    full->performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    EXPECT_FALSE(full->loadingInProgress());
}

TEST_F(BrowserAsset, AutomaticFullSizeDownloadsStopAfterRepeatedFailures) {
    auto asset = WQAsset::assetWithURL(QUrl(url("gone.jpg")));
    EndCounter ends(asset.get());
    for (int attempt = 0; attempt < WQAsset::kMaxAutomaticOriginAttempts; ++attempt) {
        asset->performAutomaticOriginDownloadIfNeed();
        ASSERT_TRUE(asset->loadingInProgress());
        ASSERT_TRUE(waitFor([&] { return ends.count == attempt + 1; }));
    }
    asset->performAutomaticOriginDownloadIfNeed();
    EXPECT_FALSE(asset->loadingInProgress());
    // The user's own tap still asks again.
    asset->performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    EXPECT_TRUE(asset->loadingInProgress());
}

TEST_F(BrowserAsset, LocalFileNamesAreUniqueAndStayInTheirFolder) {
    const QString a = WQAsset::localFileNameForURL(QUrl("http://h/one/clip.mp4"), "mp4");
    const QString b = WQAsset::localFileNameForURL(QUrl("http://h/two/clip.mp4"), "mp4");
    const QString c = WQAsset::localFileNameForURL(QUrl("http://h/one/clip.mp4?v=2"), "mp4");
    const QString d = WQAsset::localFileNameForURL(QUrl("http://h/x/..%2F..%2Fevil.sh%3Fx"), "mp4");
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a.endsWith(".mp4"));
    EXPECT_FALSE(d.contains('/'));
    EXPECT_TRUE(d.endsWith(".mp4"));
    auto video = WQAsset::assetWithvideoURL(QUrl("http://h/dir/../../clip.mp4?x=1"));
    EXPECT_TRUE(video->localFilePath().startsWith(QDir(home.path()).canonicalPath()) ||
                video->localFilePath().startsWith(home.path()));
    EXPECT_FALSE(video->localFilePath().contains('?'));
}

TEST_F(BrowserAsset, AWebVideoCountsAsLocalOnlyOnceWhollyDownloaded) {
    QFile file(QDir(filesDir()).filePath(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200000, 'v'));
    file.close();
    auto video = WQAsset::assetWithvideoURL(QUrl(url("clip.mp4")));
    QUrl before;
    video->getVideoURL([&](const QUrl& u) { before = u; });
    EXPECT_EQ(before, QUrl(url("clip.mp4")));
    load(video.get());
    QUrl after;
    video->getVideoURL([&](const QUrl& u) { after = u; });
    EXPECT_EQ(after, QUrl::fromLocalFile(video->localFilePath()));
    EXPECT_EQ(QFileInfo(video->localFilePath()).size(), 200000);

    // A download that fails leaves nothing that would pass for the file.
    auto missing = WQAsset::assetWithvideoURL(QUrl(url("missing.mp4")));
    load(missing.get());
    EXPECT_FALSE(missing->hasUnderlyingAsset());
    EXPECT_FALSE(QFileInfo::exists(missing->localFilePath()));
}

// A received video is held to the size its message states: a file larger than that is stopped
// and leaves nothing behind, and the asset tells that its download was stopped; one within its
// stated size, or from a message that states none, lands.
TEST_F(BrowserAsset, AVideoLargerThanItsMessageStatesIsStoppedAndLeavesNothing) {
    constexpr qint64 kBytes = 300'000;
    QFile file(QDir(filesDir()).filePath(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kBytes, 'v'));
    file.close();
    const struct {
        const char* name;
        qint64 statedSize;
        bool lands;
    } rows[] = {
        {"states a thousand bytes", 1000, false},
        {"states its size", kBytes, true},
        {"states none", 0, true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RVMessageItem item =
            message(int(stored(RVMessageKind::ShortVideo)), url("clip.mp4") + "?" + QString::number(++n));
        item.filesize = row.statedSize;
        auto video = WQAsset::assetWithMessage(item);
        load(video.get());
        EXPECT_EQ(video->hasUnderlyingAsset(), row.lands);
        EXPECT_EQ(video->videoDownloadWasStopped(), !row.lands);
        EXPECT_EQ(QFileInfo(video->localFilePath()).size(), row.lands ? kBytes : 0);
        EXPECT_TRUE(QDir(home.path() + QStringLiteral("/tmp/Incomplete")).entryList(QDir::Files).isEmpty());
    }
}

TEST(BrowserDataSource, IndexesOutsideTheListAreHarmless) {
    WQAssetsDataSource source(
        {WQAsset::assetWithURL(QUrl("http://h/a.jpg")), WQAsset::assetWithURL(QUrl("http://h/b.jpg"))});
    EXPECT_EQ(source.assetAtIndex(2), nullptr);
    EXPECT_EQ(source.assetAtIndex(-1), nullptr);
    EXPECT_TRUE(source.deleteAssetAtIndex(2));
    EXPECT_EQ(source.numberOfAssets(), 2);
    const WQAssetPtr first = source.assetAtIndex(0);
    EXPECT_EQ(source.indexOfAsset(first.get()), 0);
    EXPECT_TRUE(source.deleteAssetAtIndex(0));
    EXPECT_FALSE(source.containAasset(first.get()));
    EXPECT_FALSE(source.deleteAssetAtIndex(0));
    EXPECT_EQ(WQAsset::reducedURL(QUrl("http://h/a.jpg")), QUrl("http://h/a.jpg_960x960.jpg"));
}
