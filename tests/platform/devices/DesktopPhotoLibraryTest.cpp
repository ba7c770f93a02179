// The photo library over the user's own Pictures and Videos folders: a temporary home whose
// user-dirs.dirs names them, with dated pictures, a subfolder, a video and files to skip.
#include "BoundedFileRead.h"
#include "DesktopPhotoFolders.h"
#include "DeviceSources.h"
#include "ExifDate.h"
#include "MountTable.h"
#include "NotificationCenter.h"
#include "PhotoImageManager.h"
#include "PhotoLibrary.h"
#include "StalledDevices.h"
#include "StalledMount.h"
#include "TestMedia.h"
#include "ThumbnailCache.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Writes the file with the modification time given, if one is.
void writeFileAt(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush(); // before the time is set, or the close would write it again
    if (modified.isValid()) {
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
}

QStringList namesOf(const PhotoFetchResult& result) {
    QStringList names;
    result.enumerate([&](const PhotoAsset& asset, int) { names << asset.fileName; });
    return names;
}

QStringList sortedNamesOf(const PhotoFetchResult& result) {
    QStringList names = namesOf(result);
    names.sort();
    return names;
}

// A file of that length holding the bytes first: the rest is a hole that costs no disk.
void writeSparse(const QString& path, qint64 length, const QByteArray& start = {}) {
    writeFileAt(path, start);
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), length), 0);
}

// The most memory the process has held, in KiB.
qint64 peakResidentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

// The thumbnail the picker's grid would show; nullopt when none came within the time.
std::optional<QImage> thumbnailOf(const PhotoAsset& asset, QSize target, int timeoutMs = kPatienceMs) {
    auto shown = std::make_shared<std::optional<QImage>>();
    auto lock = std::make_shared<std::mutex>();
    ThumbnailCache::shared().request(asset, target, [shown, lock](const QImage& image) {
        std::lock_guard guard(*lock);
        *shown = image;
    });
    waitFor(
        [&] {
            std::lock_guard guard(*lock);
            return shown->has_value();
        },
        timeoutMs);
    std::lock_guard guard(*lock);
    return *shown;
}

// The answer of a request for the file's bytes.
std::pair<QByteArray, PhotoRequestInfo> imageDataOf(const PhotoAsset& asset) {
    std::optional<std::pair<QByteArray, PhotoRequestInfo>> answer;
    PhotoImageManager::shared().requestImageData(asset, {},
                                                 [&](const QByteArray& data, const PhotoRequestInfo& info) {
                                                     answer = {data, info};
                                                 });
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
    return answer.value_or(std::pair<QByteArray, PhotoRequestInfo>{});
}

