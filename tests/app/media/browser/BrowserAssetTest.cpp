// The browser's assets: their kinds, size classes, the source a load chooses against the
// platform server (reduced copy, full size, cache), the names of their local files, the
// bounded automatic full-size retries, and what a message names that is never read: a file on
// this device, an address elsewhere until the person taps it, more than its message states.
#include "WQAsset.h"
#include "WQAssetsDataSource.h"

#include "DeviceProfile.h"
#include "FileOpenWatch.h"
#include "HttpTestServer.h"
#include "ImageLoader.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "RVSignedInUser.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "WQMediaPreviewFetcher.h"
#include "WQMessageUtility.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <optional>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

RVMessageItem message(int msgType, const QString& url, QSize size = {}) {
    RVMessageItem item;
    item.msgType = msgType;
    item.fileurl = url;
    item.filesize = 0; // states none: held to its kind's bound only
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
        RVNetwork::setupServer(harness.baseUrl());
        RVSignedInUser::setUid(10001);
        DeviceProfile::setCurrent(DeviceProfile::iPhone8());
        QDir().mkpath(filesDir());
        save(QStringLiteral("big.jpg"), QSize(4000, 3000));
        save(QStringLiteral("long.jpg"), QSize(1000, 3000));
    }
    void TearDown() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        RVSignedInUser::setUid(0);
        RVNetwork::setupServer(QUrl());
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

