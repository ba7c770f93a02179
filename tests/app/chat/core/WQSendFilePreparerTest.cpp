/*
 * Drives the preparation of picked pictures and videos for sending, first through direct calls to
 * pictureFiles and then through the whole send path. The library fixtures build a temporary photo
 * folder with a manifest, point the shared PhotoLibrary at it and make messages that name an asset
 * instead of a file. Handing such a message to the fixture's manager should leave a prepared file
 * in the user's folders, which the scripted transport records as an upload. The tests then compare
 * that file with the stored row and the message object. PhotoLibrary, the device source kind and
 * the environment are process-wide, so each fixture puts back what it changed before its base
 * class tears down.
 */
#include "WQSendFilePreparer.h"
#include "RVImageHelper.h"
#include "SendTestFixture.h"

#include "../../../platform/devices/TestMedia.h"

#include "DeviceSources.h"
#include "ImageDataType.h"
#include "PhotoLibrary.h"
#include "RVFileManagerHelper.h"
#include "StalledMount.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// A noisy JPEG padded with zero bytes after its end to exactly the given length.
QByteArray jpegOfLength(qsizetype length) {
    // The fixed seed yields the same noise on each run. Noise compresses badly, so even this small
    // picture gives a JPEG large enough to test size limits.
    QImage image(320, 320, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, random.generate());
        }
    }
    // Tries the qualities 95, 85 and so on down to 15 and takes the first result that fits, so the
    // least padding is needed.
    for (int quality = 95; quality > 5; quality -= 10) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        if (bytes.size() <= length) {
            // Decoders stop at the JPEG's end marker, so the padding changes the length but not
            // the picture. This is how two samples can differ by a single byte.
            return bytes + QByteArray(length - bytes.size(), '\0');
        }
    }
    // No quality fitted. The empty result makes a caller's check of the length fail.
    return {};
}

constexpr qsizetype kKiB = 1024;

} // namespace