PhotoAsset pictureAt(const QString& path) {
    PhotoAsset asset;
    asset.localIdentifier = path;
    asset.filePath = path;
    asset.fileName = QFileInfo(path).fileName();
    return asset;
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
        writeFileAt(m_home.path() + "/.config/user-dirs.dirs",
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
    writeFileAt(pictures + "/IMG_0001.JPG", jpegWithExif(tiffWithDate("2023:05:04 10:20:30", true, false)),
                newer.addYears(1));
    writeFileAt(pictures + "/旅行/海边.png", png(), older);
    writeFileAt(pictures + "/notes.txt", "not a picture", older);
    writeFileAt(pictures + "/.thumbnails/cache.png", png(), older);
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
    writeFileAt(pictures + "/a.png", png());
    library.reload();
    ASSERT_EQ(library.fetchAllAssets({}).count(), 1);
    const PhotoFetchResult before = library.fetchAllAssets({});

    int announced = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(PhotoLibraryDidChangeNotification, &context,
                                                    [&](const Notification&) { ++announced; });
    writeFileAt(pictures + "/新建/b.png", png()); // a new folder and a file in it
    ASSERT_TRUE(waitFor([&] { return announced > 0; }));
    // A folder made after the last read is watched too once the library has read it.
    ASSERT_TRUE(waitFor([&] { return library.fetchAllAssets({}).count() == 2; }));
    writeFileAt(pictures + "/新建/c.png", png());
    EXPECT_TRUE(waitFor([&] { return library.fetchAllAssets({}).count() == 3; }));
    EXPECT_EQ(before.count(), 1); // an earlier result stays as it was

    QFile::remove(pictures + "/a.png");
    EXPECT_TRUE(waitFor([&] { return library.fetchAllAssets({}).count() == 2; }));
    EXPECT_FALSE(library.fetchAsset(pictures + "/a.png"));
}

TEST_F(DesktopPhotoLibrary, LinksAreFollowedOnlyInsideTheFoldersLoopsEndAndAFifoIsNeverOpened) {
    writeFileAt(pictures + "/a.png", png());
    writeFileAt(pictures + "/相册/b.png", png());
    writeFileAt(videos + "/v.png", png());
    const QString home = QFileInfo(pictures).absolutePath();
    // The client's own cache of downloaded pictures, and a folder of the user's beside Pictures.
    writeFileAt(home + "/Documents/images/downloaded.png", png());
    writeFileAt(home + "/外部/c.png", png());
    // Inside: back up the tree, to the folder itself, across to Videos, a cycle of links.
    ASSERT_TRUE(QFile::link("..", pictures + "/相册/回环"));
    ASSERT_TRUE(QFile::link(".", pictures + "/自身"));
    ASSERT_TRUE(QFile::link(videos, pictures + "/视频链接"));
    ASSERT_TRUE(QFile::link(pictures + "/甲", pictures + "/乙"));
    ASSERT_TRUE(QFile::link(pictures + "/乙", pictures + "/甲"));
    // Out: the home folder, a folder beside Pictures, a file there, and the whole file system.
    ASSERT_TRUE(QFile::link("..", pictures + "/上级"));
    ASSERT_TRUE(QFile::link(home + "/外部", pictures + "/外部链接"));
    ASSERT_TRUE(QFile::link(home + "/外部/c.png", pictures + "/c链接.png"));
    ASSERT_TRUE(QFile::link("/", pictures + "/rootfs"));
    const QString fifo = pictures + "/管道.jpg";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    auto reading = std::async(std::launch::async, [] { return PhotoLibrary::shared().reload(); });
    const bool ended = reading.wait_for(std::chrono::milliseconds(kPatienceMs)) == std::future_status::ready;
    if (!ended) {
        // Something opened the FIFO and waits for a writer: let it go, and fail.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    ASSERT_TRUE(ended) << "the reading hangs on the FIFO or the loops, or reads the whole file system";
    EXPECT_TRUE(reading.get());
    ASSERT_TRUE(waitFor([] { return !PhotoLibrary::shared().isScanning(); }));
    EXPECT_EQ(sortedNamesOf(PhotoLibrary::shared().fetchAllAssets({})),
              QStringList({"a.png", "b.png", "v.png"}))
        << "each once, nothing from outside, the FIFO left out";
    // Asked for by path, a picture through a link out is no asset either.
    EXPECT_FALSE(PhotoLibrary::shared().fetchAsset(pictures + "/外部链接/c.png").has_value());
    EXPECT_FALSE(PhotoLibrary::shared().fetchAsset(pictures + "/c链接.png").has_value());
    EXPECT_FALSE(
        PhotoLibrary::shared().fetchAsset(pictures + "/上级/Documents/images/downloaded.png").has_value());
    EXPECT_TRUE(PhotoLibrary::shared().fetchAsset(pictures + "/视频链接/v.png").has_value());
}

TEST_F(DesktopPhotoLibrary, AHugeFileNamedLikeAPictureIsNeverReadWholeAndShowsNoPicture) {
    writeFileAt(pictures + "/a.png", png());
    constexpr qint64 kGigabyte = 1LL << 30;
    // Zeros named like a JPEG, a real JPEG header followed by 64 GB, and 3 GB of zeros.
    writeSparse(pictures + "/巨大.jpg", 64 * kGigabyte);
    writeSparse(pictures + "/巨大头.jpg", 64 * kGigabyte,
                jpegWithExif(tiffWithDate("2023:05:04 10:20:30", true, true)));
    writeSparse(pictures + "/三吉.jpg", 3 * kGigabyte);
    const qint64 peakBefore = peakResidentKilobytes();

    auto& library = PhotoLibrary::shared();
    ASSERT_TRUE(library.reload());
    EXPECT_EQ(sortedNamesOf(library.fetchAllAssets({})),
              QStringList({"a.png", "三吉.jpg", "巨大.jpg", "巨大头.jpg"}));
    const auto header = library.fetchAsset(pictures + "/巨大头.jpg");
    ASSERT_TRUE(header);
    EXPECT_EQ(QSize(header->pixelWidth, header->pixelHeight), QSize(32, 24)) << "measured from its header";
    EXPECT_EQ(header->creationDate, QDateTime(QDate(2023, 5, 4), QTime(10, 20, 30)));

    for (const QString name : {"巨大.jpg", "巨大头.jpg", "三吉.jpg"}) {
        SCOPED_TRACE(name.toStdString());
        const PhotoAsset huge = pictureAt(pictures + "/" + name);
        for (const QSize target : {QSize(60, 60), QSize()}) {
            const auto shown = thumbnailOf(huge, target);
            ASSERT_TRUE(shown.has_value()) << "an answer, and soon";
            EXPECT_TRUE(shown->isNull()) << "too large to read: the cell keeps its placeholder";
        }
        // Sent or exported as it is: an error that says why, not the program's end.
        const auto [data, info] = imageDataOf(huge);
        EXPECT_TRUE(data.isEmpty());
        EXPECT_TRUE(info.error.contains("too large")) << info.error.toStdString();
    }
    const auto good = thumbnailOf(*library.fetchAsset(pictures + "/a.png"), {60, 60});
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->size(), QSize(20, 10));
    EXPECT_EQ(imageDataOf(*library.fetchAsset(pictures + "/a.png")).first, png());
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 512 * 1024) << "no file was held whole";
}

