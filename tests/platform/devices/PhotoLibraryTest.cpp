/*
 * Exercises the photo library, its asynchronous image requests and the image type helpers on small
 * files made on the spot. The fixture writes pictures and a library.json into a temporary folder,
 * then points the shared library at it. The request tests pass a handler that records into a local
 * Answer, wait until its call count moves and then look at what came; the cloud cases also push
 * the clock forward by hand. The ImageDataType tests need no library and give bytes or images
 * straight to the functions.
 */
#include "PhotoLibrary.h"
#include "ImageDataType.h"
#include "PhotoImageManager.h"
#include "TestMedia.h"
#include "VideoExportSession.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Encodes in memory, so a test can make the expected bytes again from the same size and colour
// instead of keeping a sample file.
QByteArray pngBytes(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A library folder with a local picture, a cloud-only picture and a video.
class PhotoLibraryTest : public ::testing::Test {
protected:
    // The pictures are written before the manifest, because writeManifest ends by pointing the
    // shared library at the folder.
    void SetUp() override {
        writeFile("DCIM/IMG_0001.PNG", pngBytes({40, 30}, Qt::green));
        writeFile("DCIM/IMG_0002.PNG", pngBytes({400, 300}, Qt::blue));
        // "cloud" and "broken-cloud" share one picture and differ only in their download settings.
        // DCIM/IMG_9999.PNG and DCIM/clip.mkv are never written, and "../outside.png" climbs out
        // of the root, which gives the listing test its missing and refused entries.
        writeManifest({
            asset("local", "DCIM/IMG_0001.PNG"),
            asset("cloud", "DCIM/IMG_0002.PNG", {{"cloudOnly", true}, {"downloadBytesPerSecond", 1000}}),
            asset("broken-cloud", "DCIM/IMG_0002.PNG", {{"cloudOnly", true}, {"downloadFails", true}}),
            asset("escape", "../outside.png"),
            asset("deleted", "DCIM/IMG_9999.PNG"),
            asset("clip", "DCIM/clip.mkv", {{"mediaType", "video"}, {"duration", 2.0}}),
        });
    }
    // The library is shared and outlives the test, so its root is cleared here, before m_dir is
    // destroyed and takes the folder with it.
    void TearDown() override { PhotoLibrary::shared().setRoot({}); }

    static QJsonObject asset(const QString& id, const QString& file, const QJsonObject& extra = {}) {
        // The extras go in first: id, file and created then overwrite any value of theirs, while
        // mediaType is filled in only when absent, so the clip stays a "video".
        QJsonObject object = extra;
        object.insert("id", id);
        object.insert("file", file);
        if (!object.contains("mediaType")) {
            object.insert("mediaType", "image");
        }
        object.insert("created", "2024-05-01T10:00:00Z");
        return object;
    }
    void writeFile(const QString& relative, const QByteArray& bytes) {
        const QString path = m_dir.path() + "/" + relative;
        // QFile does not create missing folders, so DCIM has to exist before the open.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    void writeManifest(const QList<QJsonObject>& assets) {
        QJsonArray list;
        for (const auto& a : assets) {
            list.append(a);
        }
        const QJsonObject manifest{
            {"assets", list},
            {"albums",
             QJsonArray{QJsonObject{{"title", "Camera Roll"}, {"assets", QJsonArray{"local", "clip"}}}}}};
        writeFile("library.json", QJsonDocument(manifest).toJson());
        // The root is set after library.json is on disk, so the library finds the new manifest
        // there.
        PhotoLibrary::shared().setRoot(m_dir.path());
    }

    QTemporaryDir m_dir;
};

struct Answer {
    int calls = 0;
    QByteArray data;
    PhotoRequestInfo info;
};

// The handler keeps only the pointer, so the Answer must live until the request has answered. A
// second call would overwrite the data but still show in the count.
PhotoImageManager::DataHandler recordInto(Answer* answer) {
    return [answer](const QByteArray& data, const PhotoRequestInfo& info) {
        ++answer->calls;
        answer->data = data;
        answer->info = info;
    };
}

} // namespace

