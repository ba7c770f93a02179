/*
 * Exercises image loading against a local HTTP server and a temporary home directory, from the
 * request through the memory and disk caches to the views that show the result. The fixture resets
 * the shared loader around each test, so cached pictures and changed limits don't carry over. Its
 * load helpers turn the callback interface into a plain return value by running events until the
 * answer arrives. Where the order of events matters, the server holds a reply until the test
 * releases it, and its request counts show whether the network was used.
 */
#include "ImageLoader.h"
#include "AnimatedImage.h"
#include "AnimatedImageView.h"
#include "Clock.h"
#include "Dispatch.h"
#include "LocalImageServer.h"
#include "TestSupport.h"
#include "UIImageView.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using testing_support::waitFor;

namespace {

// What one callback delivered. A type of None is the default and also what a download reports, so
// done is what tells that an answer came at all.
struct Result {
    bool done = false;
    QImage image;
    QString error;
    ImageCacheType type = ImageCacheType::None;
    bool onMainThread = false;
};

class ImageLoaderTest : public ::testing::Test {
protected:
    testing_support::TempHome home;
    LocalImageServer server;

    void SetUp() override {
        // The loader is shared by the whole process. It is reset once the temporary home exists,
        // and again in TearDown so that nothing reaches the next test.
        ImageLoader::resetShared();
        server.serve("/red.png", LocalImageServer::png(Qt::red));
        server.serve("/blue.png", LocalImageServer::png(Qt::blue));
        server.serve("/text", "this is no picture");
    }
    void TearDown() override { ImageLoader::resetShared(); }