TEST_F(DesktopPhotoLibrary, AFileThatDoesNotAnswerIsLeftOutAndTheReadingGoesOn) {
    writeFileAt(pictures + "/a.png", png());
    writeFileAt(pictures + "/相册/b.png", png());
    const QString held = pictures + "/被占用.jpg";
    writeFileAt(held, jpegWithExif(tiffWithDate("2023:05:04 10:20:30", true, true)));
    // Under a write lease every open of the file waits until the holder lets go, or for the
    // system's lease-break time (45 s by default): a file that does not answer.
    std::signal(SIGIO, SIG_IGN); // the holder's notice of an open that waits
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
        ::close(holder);
        GTEST_SKIP() << "no lease can be taken here";
    }
    const auto letGo = [&] {
        ::fcntl(holder, F_SETLEASE, F_UNLCK);
        ::close(holder);
    };

    auto reading = std::async(std::launch::async, [] { return PhotoLibrary::shared().reload(); });
    const bool ended = reading.wait_for(std::chrono::milliseconds(kPatienceMs)) == std::future_status::ready;
    if (!ended) {
        letGo();
    }
    ASSERT_TRUE(ended) << "the reading waits for the file";
    ASSERT_TRUE(waitFor([] { return !PhotoLibrary::shared().isScanning(); }));
    EXPECT_EQ(sortedNamesOf(PhotoLibrary::shared().fetchAllAssets({})), QStringList({"a.png", "b.png"}));
    const auto shown = thumbnailOf(pictureAt(held), {60, 60});
    const auto [data, info] = imageDataOf(pictureAt(held));
    letGo();
    ASSERT_TRUE(shown.has_value()) << "the thumbnail waits for the file";
    EXPECT_TRUE(shown->isNull());
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(info.error.isEmpty());
    // Let go, it is read again like any other.
    PhotoLibrary::shared().reload();
    ASSERT_TRUE(waitFor([] { return !PhotoLibrary::shared().isScanning(); }));
    EXPECT_EQ(sortedNamesOf(PhotoLibrary::shared().fetchAllAssets({})),
              QStringList({"a.png", "b.png", "被占用.jpg"}));
}

// Five good pictures around a mount that stops answering in one of its ways: two at the top of
// Pictures (read before any subfolder), one in an album beside the mount, and two under Videos
// (read after all of Pictures), one of them in an album.
class StalledMountLibrary : public DesktopPhotoLibrary {
protected:
    void SetUp() override {
        DesktopPhotoLibrary::SetUp();
        for (const QString& path : {pictures + "/a.png", pictures + "/b.png", pictures + "/相册/c.png",
                                    videos + "/d.png", videos + "/旅行/e.png"}) {
            writeFileAt(path, png());
        }
        share = pictures + "/网盘";
        QDir().mkpath(share);
    }
    void TearDown() override {
        // A call left behind on the mount ends once the mount goes, and a device left out is
        // forgotten once its place answers.
        EXPECT_TRUE(waitFor(nothingHeld));
        PhotoLibrary::shared().setFolderStallSeconds(BoundedFileRead::kStallSeconds);
        DesktopPhotoLibrary::TearDown();
    }

    // No call is held on a mount, and no device is left out: a new mount may get the number of
    // one gone.
    static bool nothingHeld() {
        return BoundedFileRead::stuckCount() == 0 && StalledDevices::shared().count() == 0;
    }

    static QStringList sortedNames(const DesktopPhotoFolders::Scan& scan) {
        QStringList names;
        for (const PhotoAsset& asset : scan.assets) {
            names << asset.fileName;
        }
        names.sort();
        return names;
    }

    const QStringList good{"a.png", "b.png", "c.png", "d.png", "e.png"};
    QString share;
};

