// The photo library over the user's own Pictures and Videos folders: a temporary home whose
// user-dirs.dirs names them, with dated pictures, a subfolder, a video and files to skip.
#include "DesktopPhotoFolders.h"
#include "DeviceSources.h"
#include "ExifDate.h"
#include "NotificationCenter.h"
#include "PhotoLibrary.h"
#include "TestMedia.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QByteArray u16(quint16 v, bool big) {
    QByteArray b(2, '\0');
    big ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
    return b;
}
QByteArray u32(quint32 v, bool big) {
    QByteArray b(4, '\0');
    big ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
    return b;
}
QByteArray entry(quint16 tag, quint16 type, quint32 count, quint32 value, bool big) {
    return u16(tag, big) + u16(type, big) + u32(count, big) + u32(value, big);
}

// A TIFF block with the date in IFD0's DateTime, or in the EXIF IFD's DateTimeOriginal.
QByteArray tiffWithDate(const QByteArray& date, bool inExifIfd, bool big) {
    QByteArray tiff = big ? QByteArray("MM\0\x2A", 4) : QByteArray("II\x2A\0", 4);
    tiff += u32(8, big);
    const QByteArray text = date + '\0';
    if (inExifIfd) {
        // IFD0 at 8 (one entry: 2 + 12 + 4 = 18 bytes), the EXIF IFD at 26, the text at 44.
        tiff += u16(1, big) + entry(0x8769, 4, 1, 26, big) + u32(0, big);
        tiff += u16(1, big) + entry(0x9003, 2, quint32(text.size()), 44, big) + u32(0, big);
    } else {
        tiff += u16(1, big) + entry(0x0132, 2, quint32(text.size()), 26, big) + u32(0, big);
    }
    return tiff + text;
}

QByteArray jpegWithExif(const QByteArray& tiff) {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + u16(quint16(body.size() + 2), true) + body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray png() {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush(); // before the time is set, or the close would write it again
    if (modified.isValid()) {
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesOf(const PhotoFetchResult& result) {
    QStringList names;
    result.enumerate([&](const PhotoAsset& asset, int) { names << asset.fileName; });
    return names;
}

TEST(ExifDate, ReadsTheOriginalDateInEitherByteOrderAndRefusesMalformedBlocks) {
    const QDateTime expected(QDate(2023, 5, 4), QTime(10, 20, 30));
    for (const bool big : {true, false}) {
        for (const bool inExif : {true, false}) {
            SCOPED_TRACE(QStringLiteral("big %1 exif %2").arg(big).arg(inExif).toStdString());
            EXPECT_EQ(ExifDate::ofData(jpegWithExif(tiffWithDate("2023:05:04 10:20:30", inExif, big))),
                      expected);
            EXPECT_EQ(ExifDate::ofData(tiffWithDate("2023:05:04 10:20:30", inExif, big)), expected);
        }
    }
    const QByteArray good = jpegWithExif(tiffWithDate("2023:05:04 10:20:30", true, true));
    // Cut anywhere inside the block, a zero date, a pointer past the end: no date and no crash.
    for (int cut = 4; cut < 76; cut += 3) {
        EXPECT_FALSE(ExifDate::ofData(good.left(cut)).has_value()) << cut;
    }
    EXPECT_FALSE(ExifDate::ofData(jpegWithExif(tiffWithDate("0000:00:00 00:00:00", true, false))));
    QByteArray wild = tiffWithDate("2023:05:04 10:20:30", false, false);
    wild.replace(18, 4, u32(0xFFFFFFF0, false)); // the text's offset
    EXPECT_FALSE(ExifDate::ofData(wild));
    EXPECT_FALSE(ExifDate::ofData(png()));
}

class DesktopPhotoLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/.config"));
        writeFile(m_home.path() + "/.config/user-dirs.dirs",
                  "XDG_PICTURES_DIR=\"$HOME/图片\"\nXDG_VIDEOS_DIR=\"$HOME/视频\"\n");
        pictures = m_home.path() + "/图片";
        videos = m_home.path() + "/视频";
        QDir().mkpath(pictures);
        QDir().mkpath(videos);
        DeviceSources::setKind(DeviceSourceKind::Real);
        PhotoLibrary::shared().reload();
    }
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        qputenv("HOME", m_savedHome);
        m_savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", m_savedConfig);
        PhotoLibrary::shared().setRoot({});
        processEvents();
    }

    QString pictures;
    QString videos;

private:
    QTemporaryDir m_home;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};