    // Starts a request and waits for its callback. If none comes in time, a failure is recorded
    // and the default Result is returned, with a null image and an empty error.
    Result load(const QUrl& url, ImageKind kind = ImageKind::Picture,
                int waitMs = testing_support::kPatienceMs) {
        Result result;
        bool returned = false;
        ImageLoader::shared().loadImage(
            url, {},
            [&](const QImage& image, const QByteArray&, const QString& error, ImageCacheType type) {
                result = {true, image, error, type, QThread::currentThread() == qApp->thread()};
                // The flag is set right after loadImage() returns, so a callback run inside that
                // call would still find it false. This covers errors and cache hits too, since
                // they also come through here.
                EXPECT_TRUE(returned) << "never inside the call that asked";
            },
            nullptr, kind);
        returned = true;
        EXPECT_TRUE(waitFor([&] { return result.done; }, waitMs));
        return result;
    }
    // The same wait for the loader's separate call for local files. That call takes a path, not a
    // URL.
    Result loadFile(const QString& path) {
        Result result;
        ImageLoader::shared().loadFileImage(
            path, [&](const QImage& image, const QByteArray&, const QString& error, ImageCacheType type) {
                result = {true, image, error, type, true};
            });
        EXPECT_TRUE(waitFor([&] { return result.done; }));
        return result;
    }
    QString writePicture(const QString& name, QColor color, QSize size = {8, 8}) {
        const QString path = home.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope on return, so the whole picture is on disk
        // before the caller uses the path.
        file.write(LocalImageServer::png(color, size));
        return path;
    }
};

TEST_F(ImageLoaderTest, ASecondRequestIsServedFromCacheWithoutTheNetwork) {
    const QUrl url = server.url("/red.png");
    EXPECT_FALSE(ImageLoader::shared().diskImageExistsForURL(url));
    const Result first = load(url);
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.image.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_TRUE(first.onMainThread);
    // None means that neither cache had the picture and it came from the server.
    EXPECT_EQ(first.type, ImageCacheType::None);
    EXPECT_TRUE(ImageLoader::shared().diskImageExistsForURL(url));
    EXPECT_TRUE(ImageLoader::shared().cachePathForURL(url).startsWith(home.path() + "/Library/Caches/"));

    const Result second = load(url);
    EXPECT_EQ(second.type, ImageCacheType::Memory);
    EXPECT_EQ(second.image.pixelColor(2, 2), QColor(Qt::red));

    // Dropping the memory copy leaves the file as the nearest source, so the third load has to
    // report Disk. The single request counted below shows that neither repeat went to the server.
    ImageLoader::shared().clearMemory();
    const Result third = load(url);
    EXPECT_EQ(third.type, ImageCacheType::Disk);
    EXPECT_EQ(server.requests("/red.png"), 1);
}

TEST_F(ImageLoaderTest, RequestsForOneUrlShareOneDownload) {
    // The final argument makes the server hold the reply, so all three requests are made while the
    // download is still open.
    server.serve("/slow.png", LocalImageServer::png(Qt::green), 200, true);
    const QUrl url = server.url("/slow.png");
    int answers = 0;
    for (int i = 0; i < 3; ++i) {
        ImageLoader::shared().loadImage(url, {},
                                        [&](const QImage& image, const QByteArray&, const QString&,
                                            ImageCacheType) { answers += image.isNull() ? 0 : 1; });
    }
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    server.release();
    ASSERT_TRUE(waitFor([&] { return answers == 3; }));
    EXPECT_EQ(server.requests("/slow.png"), 1);
}

TEST_F(ImageLoaderTest, FailuresAreReportedAndNothingIsCached) {
    struct Case {
        const char* path;
    };
    // One address has no reply registered; the other delivers a body that isn't an image. Both
    // must give an error and leave no file, so a later request can't be answered from a bad body.
    for (const Case& c : {Case{"/missing.png"}, Case{"/text"}}) {
        const QUrl url = server.url(c.path);
        const Result result = load(url);
        EXPECT_TRUE(result.image.isNull()) << c.path;
        EXPECT_FALSE(result.error.isEmpty()) << c.path;
        EXPECT_FALSE(ImageLoader::shared().diskImageExistsForURL(url)) << c.path;
    }
    // An empty URL is answered as well, with an error through the callback, so a caller that waits
    // isn't left hanging.
    const Result empty = load(QUrl());
    EXPECT_FALSE(empty.error.isEmpty());
}

TEST_F(ImageLoaderTest, OnlyHttpPicturesAreLoadedForAddressesFromOutside) {
    const QString local = writePicture("local.png", Qt::red);
    // Covers other schemes, a bare path without a scheme, and an http address without a host. Each
    // must end in an error, not in silence.
    const char* const refused[] = {
        "file:///dev/zero",
        "file:///etc/passwd",
        "ftp://127.0.0.1/x.png",
        "javascript:alert(1)",
        "data:image/png;base64,iVBORw0KGgo=",
        "/tmp/x.png",
        "http:///nohost.png",
        "qrc:/x.png",
    };
    for (const char* address : refused) {
        const Result result = load(QUrl(QString::fromUtf8(address)));
        EXPECT_TRUE(result.image.isNull()) << address;
        EXPECT_FALSE(result.error.isEmpty()) << address;
    }
    // A readable picture of this machine is refused as well: outside data never names local files.
    const Result file = load(QUrl::fromLocalFile(local));
    EXPECT_TRUE(file.image.isNull());
    EXPECT_FALSE(file.error.isEmpty());

    // The app's own file comes through its own call; once cached, an outside URL for the same
    // file is still not answered from the memory cache.
    const Result own = loadFile(local);
    ASSERT_TRUE(own.error.isEmpty()) << own.error.toStdString();
    EXPECT_EQ(own.image.pixelColor(1, 1), QColor(Qt::red));
    // The file was just loaded through its path, yet looking it up by its file URL must find
    // nothing.
    EXPECT_TRUE(ImageLoader::shared().imageFromMemoryCache(QUrl::fromLocalFile(local)).isNull());
    UIImageView view;
    QImage placeholder(8, 8, QImage::Format_ARGB32);
    placeholder.fill(Qt::gray);
    bool done = false;
    view.setImageWithURL(QUrl::fromLocalFile(local), placeholder, {},
                         [&](const QImage&, const QString&, const QUrl&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // Grey is the placeholder and red is the file's picture, so grey shows that the view didn't
    // display the local file.
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::gray));

    // Even the app's own call reads regular files only.
    const Result device = loadFile("/dev/zero");
    EXPECT_TRUE(device.image.isNull());
    EXPECT_FALSE(device.error.isEmpty());
}

TEST_F(ImageLoaderTest, BodiesPastTheirKindsBoundsOrStalledAreGivenUp) {
    QByteArray large = LocalImageServer::png(Qt::cyan);
    // The padding alone is one byte over the icon limit, so the body is too large whatever the
    // PNG's own size. Bytes after the end of the PNG don't stop it from decoding, which the load
    // as a Picture depends on.
    large.append(QByteArray(int(ImageLoader::byteLimit(ImageKind::Icon)) + 1, 'x'));
    server.serve("/large.png", large);
    server.serveFlow("/endless.png", LocalImageServer::Flow::Endless);
    server.serveFlow("/stalls.png", LocalImageServer::Flow::Stalls);

    const Result icon = load(server.url("/large.png"), ImageKind::Icon);
    EXPECT_TRUE(icon.image.isNull());
    EXPECT_FALSE(icon.error.isEmpty());
    EXPECT_FALSE(ImageLoader::shared().diskImageExistsForURL(server.url("/large.png")));
    // The limit belongs to the kind of the request, not to the URL: the refusal as an icon must
    // not block this load.
    const Result picture = load(server.url("/large.png"), ImageKind::Picture);
    EXPECT_EQ(picture.image.pixelColor(1, 1), QColor(Qt::cyan)) << "the same reply fits a picture";

    // Short only now: a busy machine may pause a body that does arrive for longer than this.
    ImageLoader::shared().setStallTimeout(0.3);
    const Result endless = load(server.url("/endless.png"), ImageKind::Picture);
    EXPECT_TRUE(endless.image.isNull());
    EXPECT_FALSE(endless.error.isEmpty());
    // Gives the server time to go on sending if the connection were still being read, before the
    // count is taken.
    testing_support::processEvents(20);
    const qint64 sent = server.endlessBytesSent();
    // The server counts what it has sent, which can run ahead of what the loader has read, so the
    // bound is a loose multiple of the limit.
    EXPECT_LT(sent, 4 * ImageLoader::byteLimit(ImageKind::Picture)) << "the body is no longer read";

    // This body neither ends nor reaches the size limit, so the stall timeout of 0.3 seconds has
    // to finish it.
    const Result stalled = load(server.url("/stalls.png"), ImageKind::Picture);
    EXPECT_TRUE(stalled.image.isNull());
    EXPECT_FALSE(stalled.error.isEmpty());
}

TEST_F(ImageLoaderTest, PicturesTooManyPixelsForTheirKindAreNotDecoded) {
    // Small as a file, 36 MB as pixels.
    server.serve("/wide.png", LocalImageServer::png(Qt::darkGreen, {3000, 3000}));
    const Result icon = load(server.url("/wide.png"), ImageKind::Icon);
    EXPECT_TRUE(icon.image.isNull());
    EXPECT_FALSE(icon.error.isEmpty());
    // Clears whatever the refused load may have kept, so the second load starts afresh.
    ImageLoader::shared().removeImageForURL(server.url("/wide.png"));
    const Result picture = load(server.url("/wide.png"), ImageKind::Picture);
    EXPECT_EQ(picture.image.size(), QSize(3000, 3000));
}

TEST_F(ImageLoaderTest, AReusedViewShowsOnlyItsLatestPicture) {
    // Held back so that the first picture can arrive after the second, the order in which a reused
    // row could end up with the wrong image.
    server.serve("/late.png", LocalImageServer::png(Qt::yellow), 200, true);
    UIImageView view;
    view.resize(40, 40);
    QImage placeholder(8, 8, QImage::Format_ARGB32);
    placeholder.fill(Qt::gray);
    QStringList completions;
    view.setImageWithURL(server.url("/late.png"), placeholder, {},
                         [&](const QImage&, const QString&, const QUrl& url) { completions << url.path(); });
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::gray)) << "the placeholder shows at once";
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    // The row is reused for another message before the first picture arrives.
    qint64 lastProgress = 0;
    view.setImageWithURL(
        server.url("/blue.png"), placeholder, [&](qint64 received, qint64) { lastProgress = received; },
        [&](const QImage&, const QString&, const QUrl& url) { completions << url.path(); });
    ASSERT_TRUE(waitFor([&] { return completions.contains("/blue.png"); }));
    EXPECT_GT(lastProgress, 0);
    server.release();
    // Lets the released reply travel and be handled; without this the checks below would run
    // before the late picture had a chance to do harm.
    testing_support::processEvents(10);
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::blue));
    // The replaced request doesn't call its completion at all, not even with an error.
    EXPECT_EQ(completions, QStringList({"/blue.png"}));

    // A cached picture shows without waiting.
    UIImageView other;
    other.setImageWithURL(server.url("/blue.png"), placeholder);
    // Checked with no event processing in between: a picture in memory is set inside the call,
    // whereas loadImage() answers later.
    EXPECT_EQ(other.image().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(ImageLoaderTest, AskingAgainForAPictureOnItsWayKeepsItsDownload) {
    server.serve("/once.png", LocalImageServer::png(Qt::magenta), 200, true);
    UIImageView view;
    view.setImageWithURL(server.url("/once.png"));
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    view.setImageWithURL(server.url("/once.png")); // the row is configured again
    // Gives a second request, had one been made, time to reach the server and be counted.
    testing_support::processEvents(5);
    server.release();
    ASSERT_TRUE(waitFor([&] { return !view.image().isNull(); }));
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_EQ(server.requests("/once.png"), 1);
}

TEST_F(ImageLoaderTest, AFailedLoadKeepsThePlaceholder) {
    UIImageView view;
    QImage placeholder(8, 8, QImage::Format_ARGB32);
    placeholder.fill(Qt::gray);
    QString error;
    bool done = false;
    // A failed load still calls the completion, which is how the view's owner learns of the error.
    view.setImageWithURL(server.url("/missing.png"), placeholder, {},
                         [&](const QImage&, const QString& e, const QUrl&) {
                             error = e;
                             done = true;
                         });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::gray));
}