TEST(WQSendFilePreparerRules, PictureRulesAroundTheThumbnailThreshold) {
    // 150 * 1024 = 153'600 bytes is the last length treated as small; one byte more gets a
    // thumbnail.
    const QByteArray atThreshold = jpegOfLength(153'600);
    const QByteArray justAbove = jpegOfLength(153'601);
    ASSERT_EQ(atThreshold.size(), 153'600);
    ASSERT_EQ(justAbove.size(), 153'601);

    // A picture at the threshold gets no thumbnail, and its body must still be a JPEG of at most
    // 120 * 1024 = 122'880 bytes.
    const auto small = WQSendFilePreparer::pictureFiles(atThreshold, false);
    EXPECT_TRUE(small.thumbnail.isEmpty());
    EXPECT_LE(small.body.size(), 120 * kKiB); // 150 * 0.8
    EXPECT_EQ(ImageDataType::contentType(small.body), "JPEG");

    const auto large = WQSendFilePreparer::pictureFiles(justAbove, false);
    EXPECT_FALSE(large.thumbnail.isEmpty());
    EXPECT_LE(large.thumbnail.size(), 150 * kKiB);
    EXPECT_LE(large.body.size(), 150 * kKiB);

    // Asking for the original returns the input byte for byte, padding included, although it is
    // over the limit for a compressed body.
    EXPECT_EQ(WQSendFilePreparer::pictureFiles(justAbove, true).body, justAbove);
    // Nothing decodable: no body to send, which fails the message rather than sending it
    // without a file. A picture under 2 KiB is still sent, as the photo picker stores it.
    EXPECT_TRUE(WQSendFilePreparer::pictureFiles("not a picture", false).body.isEmpty());
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::black);
    QByteArray tiny;
    QBuffer buffer(&tiny);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "JPEG");
    // Guards the sample itself: a black dot that came out at 2 KiB or more would not test the case
    // of a very small file.
    ASSERT_LT(tiny.size(), 2048);
    const QByteArray tinyBody = WQSendFilePreparer::pictureFiles(tiny, false).body;
    EXPECT_FALSE(tinyBody.isEmpty());
    // The limit is held in KiB, hence the factor before it is compared with a length in bytes.
    EXPECT_LE(tinyBody.size(), RVImageHelper::kMinimumPictureLimit * kKiB);
    EXPECT_EQ(ImageDataType::contentType(tinyBody), "JPEG");
    EXPECT_EQ(WQSendFilePreparer::pictureFiles(tiny, true).body, tiny);
}

// A picture already within the small size is sent at its own size: squeezing a sharp 640 x 480
// drawing to 80 % of its bytes would shrink it to a thumbnail. It keeps its bytes, HEIC
// re-encoded as JPEG.
TEST(WQSendFilePreparerRules, ASmallPictureIsSentAtItsOwnSize) {
    // Neighbouring pixels alternate between dark and light, the sharp detail that a lossy
    // re-encoding can only shrink by giving up resolution.
    QImage checker(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y) {
        for (int x = 0; x < checker.width(); ++x) {
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(20, 20, 20) : qRgb(240, 240, 240));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && checker.save(&buffer, "PNG"));
    // The expected type differs by row: the PNG stays a PNG, while the HEIC must come out as JPEG
    // at the same 800 x 600.
    const struct {
        const char* what;
        QByteArray data;
        QSize size;
        const char* type;
    } rows[] = {
        {"a sharp PNG", png, {640, 480}, "PNG"},
        {"a HEIC", test_media::heicOf({800, 600}), {800, 600}, "JPEG"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.data.isEmpty()) {
            continue; // no HEVC encoder here to make the sample
        }
        // Both samples must lie within the small size, otherwise the compressing branch would be
        // tested instead.
        ASSERT_LE(row.data.size(), 153'600);
        const auto files = WQSendFilePreparer::pictureFiles(row.data, false);
        EXPECT_EQ(ImageDataType::uprightSize(files.body), row.size);
        EXPECT_EQ(ImageDataType::contentType(files.body), row.type);
    }
}

TEST(WQSendFilePreparerRules, HeicBodiesBecomeJpegEvenWhenKeptOriginal) {
    const QByteArray heic = test_media::heicOf({480, 360}, true);
    if (heic.isEmpty()) {
        GTEST_SKIP() << "libheif has no HEVC encoder here to make a sample";
    }
    // HEIC is converted in both modes, so the "original" flag keeps the bytes only of formats that
    // are sent as they are.
    for (const bool original : {true, false}) {
        const auto files = WQSendFilePreparer::pictureFiles(heic, original);
        EXPECT_EQ(ImageDataType::contentType(files.body), "JPEG") << original;
        // The type is read from the bytes, so the body is decoded as well to show that a whole
        // picture follows.
        EXPECT_FALSE(ImageDataType::decode(files.body).isNull());
    }
}

// Messages picked from a photo library folder of the test's own.
class LibrarySendTest : public SendTest {
protected:
    void SetUp() override {
        SendTest::SetUp();
        QDir().mkpath(m_library.path());
    }
    void TearDown() override {
        // The library object is shared by the process. Without this reset a later test would look
        // for its assets in this test's deleted folder.
        PhotoLibrary::shared().setRoot({});
        SendTest::TearDown();
    }

    // Writes the asset's file, then rewrites the whole manifest from m_assets, so assets added
    // earlier stay listed. The root is set last, when both files are closed and complete.
    void addAsset(const QString& id, const QString& file, const QByteArray& bytes,
                  const QString& mediaType = "image") {
        QFile out(m_library.filePath(file));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        m_assets.append(QJsonObject{{"id", id}, {"file", file}, {"mediaType", mediaType}});
        QFile manifest(m_library.filePath("library.json"));
        manifest.open(QIODevice::WriteOnly);
        manifest.write(QJsonDocument(QJsonObject{{"assets", m_assets}}).toJson());
        manifest.close();
        PhotoLibrary::shared().setRoot(m_library.path());
    }
    // A made-up video (1280 x 720, 25 frames a second) as a library asset.
    void addVideoAsset(const QString& id, const QString& file, int frames, bool withSound) {
        const QString source = m_library.filePath(file);
        // A failed ASSERT returns from this helper only. The calling test runs on without the
        // asset and fails at its own wait for an upload.
        ASSERT_TRUE(test_media::writeVideo(source, {1280, 720}, frames, withSound));
        QFile sourceFile(source);
        sourceFile.open(QIODevice::ReadOnly);
        // The video is read back whole before addAsset writes the same bytes to the same path,
        // which gives it a manifest entry like a picture's.
        addAsset(id, file, sourceFile.readAll(), "video");
    }
    // The message has an asset id but no file path, a file size of 0 and a stated 640 x 480. The
    // send has to fill in or replace these from the file it prepares.
    std::shared_ptr<RVMessageItem> picked(quint64 type, const QString& id, const QString& name,
                                          bool original = false) {
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(type, m_contact, {}, name, {}, 0, 640,
                                                                    480, id, original, {});
    }

    QTemporaryDir m_library;
    QJsonArray m_assets;
};

TEST_F(LibrarySendTest, APickedPictureIsCompressedIntoTheUsersFoldersThenUploaded) {
    // 200'000 bytes is above the 153'600 threshold, so this picture must be compressed and must
    // also get a thumbnail.
    addAsset("p1", "IMG_0001.JPG", jpegOfLength(200'000));
    const auto picture = picked(3, "p1", "IMG_0001.JPG");
    m_manager->sendMessage(picture, 1);
    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->uploads.empty(); }));

    const QString expected = RVFileManagerHelper::imageDirectoryPathOfCurrentUser() + "/IMG_0001.JPG";
    EXPECT_EQ(QFileInfo(m_transport->uploads.back().path).absoluteFilePath(),
              QFileInfo(expected).absoluteFilePath());
    EXPECT_TRUE(
        QFileInfo::exists(RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser() + "/IMG_0001.JPG"));
    // Reads the row back from the store, to tell what was saved from what only the message object
    // holds.
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(picture->guid);
    EXPECT_EQ(stored->filesize, QFileInfo(expected).size());
    EXPECT_LE(stored->filesize, 150 * kKiB);
    EXPECT_EQ(QFileInfo(stored->filepath()).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());

    // The message states the size of the file it sends, not the one it was picked with.
    QFile sent(expected);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QSize sentSize = ImageDataType::uprightSize(sent.readAll());
    // The sample is 320 x 320 but the message was made with 640 x 480, so equality here means that
    // the send replaced the picked size, in the row and in the object.
    EXPECT_EQ(QSize(stored->width, stored->height), sentSize);
    EXPECT_EQ(QSize(picture->width, picture->height), sentSize);

    m_transport->finishUpload(100, {"http://files.test/p1.jpg"});
    m_transport->succeed(11);
    EXPECT_EQ(storedStatus(picture), 0u);
}

TEST_F(LibrarySendTest, APictureIsUploadedUnderTheExtensionOfItsBytes) {
    struct Case {
        const char* name;
        bool original;
        const char* uploaded;
    };
    const Case cases[] = {
        {"shot.PNG", true, "shot.jpg"},    // a JPEG named as a PNG
        {"shot2.png", false, "shot2.jpg"}, // a compressed copy is JPEG whatever it was
        {"IMG_2.JPEG", true, "IMG_2.JPEG"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own asset id, because the manifest keeps the assets of the cases
        // before it.
        const QString id = QStringLiteral("x%1").arg(n++);
        addAsset(id, c.name, jpegOfLength(60'000));
        const auto picture = picked(3, id, c.name, c.original);
        // The transport's list of uploads grows over all cases, so the wait is for one more than
        // before, not for a first one.
        const size_t before = m_transport->uploads.size();
        m_manager->sendMessage(picture, 1);
        ASSERT_TRUE(testing_support::waitFor([&] { return m_transport->uploads.size() > before; }));
        EXPECT_EQ(QFileInfo(m_transport->uploads.back().path).fileName(), c.uploaded);
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(picture->guid)->filename, c.uploaded);
        m_transport->finishUpload(100, {"http://files.test/x.jpg"});
        // The request has to be answered before the next case, or that case's message would queue
        // behind this one.
        ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->pendingRequests.empty(); }));
        m_transport->succeed(11 + n);
    }
}

TEST_F(LibrarySendTest, MissingOrUndecodableAssetsFailAndTheNextMessageGoes) {
    // This asset is listed and its file exists, but it does not decode; "no-such-asset" is missing
    // from the manifest. The two messages so fail at different steps.
    addAsset("broken", "broken.jpg", "definitely not a jpeg");
    const auto gone = picked(3, "no-such-asset", "a.jpg");
    const auto broken = picked(3, "broken", "broken.jpg");
    const auto after = text("after them");
    m_manager->sendMessage(gone, 1);
    m_manager->sendMessage(broken, 1);
    m_manager->sendMessage(after, 1);
    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->pendingRequests.empty(); }));
    EXPECT_TRUE(m_transport->uploads.empty());
    EXPECT_EQ(storedStatus(gone), 1u);
    EXPECT_EQ(storedStatus(broken), 1u);
    // A picture that cannot be decoded must not leave a file under its name in the user's folder.
    EXPECT_FALSE(QFileInfo::exists(RVFileManagerHelper::imageDirectoryPathOfCurrentUser() + "/broken.jpg"));
    EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), after->guid);
    EXPECT_FALSE(WQSendFilePreparer::assetExists("no-such-asset"));
}