const std::pair<StalledMount::Stall, const char*> kStalls[] = {
    {StalledMount::Stall::Read, "a read of its file"},
    {StalledMount::Stall::Status, "the stat of its file"},
    {StalledMount::Stall::Listing, "its listing"},
};

TEST_F(StalledMountLibrary, WhatDoesNotAnswerIsLeftOutWithItsDeviceAndTheReadingGoesOnThroughTheRest) {
    for (const auto& [stall, what] : kStalls) {
        SCOPED_TRACE(what);
        // Each case starts with nothing held on the mount of the one before.
        ASSERT_TRUE(waitFor(nothingHeld));
        StalledMount mount(share, stall);
        if (!mount.error().isEmpty()) {
            GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
        }
        DesktopPhotoFolders::Limits limits;
        limits.stallSeconds = 1;
        auto reading = std::async(std::launch::async, [&] {
            return DesktopPhotoFolders::scan({pictures, videos}, limits);
        });
        const bool ended =
            reading.wait_for(std::chrono::milliseconds(kPatienceMs)) == std::future_status::ready;
        if (!ended) {
            mount.letGo();
        }
        ASSERT_TRUE(ended) << "the reading waits for the mount";
        const auto scan = reading.get();
        EXPECT_EQ(sortedNames(scan), good) << "the albums read after the mount are read too";
        EXPECT_FALSE(scan.folders.contains(share) && stall == StalledMount::Stall::Listing)
            << "a folder that was never listed is not watched";
        EXPECT_GE(mount.heldRequests(), 1) << "the mount was asked, and gave nothing";
        if (stall == StalledMount::Stall::Read) {
            // Nor does the grid's thumbnail of it wait for good.
            const auto shown = thumbnailOf(pictureAt(share + "/slow.jpg"), {60, 60});
            ASSERT_TRUE(shown.has_value());
            EXPECT_TRUE(shown->isNull());
        }
    }
}

TEST_F(StalledMountLibrary, WhatWasFoundIsShownWhileTheMountKeepsTheReadingWaiting) {
    for (const auto& [stall, what] : kStalls) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(waitFor(nothingHeld));
        StalledMount mount(share, stall);
        if (!mount.error().isEmpty()) {
            GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
        }
        DesktopPhotoFolders::Limits limits;
        limits.stallSeconds = 600; // as long as the test lasts: only letting go ends the wait
        std::mutex lock;
        QStringList shown;
        auto reading = std::async(std::launch::async, [&] {
            return DesktopPhotoFolders::scan({pictures, videos}, limits, {},
                                             [&](const DesktopPhotoFolders::Scan& soFar) {
                                                 std::lock_guard guard(lock);
                                                 shown = sortedNames(soFar);
                                             });
        });
        // Once the mount holds the reading (they may show before, on a slow machine).
        const bool asked = waitFor([&] { return mount.heldRequests() >= 1; });
        const bool both = waitFor([&] {
            std::lock_guard guard(lock);
            return shown.contains("a.png") && shown.contains("b.png");
        });
        mount.letGo();
        EXPECT_TRUE(asked) << "the reading never came to the mount";
        EXPECT_TRUE(both) << "the pictures read before the mount are shown while it is asked";
        ASSERT_EQ(reading.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
        EXPECT_EQ(sortedNames(reading.get()), good);
    }
}