TEST_F(ImageLoaderTest, ViewsOfOneGifShareOneDecoderAndPlayOnTheClock) {
    const QByteArray gif = makeGif({Qt::red, Qt::green, Qt::blue}, 10);
    auto first = AnimatedImage::animatedImageWithGIFData(gif);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frameCount(), 3);
    EXPECT_EQ(first->decodedFrameCount(), 1) << "frames are decoded when first needed";
    // Equal bytes give the same object, so the views share its decoded frames.
    EXPECT_EQ(AnimatedImage::animatedImageWithGIFData(gif), first);
    EXPECT_EQ(AnimatedImage::animatedImageWithGIFData("not a gif"), nullptr);

    // Created before the views, so their playback follows the virtual clock from the start.
    VirtualTimeScope time;
    AnimatedImageView a;
    AnimatedImageView b;
    a.setAnimatedImage(first);
    b.setAnimatedImage(AnimatedImage::animatedImageWithGIFData(gif));
    EXPECT_EQ(a.animatedImage(), b.animatedImage());
    EXPECT_EQ(a.image().pixelColor(1, 1), QColor(Qt::red));
    // GIF delays are in hundredths of a second, so 10 is 0.1 s per frame. At 0.1 s frame 1 shows;
    // at 0.3 s the three frames have wrapped round to 0.
    Clock::advance(0.1);
    EXPECT_EQ(a.currentFrameIndex(), 1);
    EXPECT_EQ(a.image().pixelColor(1, 1), QColor(Qt::green));
    Clock::advance(0.2);
    EXPECT_EQ(a.currentFrameIndex(), 0) << "it loops";
    a.stopAnimating();
    Clock::advance(0.5);
    EXPECT_EQ(a.currentFrameIndex(), 0);
    // The other view plays on to 0.8 s, which is eight frames: 8 mod 3 = 2. Sharing the image
    // doesn't share its position or its stopping.
    EXPECT_EQ(b.currentFrameIndex(), 2);
}