TEST_F(PhotoLibraryTest, ManifestListsItsAssetsAndAlbumsAndKeepsFilesInside) {
    const auto assets = PhotoLibrary::shared().assets();
    QStringList ids;
    for (const auto& a : assets) {
        ids << a.localIdentifier;
    }
    EXPECT_EQ(ids, (QStringList{"local", "cloud", "broken-cloud", "deleted", "clip"})); // "escape" is refused
    const auto local = PhotoLibrary::shared().fetchAsset("local");
    ASSERT_TRUE(local);
    // The manifest holds relative paths; the asset carries the absolute one under the root.
    EXPECT_EQ(local->filePath, QDir(m_dir.path()).absoluteFilePath("DCIM/IMG_0001.PNG"));
    EXPECT_EQ(local->creationDate, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(assets.last().isVideo());
    EXPECT_FALSE(PhotoLibrary::shared().fetchAsset("clip")); // listed, but its file is missing
    EXPECT_FALSE(PhotoLibrary::shared().fetchAsset("deleted"));
    EXPECT_FALSE(PhotoLibrary::shared().fetchAsset("nope"));
    ASSERT_EQ(PhotoLibrary::shared().albums().size(), 1);
    // An album keeps the identifiers as the manifest gives them: "clip" stays in the list although
    // fetchAsset refuses it.
    EXPECT_EQ(PhotoLibrary::shared().albums().first().assetIdentifiers, (QStringList{"local", "clip"}));

    // Written with writeFile rather than writeManifest, so the root is not set again and reload()
    // itself meets the bad text. A failed reload leaves no assets, not the earlier ones.
    writeFile("library.json", "{not json");
    EXPECT_FALSE(PhotoLibrary::shared().reload());
    EXPECT_TRUE(PhotoLibrary::shared().assets().isEmpty());
}

TEST_F(PhotoLibraryTest, LocalDataArrivesLaterOnTheMainThread) {
    Answer answer;
    const auto id = PhotoImageManager::shared().requestImageData(*PhotoLibrary::shared().fetchAsset("local"),
                                                                 {}, recordInto(&answer));
    EXPECT_GT(id, 0);
    EXPECT_EQ(answer.calls, 0); // never inside the call
    ASSERT_TRUE(waitFor([&] { return answer.calls == 1; }));
    // The expected picture is encoded afresh, which matches because SetUp wrote the file from the
    // same size and colour.
    EXPECT_EQ(answer.data, pngBytes({40, 30}, Qt::green));
    EXPECT_FALSE(answer.info.inCloud);
}

TEST_F(PhotoLibraryTest, CloudOnlyAssetsNeedNetworkAccessAndReportProgress) {
    VirtualTimeScope time;
    const PhotoAsset cloud = *PhotoLibrary::shared().fetchAsset("cloud");
    Answer withoutNetwork;
    // Default options do not allow network access, so the answer has no data and only says that
    // the picture is in the cloud.
    PhotoImageManager::shared().requestImageData(cloud, {}, recordInto(&withoutNetwork));
    ASSERT_TRUE(waitFor([&] { return withoutNetwork.calls == 1; }));
    EXPECT_TRUE(withoutNetwork.info.inCloud);
    EXPECT_TRUE(withoutNetwork.data.isEmpty());

    QList<double> progress;
    Answer fetched;
    PhotoImageManager::Options options;
    options.networkAccessAllowed = true;
    // The same options serve the failing request further down, so the checks on the progress list
    // come before that request is made.
    options.progressHandler = [&progress](double fraction) { progress << fraction; };
    PhotoImageManager::shared().requestImageData(cloud, options, recordInto(&fetched));
    // One round of events without moving the clock must not complete the download.
    processEvents();
    EXPECT_EQ(fetched.calls, 0);
    // The download starts once a worker has measured the file, and progress comes from a worker
    // thread, the answer after it: the clock goes on until the answer is in.
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(1.0);
        processEvents();
        return fetched.calls == 1;
    }));
    EXPECT_FALSE(fetched.data.isEmpty());
    // This has to be an ASSERT: it ends the test before last() could be called on an empty list.
    // The order check below allows equal neighbours but no step back.
    ASSERT_GE(progress.size(), 5);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);

    Answer failing;
    PhotoImageManager::shared().requestImageData(*PhotoLibrary::shared().fetchAsset("broken-cloud"), options,
                                                 recordInto(&failing));
    ASSERT_TRUE(waitFor([&] { return failing.calls == 1; }));
    // Network access is allowed here, so the error comes from the manifest's downloadFails and not
    // from a missing permission.
    EXPECT_FALSE(failing.info.error.isEmpty());
    EXPECT_TRUE(failing.data.isEmpty());
}