// Mounts that stop answering, each in one of the ways, beside the good pictures; a reader given up
// on ends, so nothing stays held on them between readings. The first reading waits on each in
// turn; the readings after it leave them out from the start and find a new picture, in the album
// read last, without asking them anything; once they answer again they are read again.
TEST_F(StalledMountLibrary, MountsThatStoppedAnsweringAreLeftOutOfLaterReadingsUntilTheyAnswerAgain) {
    for (const int count : {3, 10}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(waitFor(nothingHeld));
        QStringList points;
        std::vector<std::unique_ptr<StalledMount>> mounts;
        for (int i = 0; i < count; ++i) {
            points << pictures + QStringLiteral("/网盘%1").arg(i);
            QDir().mkpath(points.last());
            mounts.push_back(std::make_unique<StalledMount>(points.last(), kStalls[i % 3].first,
                                                            StalledMount::Killed::Ends));
            if (!mounts.back()->error().isEmpty()) {
                GTEST_SKIP() << "no stalled mount can be made here: " << mounts.back()->error().toStdString();
            }
        }
        const auto letGo = [&] {
            for (const auto& mount : mounts) {
                mount->letGo();
            }
        };
        const auto readFolders = [&](double stallSeconds) {
            DesktopPhotoFolders::Limits limits;
            limits.stallSeconds = stallSeconds;
            auto reading = std::async(std::launch::async, [&, limits] {
                return DesktopPhotoFolders::scan({pictures, videos}, limits);
            });
            const bool ended =
                reading.wait_for(std::chrono::milliseconds(kPatienceMs)) == std::future_status::ready;
            if (!ended) {
                letGo();
            }
            EXPECT_TRUE(ended) << "the reading waits on the mounts";
            return reading.get();
        };

        const auto first = readFolders(1);
        EXPECT_EQ(sortedNames(first), good);
        EXPECT_EQ(StalledDevices::shared().count(), count) << "each mount is left out";
        for (const auto& mount : mounts) {
            EXPECT_GE(mount->stalls(), 1) << "the mount was asked, and gave nothing";
        }
        EXPECT_TRUE(waitFor([] { return BoundedFileRead::stuckCount() == 0; })) << "a reader stays held";

        writeFileAt(videos + "/旅行/新.png", png());
        // As long as the test lasts: a reading that asked a mount again would wait for good.
        const auto later = readFolders(600);
        EXPECT_EQ(sortedNames(later), QStringList(good) << "新.png");
        EXPECT_TRUE(later.complete);
        EXPECT_EQ(StalledDevices::shared().count(), count);

        // An error is an answer: each is forgotten, the library hears, and the next reading
        // reads the mounts again (a listing that fails leaves only its folder unread).
        int announced = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(PhotoLibraryDidChangeNotification, &context,
                                                        [&](const Notification&) { ++announced; });
        letGo();
        EXPECT_TRUE(waitFor([] { return StalledDevices::shared().count() == 0; }))
            << "a mount that answers again stays left out";
        EXPECT_TRUE(waitFor([&] { return announced > 0; })) << "the library does not read it again";
        const auto again = readFolders(600);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(again.folders.contains(points[i]), kStalls[i % 3].first != StalledMount::Stall::Listing)
                << points[i].toStdString();
        }
        QFile::remove(videos + "/旅行/新.png");
    }
}

// A later reading shows the library as it was with what it finds added, as it finds it, while a
// mount that has just stopped answering keeps it waiting.
TEST_F(StalledMountLibrary, ALaterReadingShowsWhatItFindsWhileAMountKeepsItWaiting) {
    auto& library = PhotoLibrary::shared();
    library.setFolderStallSeconds(600); // only letting go ends the wait
    library.reload();
    ASSERT_TRUE(waitFor([&] { return !library.isScanning(); }));
    ASSERT_EQ(sortedNamesOf(library.fetchAllAssets({})), good);
    StalledMount mount(share, StalledMount::Stall::Listing);
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    writeFileAt(pictures + "/新.png", png());
    // Fetched as the picker does when it hears of the change.
    const bool shown = waitFor([&] { return sortedNamesOf(library.fetchAllAssets({})).contains("新.png"); });
    const bool held = waitFor([&] { return mount.heldRequests() >= 1; });
    const QStringList whileHeld = sortedNamesOf(library.fetchAllAssets({}));
    const bool scanning = library.isScanning();
    mount.letGo();
    EXPECT_TRUE(shown) << "the new picture waits for the mount";
    EXPECT_TRUE(held) << "the reading never came to the mount";
    EXPECT_EQ(whileHeld, QStringList(good) << "新.png") << "the pictures not read again yet are still shown";
    EXPECT_TRUE(scanning);
    ASSERT_TRUE(waitFor([&] { return !library.isScanning(); }));
    EXPECT_EQ(sortedNamesOf(library.fetchAllAssets({})), QStringList(good) << "新.png");
}

// The first reading of folders nobody watches yet: a picture added to a folder it has read while
// a mount keeps it waiting is shown once the reading has ended, as one added after it would be.
TEST_F(DesktopPhotoLibrary, APictureAddedWhileTheFirstReadingWaitsOnAMountIsShownAfterIt) {
    const QString home = QFileInfo(pictures).path();
    const QString fresh = home + "/新图片";
    writeFileAt(fresh + "/a.png", png());
    QDir().mkpath(fresh + "/网盘");
    writeFileAt(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/新图片\"\n");
    auto& library = PhotoLibrary::shared();
    library.setFolderStallSeconds(600); // only letting go ends the wait
    StalledMount mount(fresh + "/网盘", StalledMount::Stall::Listing);
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    int announced = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(PhotoLibraryDidChangeNotification, &context,
                                                    [&](const Notification&) { ++announced; });
    library.setRoot({}); // nothing read yet, as at the program's start
    // Fetched as the picker does when it hears of the change.
    const bool shown =
        waitFor([&] { return announced > 0 && sortedNamesOf(library.fetchAllAssets({})).contains("a.png"); });
    const bool held = waitFor([&] { return mount.heldRequests() >= 1; });
    processEvents(); // what the reading queued for the main thread before it showed a.png
    writeFileAt(fresh + "/新.png", png());
    mount.letGo();
    ASSERT_TRUE(shown) << "the first picture waits for the mount";
    ASSERT_TRUE(held) << "the reading never came to the mount";
    EXPECT_TRUE(waitFor([&] { return sortedNamesOf(library.fetchAllAssets({})).contains("新.png"); }))
        << "a picture added during the first reading is never shown";
    EXPECT_TRUE(waitFor([&] { return !library.isScanning() && BoundedFileRead::stuckCount() == 0; }));
    library.setFolderStallSeconds(BoundedFileRead::kStallSeconds);
}