TEST_F(ImageLoaderTest, AnAnimatedViewPlaysAGifFromTheNetworkAndFromCache) {
    server.serve("/anim.gif", makeGif({Qt::red, Qt::green}, 10));
    AnimatedImageView view;
    bool done = false;
    view.setAnimatedImageWithURL(server.url("/anim.gif"), {},
                                 [&](const QImage&, const QString&, const QUrl&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_NE(view.animatedImage(), nullptr);
    EXPECT_EQ(view.animatedImage()->frameCount(), 2);
    AnimatedImageView again;
    // Both callbacks set the same flag, so it has to be cleared or the second wait would end at
    // once.
    done = false;
    again.setAnimatedImageWithURL(server.url("/anim.gif"), {},
                                  [&](const QImage&, const QString&, const QUrl&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The second view gets the very object the first one holds, not another decoding of the same
    // data.
    EXPECT_EQ(again.animatedImage(), view.animatedImage());
    EXPECT_EQ(server.requests("/anim.gif"), 1);
}

} // namespace

// The disk cache stays within its bound: the files stored or read longest ago go first, and a
// picture read from the disk counts as used.
TEST_F(ImageLoaderTest, TheDiskCacheKeepsWithinItsBoundDroppingTheLeastRecentlyUsed) {
    ImageLoader& loader = ImageLoader::shared();
    const QByteArray picture = LocalImageServer::png(Qt::red, {64, 64});
    // Room for exactly three of these equal files, so storing a fourth forces one out.
    loader.setDiskByteLimit(3 * picture.size());
    const QList<QUrl> urls{server.url("/a.png"), server.url("/b.png"), server.url("/c.png")};
    // The files are dated 100, 90 and 80 seconds back, in storing order. Explicit times give a
    // clear order that files written moments apart might not have.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-100);
    for (int i = 0; i < urls.size(); ++i) {
        loader.storeImageData(picture, urls[i]);
        QFile file(loader.cachePathForURL(urls[i]));
        // setFileTime() needs an open file, and ReadWrite opens it without cutting its content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(start.addSecs(i * 10), QFileDevice::FileModificationTime));
    }
    // The oldest is read: now it is the newest.
    const Result read = load(urls[0]);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    // Storing data doesn't put the picture in memory, so this load really reads the file, and that
    // read is what renews its time.
    ASSERT_EQ(read.type, ImageCacheType::Disk);

    const QUrl fourth = server.url("/d.png");
    loader.storeImageData(picture, fourth);
    // With a just read, b at 90 seconds back is the oldest and must go. The test waits because the
    // removal may come after storeImageData() has returned.
    ASSERT_TRUE(waitFor([&] { return !loader.diskImageExistsForURL(urls[1]); }));
    EXPECT_TRUE(loader.diskImageExistsForURL(urls[0])) << "read last, kept";
    EXPECT_TRUE(loader.diskImageExistsForURL(urls[2]));
    EXPECT_TRUE(loader.diskImageExistsForURL(fourth));
}