TEST_F(LibrarySendTest, APickedVideoIsExportedToMpeg4ThenUploaded) {
    // The source is a Matroska file while the message is named .mp4, so the upload has to be a new
    // file and not a copy of the asset.
    addVideoAsset("v1", "clip.mkv", 25, true);
    const auto video = picked(8, "v1", "VIDEO_0001.mp4");
    m_manager->sendMessage(video, 1);
    // The upload comes only after the whole export, which needs a longer wait than a picture does.
    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->uploads.empty(); }, 60000));

    const QString exported = m_transport->uploads.back().path;
    EXPECT_EQ(QFileInfo(exported).absoluteFilePath(),
              QFileInfo(RVFileManagerHelper::videoDirectoryPathOfCurrentUser() + "/VIDEO_0001.mp4")
                  .absoluteFilePath());
    // 1280 x 720 is scaled by 0.75 on both sides to 960 x 540, which keeps the shape of the
    // picture.
    EXPECT_EQ(test_media::probe(exported).size, QSize(960, 540));
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(video->guid);
    EXPECT_EQ(stored->filesize, QFileInfo(exported).size());
    // Its real length (25 frames at 25 a second), which the picker did not state.
    EXPECT_NEAR(stored->duration, 1.0, 0.1);
    EXPECT_NEAR(video->duration, 1.0, 0.1);
}