// Calls of our own threads held on a mount, where nothing ends them until it answers (as on a
// hard network mount): as many as it may hold there, and never one call fewer on another device.
TEST_F(StalledMountLibrary, CallsHeldOnAStalledMountNeverFailTheCallsOfAnotherDevice) {
    const QString point = pictures + "/共享 盘"; // the kernel's table writes the space as \040
    QDir().mkpath(point);
    StalledMount mount(point, StalledMount::Stall::Read);
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    EXPECT_NE(MountTable::deviceOf(point + "/slow.jpg"), MountTable::deviceOf(pictures + "/a.png"));
    EXPECT_EQ(MountTable::deviceOf(point + "/slow.jpg"), MountTable::deviceOf(point));
    const int before = BoundedFileRead::stuckCount();
    const QByteArray slow = QFile::encodeName(point + "/slow.jpg");
    const auto readSlowly = [&](const QString& key) {
        return BoundedFileRead::within<bool>(key, 0.05, [slow] {
            const int fd = ::open(slow.constData(), O_RDONLY);
            char byte = 0;
            const bool got = fd >= 0 && ::read(fd, &byte, 1) == 1;
            if (fd >= 0) {
                ::close(fd);
            }
            return got;
        });
    };
    for (int i = 0; i < 80; ++i) {
        EXPECT_FALSE(readSlowly(point + QStringLiteral("/held%1").arg(i)).has_value());
    }
    EXPECT_EQ(BoundedFileRead::stuckCount() - before, 64) << "as many as one mount may hold";
    const auto picture = BoundedFileRead::whole(pictures + "/a.png", 1 << 20);
    const auto within = BoundedFileRead::within<int>(pictures + "/b.png", 5, [] { return 7; });
    const auto listing = BoundedFileRead::list(pictures, 100);
    mount.letGo();
    EXPECT_EQ(picture.data, png()) << "a read of another disk fails for the mount's stalls";
    EXPECT_EQ(within, 7);
    EXPECT_TRUE(listing.ok());
    EXPECT_TRUE(waitFor([&] { return BoundedFileRead::stuckCount() == before; }));
}

TEST_F(StalledMountLibrary, AClientWhoseReadingWaitsOnTheMountEndsAtOnceWhenKilledOrClosed) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "SIGTERM");
        StalledMount mount(share, StalledMount::Stall::Status);
        if (!mount.error().isEmpty()) {
            GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
        }
        QProcess client; // reads this test's home, from its environment
        client.start(PHOTO_LIBRARY_HOLDER, {});
        ASSERT_TRUE(client.waitForReadyRead(kPatienceMs));
        EXPECT_EQ(client.readLine().trimmed(), "reading");
        const bool asked = waitFor([&] { return mount.heldRequests() >= 1; });
        EXPECT_TRUE(asked) << "the reading never came to the mount";
        if (closed) {
            client.write("q");
        } else {
            ::kill(pid_t(client.processId()), SIGTERM);
        }
        // A client that waits for the mount waits for good: only letting go would end it.
        const bool ended = client.waitForFinished(kPatienceMs);
        EXPECT_GE(mount.heldRequests(), 1) << "the mount still holds the request the client made";
        mount.letGo();
        EXPECT_TRUE(ended) << "the client waits for the mount as it ends";
        client.waitForFinished(kPatienceMs);
    }
}