TEST_F(PhotoLibraryTest, ACancelledRequestAnswersOnceAsCancelled) {
    VirtualTimeScope time;
    Answer answer;
    PhotoImageManager::Options options;
    options.networkAccessAllowed = true;
    const auto id = PhotoImageManager::shared().requestImageData(*PhotoLibrary::shared().fetchAsset("cloud"),
                                                                 options, recordInto(&answer));
    processEvents();
    PhotoImageManager::shared().cancelImageRequest(id);
    // The clock jumps far ahead so that a download that survived the cancel would get time to
    // finish. The events processed after the first answer give a second one its chance to arrive
    // before the count is checked.
    Clock::advance(60);
    ASSERT_TRUE(waitFor([&] { return answer.calls == 1; }));
    processEvents();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.info.cancelled);
}

TEST(ImageDataTypeTest, SignaturesGiveTheirType) {
    // "JPEG" is the answer for a recognised signature, while "JPG" is the fallback for data that
    // matches nothing. The "mif1" brand and the sample one byte shorter than the twelve of the
    // HEIC ones both end in that fallback.
    const struct {
        QByteArray data;
        QString type;
    } cases[] = {
        {QByteArray::fromHex("ffd8ffe0"), "JPEG"},
        {QByteArray::fromHex("89504e470d0a1a0a"), "PNG"},
        {"GIF89a", "GIF"},
        {"II*\0", "TIFF"},
        {"MM\0*", "TIFF"},
        {QByteArray::fromHex("00000018") + "ftypheic", "HEIC"},
        {QByteArray::fromHex("00000018") + "ftyphevx", "HEIC"},
        {QByteArray::fromHex("00000018") + "ftypmif1", "JPG"},
        {QByteArray::fromHex("0000001866747970686569"), "JPG"}, // eleven bytes
        {"hello", "JPG"},
    };
    for (const auto& c : cases) {
        // The bytes are printed as hex on failure, since most samples are not readable text.
        EXPECT_EQ(ImageDataType::contentType(c.data), c.type) << c.data.toHex().toStdString();
    }
}

TEST(ImageDataTypeTest, HeicDecodesAndBecomesJpeg) {
    const QByteArray heic = test_media::heicOf({64, 48});
    if (heic.isEmpty()) {
        GTEST_SKIP() << "libheif has no HEVC encoder here to make a sample";
    }
    EXPECT_EQ(ImageDataType::contentType(heic), "HEIC");
    const QImage image = ImageDataType::decode(heic);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(64, 48));
    // The middle of a 64 by 48 picture. The limits on red and green are loose because the sample
    // went through a lossy codec.
    const QColor centre = image.pixelColor(32, 24);
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 80);
    const QByteArray jpeg = ImageDataType::jpegData(image, 0.83);
    EXPECT_EQ(ImageDataType::contentType(jpeg), "JPEG");
    EXPECT_TRUE(ImageDataType::decode("not a picture").isNull());
}

TEST(ImageDataTypeTest, TransparentPicturesBecomeJpegOnWhite) {
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // JPEG has no alpha channel, and Qt::transparent is black with zero alpha, so without a white
    // ground the picture would come back dark. The limit of 240 leaves room for compression.
    const QImage back = ImageDataType::decode(ImageDataType::jpegData(clear, 0.9));
    ASSERT_FALSE(back.isNull());
    EXPECT_GT(back.pixelColor(4, 4).lightness(), 240);
    EXPECT_TRUE(ImageDataType::jpegData(QImage(), 0.9).isEmpty());
}