TEST_F(LibrarySendTest, CancellingAVideoWhileItIsExportedStopsItBeforeAnyUpload) {
    // 200 frames at 25 a second make eight seconds of video, a longer export for the cancel to
    // land in.
    addVideoAsset("v2", "long.mkv", 200, false);
    const auto video = picked(8, "v2", "VIDEO_0002.mp4");
    const auto after = text("after the video");
    m_manager->sendMessage(video, 1);
    m_manager->sendMessage(after, 1);
    // Lets queued work run before the delete, so that the export has its chance to start.
    testing_support::processEvents();
    m_manager->deleteSendMessageWithGuid(video->guid);

    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->pendingRequests.empty(); }));
    EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), after->guid);
    EXPECT_TRUE(m_delegate.events.contains("fail " + video->guid));
    // Gives a late result of the stopped export time to arrive; it must not start an upload.
    testing_support::processEvents(20);
    EXPECT_TRUE(m_transport->uploads.empty());
}

TEST_F(LibrarySendTest, AVideoWithoutAFileNameIsExportedUnderAMadeUpName) {
    addVideoAsset("v3", "short.mkv", 5, false);
    // With an empty name, joining folder and name would give the path of the folder itself, so the
    // export has to make up a name first.
    const auto video = picked(8, "v3", "");
    m_manager->sendMessage(video, 1);
    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->uploads.empty(); }, 60000));
    const QFileInfo exported(m_transport->uploads.back().path);
    EXPECT_EQ(exported.absolutePath(),
              QDir(RVFileManagerHelper::videoDirectoryPathOfCurrentUser()).absolutePath());
    EXPECT_TRUE(exported.fileName().endsWith(".mp4"));
    // The message takes over the made-up name, otherwise it could not be matched with its file
    // later.
    EXPECT_EQ(video->filename, exported.fileName());
    EXPECT_TRUE(
        QFileInfo::exists(RVFileManagerHelper::videoDirectoryPathOfCurrentUser())); // the folder survives
}