TEST_F(DesktopPhotoLibrary, ReadsPicturesAndVideosWithSubfoldersAsAlbumsAndDatesFromExifOrTheFile) {
    const QDateTime taken(QDate(2023, 5, 4), QTime(10, 20, 30));
    const QDateTime older(QDate(2022, 1, 2), QTime(8, 0), Qt::UTC);
    const QDateTime newer(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    // The EXIF date wins over a file time that is newer than everything.
    writeFile(pictures + "/IMG_0001.JPG", jpegWithExif(tiffWithDate("2023:05:04 10:20:30", true, false)),
              newer.addYears(1));
    writeFile(pictures + "/旅行/海边.png", png(), older);
    writeFile(pictures + "/notes.txt", "not a picture", older);
    writeFile(pictures + "/.thumbnails/cache.png", png(), older);
    ASSERT_TRUE(test_media::writeVideo(videos + "/clip.mkv", {64, 48}, 10, false));
    {
        QFile clip(videos + "/clip.mkv");
        ASSERT_TRUE(clip.open(QIODevice::ReadWrite));
        clip.setFileTime(newer, QFileDevice::FileModificationTime);
    }

    auto& library = PhotoLibrary::shared();
    ASSERT_TRUE(library.reload());
    PhotoFetchOptions oldestFirst;
    oldestFirst.sortByCreationDateAscending = true;
    EXPECT_EQ(namesOf(library.fetchAllAssets(oldestFirst)),
              QStringList({"海边.png", "IMG_0001.JPG", "clip.mkv"}));

    const auto exif = library.fetchAsset(pictures + "/IMG_0001.JPG");
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->creationDate, taken);
    EXPECT_EQ(exif->mediaType, PhotoAsset::MediaType::Image);
    EXPECT_EQ(QSize(exif->pixelWidth, exif->pixelHeight), QSize(32, 24));
    const auto clip = library.fetchAsset(videos + "/clip.mkv");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->isVideo());
    EXPECT_EQ(clip->creationDate, newer);
    EXPECT_GT(clip->duration, 0);

    QStringList smart;
    for (const auto& album : library.fetchAssetCollections(PhotoAssetCollection::Type::SmartAlbum,
                                                           PhotoAssetCollection::kSubtypeAlbumRegular)) {
        smart << QStringLiteral("%1:%2").arg(album.localizedTitle).arg(album.assetIdentifiers.size());
    }
    EXPECT_EQ(smart, QStringList({"All Photos:3", "Videos:1"}));
    const auto albums = library.fetchAssetCollections(PhotoAssetCollection::Type::Album,
                                                      PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary);
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums.first().localizedTitle, "旅行");
    EXPECT_EQ(namesOf(library.fetchAssets(albums.first(), {})), QStringList({"海边.png"}));
    PhotoFetchOptions videosOnly;
    videosOnly.mediaType = PhotoAsset::MediaType::Video;
    EXPECT_EQ(namesOf(library.fetchAllAssets(videosOnly)), QStringList({"clip.mkv"}));
}