TEST_F(DesktopPhotoLibrary, APictureReplacedByAFifoGivesNoThumbnailAndBlocksNoWorker) {
    const QString path = pictures + "/换掉.png";
    writeFileAt(path, png());
    const PhotoAsset asset = pictureAt(path);
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const auto shown = thumbnailOf(asset, {60, 60});
    const auto [data, info] = imageDataOf(asset);
    // A reader left waiting for a writer is let go.
    const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
        ::close(writer);
    }
    ASSERT_TRUE(shown.has_value()) << "the decode waits on the FIFO";
    EXPECT_TRUE(shown->isNull());
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(info.error.isEmpty());
}

TEST(BoundedFileRead, ACallThatDoesNotReturnIsLeftBehindAndEndsByItself) {
    QTemporaryDir folder;
    const QString fifo = folder.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray name = QFile::encodeName(fifo);
    const int stuckBefore = BoundedFileRead::stuckCount();
    // Opening a FIFO for reading waits for a writer.
    const auto opened = BoundedFileRead::within<int>(fifo, 0.3, [name] {
        const int fd = ::open(name.constData(), O_RDONLY);
        if (fd >= 0) {
            ::close(fd);
        }
        return fd;
    });
    EXPECT_FALSE(opened.has_value());
    EXPECT_EQ(BoundedFileRead::stuckCount(), stuckBefore + 1);
    const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(writer);
    EXPECT_TRUE(waitFor([&] { return BoundedFileRead::stuckCount() == stuckBefore; }));
    EXPECT_EQ(BoundedFileRead::within<int>(fifo, 5, [] { return 7; }), 7);

    // A file read whole only when it is small enough; a head of any file.
    const QString file = folder.path() + "/f";
    writeFileAt(file, "0123456789");
    EXPECT_EQ(BoundedFileRead::whole(file, 10).data, "0123456789");
    EXPECT_EQ(BoundedFileRead::whole(file, 9).failure, BoundedFileRead::Failure::TooLarge);
    EXPECT_EQ(BoundedFileRead::head(file, 4).data, "0123");
    EXPECT_EQ(BoundedFileRead::head(file, 4).fileSize, 10);
    EXPECT_EQ(BoundedFileRead::head(fifo, 4).failure, BoundedFileRead::Failure::NotAFile);
    EXPECT_EQ(BoundedFileRead::head(folder.path() + "/none", 4).failure,
              BoundedFileRead::Failure::Unreadable);
}

TEST(BoundedFileRead, CallsLeftBehindOnSomeFilesNeverStopOtherFilesFromBeingRead) {
    QTemporaryDir folder;
    const int stuckBefore = BoundedFileRead::stuckCount();
    // Opening a FIFO for reading waits for a writer: more such calls than a process once kept.
    QStringList fifos;
    for (int i = 0; i < 20; ++i) {
        fifos << folder.path() + QStringLiteral("/pipe%1").arg(i);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifos.last()).constData(), 0600), 0);
    }
    const auto openFifo = [](const QString& fifo) {
        const QByteArray name = QFile::encodeName(fifo);
        return BoundedFileRead::within<int>(fifo, 0.2, [name] {
            const int fd = ::open(name.constData(), O_RDONLY);
            if (fd >= 0) {
                ::close(fd);
            }
            return fd;
        });
    };
    for (const QString& fifo : fifos) {
        EXPECT_FALSE(openFifo(fifo).has_value());
    }
    EXPECT_EQ(BoundedFileRead::stuckCount(), stuckBefore + 20);
    // Another call on a file still held leaves nothing more behind.
    EXPECT_FALSE(openFifo(fifos.first()).has_value());
    EXPECT_EQ(BoundedFileRead::stuckCount(), stuckBefore + 20);

    const QString file = folder.path() + "/f";
    writeFileAt(file, "0123456789");
    EXPECT_EQ(BoundedFileRead::whole(file, 10).data, "0123456789");
    EXPECT_EQ(BoundedFileRead::within<int>(file, 5, [] { return 7; }), 7);

    for (const QString& fifo : fifos) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        EXPECT_GE(writer, 0);
        ::close(writer);
    }
    EXPECT_TRUE(waitFor([&] { return BoundedFileRead::stuckCount() == stuckBefore; }));
}