// The size a picture's content states is a peer's number: one no picture can have is unknown,
// as if none were stated (the picture's own size stands in once it is loaded).
TEST_F(BrowserAsset, AStatedSizeNoPictureCanHaveIsUnknown) {
    const auto sizeContent = [](const QString& width, const QString& height) {
        return QStringLiteral(R"({"type":"3","msg":"%1"}.^|{"type":"3","msg":"%2"}.^|)").arg(width, height);
    };
    const struct {
        const char* width;
        const char* height;
        QSizeF stated;
    } cases[] = {
        {"640", "65535", QSizeF(640, 65535)},
        {"1e308", "1e308", QSizeF()},
        {"1", "1e308", QSizeF()},
        {"nan", "480", QSizeF()},
        {"640", "inf", QSizeF()},
        {"-640", "480", QSizeF()},
        {"65536", "480", QSizeF()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        RVMessageItem item = message(3, "http://h/a.jpg");
        item.content = sizeContent(QString::fromLatin1(c.width), QString::fromLatin1(c.height));
        auto asset = WQAsset::assetWithMessage(item);
        EXPECT_EQ(asset->originResolution(), c.stated);
        EXPECT_EQ(asset->resolutionType(), c.stated.isValid() ? WQAsset::Long : WQAsset::Normal);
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

// The player is handed the video's own download once it is whole, never its address (a player
// would fetch that itself, past the size its message states).
TEST_F(BrowserAsset, AWebVideoIsPlayableOnlyFromItsWholeDownload) {
    QFile file(QDir(filesDir()).filePath(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200000, 'v'));
    file.close();
    auto video = WQAsset::assetWithvideoURL(QUrl(url("clip.mp4")));
    std::optional<QUrl> before;
    video->getVideoURL([&](const QUrl& u) { before = u; });
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(before->isEmpty()) << before->toString().toStdString();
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

// A message may name a file on this device, another scheme or a web address elsewhere. The
// first two are never read, whoever asks; one elsewhere is asked nothing until the person taps
// it, and then once. The canary files stay unopened throughout.
TEST_F(BrowserAsset, WhatAMessageNamesIsReadOnlyFromTheWebAndElsewhereOnlyOnceTapped) {
    QImage canaryPicture(64, 48, QImage::Format_RGB32);
    canaryPicture.fill(Qt::red);
    const QString picturePath = QDir(home.path()).filePath(QStringLiteral("canary.jpg"));
    ASSERT_TRUE(canaryPicture.save(picturePath, "JPEG"));
    const QString videoPath = QDir(home.path()).filePath(QStringLiteral("canary.mp4"));
    QFile videoFile(videoPath);
    ASSERT_TRUE(videoFile.open(QIODevice::WriteOnly));
    videoFile.write(QByteArray(4096, 'v'));
    videoFile.close();
    FileOpenWatch canaries({picturePath, videoPath});
    ASSERT_TRUE(canaries.isWatching());

    HttpTestServer elsewhere;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    canaryPicture.save(&buffer, "JPEG");
    elsewhere.on(QStringLiteral("/far.jpg"), [jpeg](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, jpeg};
    });
    elsewhere.on(QStringLiteral("/far.mp4"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, QByteArray(2000, 'v')};
    });
    const auto asked = [&elsewhere] {
        return elsewhere.requestsFor(QStringLiteral("/far.jpg")).size() +
               elsewhere.requestsFor(QStringLiteral("/far.mp4")).size();
    };
    const QString farPicture = elsewhere.url(QStringLiteral("/far.jpg")).toString();
    const QString farVideo = elsewhere.url(QStringLiteral("/far.mp4")).toString();
    const int picture = 3;
    const int video = int(stored(RVMessageKind::ShortVideo));
    const struct {
        const char* name;
        int msgType;
        QString url;
        bool tapped;
        bool loads;
        bool waitsForTap;
    } rows[] = {
        {"a picture file on this device", picture, QUrl::fromLocalFile(picturePath).toString(), true, false,
         false},
        {"a video file on this device", video, QUrl::fromLocalFile(videoPath).toString(), true, false, false},
        {"a bare path", picture, picturePath, true, false, false},
        {"a video's bare path", video, videoPath, true, false, false},
        {"another scheme", picture, QStringLiteral("ftp://127.0.0.1/far.jpg"), true, false, false},
        {"data in the address", picture, QStringLiteral("data:image/jpeg;base64,") + jpeg.toBase64(), true,
         false, false},
        {"a picture elsewhere, not tapped", picture, farPicture, false, false, true},
        {"a video elsewhere, not tapped", video, farVideo, false, false, true},
        {"a picture elsewhere, tapped", picture, farPicture, true, true, false},
        {"a video elsewhere, tapped", video, farVideo, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RVMessageItem item = message(row.msgType, row.url, {64, 48});
        item.filesize = row.msgType == video ? 2000 : jpeg.size();
        auto asset = WQAsset::assetWithMessage(item);
        asset->setTapped(row.tapped);
        const size_t askedBefore = asked();
        load(asset.get());
        EXPECT_EQ(asset->hasUnderlyingAsset(), row.loads);
        EXPECT_EQ(asset->waitsForTap(), row.waitsForTap);
        EXPECT_EQ(asked(), askedBefore + (row.loads ? 1 : 0));
        std::optional<QUrl> playable;
        asset->getVideoURL([&](const QUrl& u) { playable = u; });
        if (row.msgType == video) {
            ASSERT_TRUE(playable.has_value());
            EXPECT_EQ(playable->isLocalFile(), row.loads);
            EXPECT_EQ(*playable, row.loads ? QUrl::fromLocalFile(asset->localFilePath()) : QUrl());
        }
        if (row.msgType == picture && !row.loads) {
            // Saving, doodling and sending ask the same: nothing of a file, a tap for elsewhere.
            EXPECT_TRUE(asset->originalBytesAtHand().isEmpty());
            if (!row.waitsForTap) {
                std::optional<QImage> origin;
                asset->withOriginImage(nullptr,
                                       [&](const QImage& image, const QByteArray&) { origin = image; });
                ASSERT_TRUE(waitFor([&] { return origin.has_value(); }));
                EXPECT_TRUE(origin->isNull());
            }
        }
    }
    EXPECT_EQ(canaries.opens(), 0);
    QFile reread(picturePath);
    ASSERT_TRUE(reread.open(QIODevice::ReadOnly));
    EXPECT_EQ(canaries.opens(picturePath), 1) << "the watch sees an open";
}

// A tapped picture elsewhere is still held to what its message states of it: an answer that
// runs on is stopped, nothing of it is kept or shown, and the next load asks again only once.
TEST_F(BrowserAsset, AFetchElsewhereStopsAtTheSizeItsMessageStates) {
    HttpTestServer elsewhere;
    elsewhere.on(QStringLiteral("/endless.jpg"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, "p", -1, false, 1LL << 40, 0, true};
    });
    elsewhere.on(QStringLiteral("/big.jpg_960x960.jpg"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, QByteArray(WQMediaPreviewFetcher::kMaxThumbnailBytes + 1, 'p')};
    });
    const struct {
        const char* name;
        QString path;
        QSize stated;
        QString asked;
    } rows[] = {
        {"the full size, states its size", "/endless.jpg", {800, 600}, "/endless.jpg"},
        {"a reduced copy past a preview's bound", "/big.jpg", {}, "/big.jpg_960x960.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RVMessageItem item = message(3, elsewhere.url(row.path).toString(), row.stated);
        item.filesize = 200'000;
        auto asset = WQAsset::assetWithMessage(item);
        asset->setTapped(true);
        const int closedBefore = elsewhere.closedConnections();
        load(asset.get());
        EXPECT_FALSE(asset->hasUnderlyingAsset());
        EXPECT_EQ(elsewhere.requestsFor(row.asked).size(), 1u);
        EXPECT_TRUE(waitFor([&] { return elsewhere.closedConnections() > closedBefore; })) << "not stopped";
        EXPECT_FALSE(QFileInfo::exists(WQMediaPreviewFetcher::cachePath(elsewhere.url(row.asked))));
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