TEST_F(DesktopPhotoLibrary, AFileAddedLaterIsAnnouncedAndSeenByTheNextFetch) {
    auto& library = PhotoLibrary::shared();
    writeFile(pictures + "/a.png", png());
    library.reload();
    ASSERT_EQ(library.fetchAllAssets({}).count(), 1);
    const PhotoFetchResult before = library.fetchAllAssets({});

    int announced = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(PhotoLibraryDidChangeNotification, &context,
                                                    [&](const Notification&) { ++announced; });
    writeFile(pictures + "/新建/b.png", png()); // a new folder and a file in it
    ASSERT_TRUE(waitFor([&] { return announced > 0; }));
    // A folder made after the last read is watched too once the library has read it.
    ASSERT_TRUE(waitFor([&] { return library.fetchAllAssets({}).count() == 2; }));
    writeFile(pictures + "/新建/c.png", png());
    EXPECT_TRUE(waitFor([&] { return library.fetchAllAssets({}).count() == 3; }));
    EXPECT_EQ(before.count(), 1); // an earlier result stays as it was

    QFile::remove(pictures + "/a.png");
    EXPECT_TRUE(waitFor([&] { return library.fetchAllAssets({}).count() == 2; }));
    EXPECT_FALSE(library.fetchAsset(pictures + "/a.png"));
}

TEST_F(DesktopPhotoLibrary, SaveToAlbumWritesNewNamesUnderPicturesAndNeverOverwrites) {
    VirtualTimeScope time; // one fixed second: every save asks for the same name
    const QString folder = pictures + "/澜序通";
    const QString first =
        folder + "/" + Clock::now().toLocalTime().toString("澜序通_yyyyMMdd_HHmmss") + ".jpg";
    writeFile(first, "the user's own file");

    auto& library = PhotoLibrary::shared();
    QStringList saved;
    const QByteArray jpeg = jpegWithExif(tiffWithDate("2023:05:04 10:20:30", true, true));
    for (const QString& extension :
         {QStringLiteral("jpg"), QStringLiteral("jpg"), QStringLiteral("../../x/JPG")}) {
        std::optional<QString> id;
        library.saveImageData(jpeg, extension, [&](bool success, const QString& localIdentifier) {
            EXPECT_TRUE(success);
            id = localIdentifier;
        });
        ASSERT_TRUE(waitFor([&] { return id.has_value(); }));
        saved << *id;
    }
    std::optional<QString> videoId;
    QTemporaryDir source;
    const QString video = source.path() + "/v.mkv";
    ASSERT_TRUE(test_media::writeVideo(video, {32, 32}, 5, false));
    library.saveVideoAtPath(video, [&](bool, const QString& id) { videoId = id; });
    ASSERT_TRUE(waitFor([&] { return videoId.has_value(); }));

    EXPECT_EQ(readFile(first), "the user's own file");
    const QString stem = QFileInfo(first).completeBaseName();
    EXPECT_EQ(saved, QStringList({folder + "/" + stem + "_2.jpg", folder + "/" + stem + "_3.jpg",
                                  folder + "/" + stem + ".xjpg"}));
    EXPECT_EQ(*videoId, folder + "/" + stem + ".mkv");
    for (const QString& path : saved) {
        EXPECT_EQ(readFile(path), jpeg);
    }
    EXPECT_EQ(readFile(*videoId), readFile(video));
    // The saved files are in the library at once, in the 澜序通 album.
    EXPECT_TRUE(library.fetchAsset(saved.first()).has_value());
    bool inAlbum = false;
    for (const auto& album : library.fetchAssetCollections(PhotoAssetCollection::Type::Album,
                                                           PhotoAssetCollection::kSubtypeAny)) {
        inAlbum = inAlbum || (album.localizedTitle == "澜序通" && album.assetIdentifiers.contains(*videoId));
    }
    EXPECT_TRUE(inAlbum);

    // A save that cannot write (the folder is a file) fails and says so.
    QDir(folder).removeRecursively();
    writeFile(folder, "in the way");
    std::optional<bool> ok;
    library.saveImageData(jpeg, "jpg", [&](bool success, const QString&) { ok = success; });
    ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
}

} // namespace