TEST_F(DesktopPhotoLibrary, AReadingStopsAtItsBoundsAndReportsWhatItFoundAsItGoes) {
    QString deep = pictures;
    for (int level = 0; level < 5; ++level) {
        writeFileAt(deep + QStringLiteral("/p%1.png").arg(level), png());
        deep += QStringLiteral("/d%1").arg(level);
    }
    struct Case {
        DesktopPhotoFolders::Limits limits;
        int found;
        bool complete;
    };
    const Case cases[] = {
        {{24, 200000, 0}, 5, true},
        {{2, 200000, 0}, 3, false}, // p0 at the root, p1 and p2 in the two folders below
        {{24, 4, 0}, 2, false},     // four entries: p0, d0, then p1 and d1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits.maxDepth * 1000 + c.limits.maxEntries);
        std::vector<int> reported;
        const auto scan =
            DesktopPhotoFolders::scan({pictures}, c.limits, {}, [&](const DesktopPhotoFolders::Scan& soFar) {
                reported.push_back(int(soFar.assets.size()));
            });
        EXPECT_EQ(int(scan.assets.size()), c.found);
        EXPECT_EQ(scan.complete, c.complete);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front(), 0) << "the empty library at once";
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(reported.back(), c.found) << "each picture reported as it is found";
    }
}

TEST_F(DesktopPhotoLibrary, AReaderNeverWaitsForTheFoldersAndHearsOfWhatIsFound) {
    for (int i = 0; i < 40; ++i) {
        writeFileAt(pictures + QStringLiteral("/相册%1/p%2.png").arg(i % 4).arg(i), png());
    }
    auto& library = PhotoLibrary::shared();
    DeviceSources::setKind(DeviceSourceKind::Real);
    library.setRoot({}); // forgets what it read; the next reader starts the reading
    int announced = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(PhotoLibraryDidChangeNotification, &context,
                                                    [&](const Notification&) { ++announced; });
    const int first = library.fetchAllAssets({}).count();
    EXPECT_LE(first, 40);
    // A picture the reading has not reached yet is still found by its path (a message sends it).
    EXPECT_TRUE(library.fetchAsset(pictures + "/相册3/p39.png").has_value());
    EXPECT_FALSE(library.fetchAsset(pictures + "/../outside.png").has_value());
    ASSERT_TRUE(waitFor([&] { return !library.isScanning(); }));
    ASSERT_TRUE(waitFor([&] { return announced > 0; }));
    EXPECT_EQ(library.fetchAllAssets({}).count(), 40);
}

TEST_F(DesktopPhotoLibrary, APictureStillBeingCopiedInGetsItsWholeThumbnailOnceTheCopyEnds) {
    QImage picture(120, 120, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 60; y < 120; ++y) {
        for (int x = 0; x < 120; ++x) {
            picture.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    const QString path = pictures + "/copying.jpg";
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(jpeg.left(jpeg.size() / 3));
    copy.flush();

    auto& library = PhotoLibrary::shared();
    library.reload();
    ASSERT_TRUE(waitFor([&] { return library.fetchAsset(path).has_value(); }));
    const auto bottomOf = [&](const PhotoAsset& asset) {
        std::optional<QImage> shown;
        ThumbnailCache::shared().request(asset, {60, 60}, [&](const QImage& image) { shown = image; });
        EXPECT_TRUE(waitFor([&] { return shown.has_value(); }));
        return shown && !shown->isNull() ? shown->pixelColor(shown->width() / 2, shown->height() - 2)
                                         : QColor();
    };
    EXPECT_NE(bottomOf(*library.fetchAsset(path)).blue(), 255) << "half the file: no blue yet";

    int announced = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(PhotoLibraryDidChangeNotification, &context,
                                                    [&](const Notification&) { ++announced; });
    // What the file's creation announced is over before the rest is written.
    ASSERT_TRUE(waitFor([&] { return !library.isScanning(); }));
    processEvents(20);
    announced = 0;
    copy.write(jpeg.mid(jpeg.size() / 3));
    copy.close();
    // No folder changed: only the file did, and the library hears of it once it stays still.
    ASSERT_TRUE(waitFor([&] { return announced > 0; }));
    // As the picker does when it hears: the folders are read again.
    EXPECT_LE(library.fetchAllAssets({}).count(), 1);
    ASSERT_TRUE(waitFor([&] { return !library.isScanning(); }));
    const auto whole = library.fetchAsset(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(QSize(whole->pixelWidth, whole->pixelHeight), QSize(120, 120));
    const QColor bottom = bottomOf(*whole);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 60);
}

TEST_F(DesktopPhotoLibrary, SaveToAlbumWritesNewNamesUnderPicturesAndNeverOverwrites) {
    VirtualTimeScope time; // one fixed second: every save asks for the same name
    const QString folder = pictures + "/澜序通";
    const QString first =
        folder + "/" + Clock::now().toLocalTime().toString("澜序通_yyyyMMdd_HHmmss") + ".jpg";
    writeFileAt(first, "the user's own file");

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
    writeFileAt(folder, "in the way");
    std::optional<bool> ok;
    library.saveImageData(jpeg, "jpg", [&](bool success, const QString&) { ok = success; });
    ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
}

} // namespace