// Pictures picked from the desktop's photo folders of a home of the test's own.
class DesktopLibrarySendTest : public LibrarySendTest {
protected:
    // The old environment is saved before it is changed. The home, its user-dirs file and the
    // picture folder are all in place before the real device source is chosen and the library's
    // root is cleared, so the library can find the folder from its first look.
    void SetUp() override {
        LibrarySendTest::SetUp();
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(m_desktop.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_desktop.path() + "/.config"));
        testing_support::writeFile(m_desktop.path() + "/.config/user-dirs.dirs",
                                   "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
        pictures = m_desktop.path() + "/Pictures";
        QDir().mkpath(pictures);
        DeviceSources::setKind(DeviceSourceKind::Real);
        PhotoLibrary::shared().setRoot({});
    }
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        qputenv("HOME", m_savedHome);
        // qgetenv gives a null array for a variable that was not set. Such a variable is removed
        // again rather than left behind as an empty one.
        m_savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", m_savedConfig);
        LibrarySendTest::TearDown();
    }

    QString pictures;

private:
    QTemporaryDir m_desktop;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};

TEST_F(DesktopLibrarySendTest, APictureOnAMountThatStopsAnsweringFailsItsSendAndLeavesTheWindowAnswering) {
    const QString share = pictures + "/网盘";
    QDir().mkpath(share);
    // The mount answers normally at first, so the library can list the picture on it.
    StalledMount mount(share, StalledMount::Stall::None);
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    const QString slow = share + "/slow.jpg";
    // The library's reading of the folders finds it (the lookup starts the reading).
    ASSERT_TRUE(testing_support::waitFor(
        [&] { return PhotoLibrary::shared().mayHaveAsset(slow) && !PhotoLibrary::shared().isScanning(); }));
    const auto picture = picked(3, slow, "slow.jpg");
    const auto after = text("after the picture");

    // Picked while the mount answered; it stops before the send.
    mount.stallFromNow(StalledMount::Stall::Status);
    // Lets go of the mount after 20 seconds, so a send that blocks on it ends in a failed check
    // and not in a hanging test.
    MountWatchdog watchdog(mount, std::chrono::seconds(20));
    EXPECT_TRUE(WQSendFilePreparer::assetExists(slow)) << "a resend asks the library, not the file";
    {
        // No worker is free: the window's thread goes on, and neither asks the file nor fails it.
        testing_support::HeldWorkers workers;
        m_manager->sendMessage(picture, 1);
        m_manager->sendMessage(after, 1);
        testing_support::processEvents();
        EXPECT_EQ(mount.stalls(), 0) << "the file was asked on the window's thread";
        EXPECT_FALSE(m_delegate.events.contains("fail " + picture->guid)) << "failed on the window's thread";
    }
    // The workers are free again, so the file is asked now and the send fails while the mount
    // still holds back its answer.
    ASSERT_TRUE(
        testing_support::waitFor([&] { return m_delegate.events.contains("fail " + picture->guid); }));
    EXPECT_EQ(storedStatus(picture), 1u);
    EXPECT_TRUE(m_transport->uploads.empty());
    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->pendingRequests.empty(); }));
    EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), after->guid);
    EXPECT_GE(mount.stalls(), 1) << "the file was asked, off the window's thread";
    // A true result would mean that the watchdog had to release the mount before the send could
    // finish.
    EXPECT_FALSE(watchdog.disarm()) << "the send waited on the mount until it was let go";
}
