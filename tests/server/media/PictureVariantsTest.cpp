#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// One PNG chunk: its length, type and data, and their CRC.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    char number[4];
    qToBigEndian(quint32(data.size()), number);
    QByteArray chunk(number, 4);
    const QByteArray typed = type + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : typed) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    qToBigEndian(~crc, number);
    return chunk + typed + QByteArray(number, 4);
}

// A PNG that claims the size and holds no pixels: enough for a reader to learn how much it would
// have to decode.
QByteArray pngHeaderClaiming(quint32 width, quint32 height) {
    char number[4];
    QByteArray header;
    qToBigEndian(width, number);
    header.append(number, 4);
    qToBigEndian(height, number);
    header.append(number, 4);
    header.append("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", {}) +
           pngChunk("IEND", {});
}

class PictureVariants : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(filesDir());
        QImage picture(4000, 3000, QImage::Format_RGB32);
        picture.fill(QColor(0x34, 0x98, 0xDB));
        ASSERT_TRUE(picture.save(path("big.jpg"), "JPEG"));
        QImage small(200, 100, QImage::Format_RGB32);
        small.fill(Qt::red);
        ASSERT_TRUE(small.save(path("small.png"), "PNG"));
        ASSERT_TRUE(small.save(path("upper.PNG"), "PNG"));
        // Noise, so the two JPEG qualities differ in size.
        QImage noisy(800, 600, QImage::Format_RGB32);
        for (int y = 0; y < noisy.height(); ++y) {
            for (int x = 0; x < noisy.width(); ++x) {
                noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
            }
        }
        ASSERT_TRUE(noisy.save(path("noisy.jpg"), "JPEG", 95));
    }
    QString filesDir() { return harness.server().context().filesDir; }
    QString path(const char* name) { return QDir(filesDir()).filePath(QString::fromUtf8(name)); }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray formatOf(const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        return QImageReader(&buffer).format();
    }

    TempHome home;
    ServerHarness harness;
};

} // namespace

TEST_F(PictureVariants, EveryAddressTheClientFormsIsServed) {
    const struct {
        const char* path;
        QSize size;
        QByteArray format;
    } cases[] = {
        // Quality 0: the picture at full quality, shrunk to fit, never enlarged.
        {"/files/big.jpg_960x960.jpg", QSize(960, 720), "jpeg"},
        {"/files/big.jpg_240x240.jpg", QSize(240, 180), "jpeg"},
        {"/files/small.png_960x960.png", QSize(200, 100), "png"},
        {"/files/upper.PNG_960x960.PNG", QSize(200, 100), "png"},
        // Qualities 1 and 2 of the chat's bubbles and the file bubble's thumbnail.
        {"/files/big.jpg_960x960_40.jpg", QSize(960, 720), "jpeg"},
        {"/files/big.jpg_960x960_90.jpg", QSize(960, 720), "jpeg"},
        {"/files/upper.PNG_960x960_40.png", QSize(200, 100), "png"},
        // The extension picks the encoding.
        {"/files/small.png_100x100_90.jpg", QSize(100, 50), "jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = harness.http("GET", QString::fromUtf8(c.path));
        ASSERT_EQ(result.status, 200);
        EXPECT_EQ(QImage::fromData(result.body).size(), c.size);
        EXPECT_EQ(formatOf(result.body), c.format);
    }
    // A picture that already fits is answered with its stored bytes at full quality.
    EXPECT_EQ(harness.http("GET", QStringLiteral("/files/small.png_960x960.png")).body,
              read(path("small.png")));
    const auto low = harness.http("GET", QStringLiteral("/files/noisy.jpg_960x960_40.jpg")).body;
    const auto high = harness.http("GET", QStringLiteral("/files/noisy.jpg_960x960_90.jpg")).body;
    EXPECT_LT(low.size(), high.size());
    // The red of the source survives the re-encoding.
    const QImage reduced =
        QImage::fromData(harness.http("GET", QStringLiteral("/files/small.png_50x50_40.jpg")).body);
    const QColor centre = reduced.pixelColor(reduced.rect().center());
    EXPECT_GT(centre.red(), 230);
    EXPECT_LT(centre.green(), 30);
}

TEST_F(PictureVariants, MadeCopiesAreServedWithRangesAndKeptOutsideTheStoredFiles) {
    const QStringList before = QDir(filesDir()).entryList(QDir::Files);
    const auto whole = harness.http("GET", QStringLiteral("/files/big.jpg_960x960.jpg"));
    ASSERT_EQ(whole.status, 200);
    const auto head =
        harness.http("GET", QStringLiteral("/files/big.jpg_960x960.jpg"), {}, {{"Range", "bytes=0-1"}});
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(head.body, QByteArray("\xFF\xD8"));
    // Many distinct names add nothing to the stored files.
    for (int side = 10; side < 60; ++side) {
        ASSERT_EQ(harness.http("GET", QStringLiteral("/files/small.png_%1x%1_40.jpg").arg(side)).status, 200);
    }
    EXPECT_EQ(QDir(filesDir()).entryList(QDir::Files), before);
}

TEST_F(PictureVariants, NamesThatAreNoVariantOfAStoredFileAnswerNotFound) {
    {
        QFile huge(path("huge.png"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(pngHeaderClaiming(30000, 30000));
        QFile notes(path("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
    }
    ASSERT_EQ(harness.http("GET", QStringLiteral("/files/small.png_100x100.png")).status, 200);
    const char* cases[] = {
        "/files/missing.jpg_960x960.jpg",
        "/files/big.jpg_0x960.jpg",
        "/files/big.jpg_60000x60000.jpg",
        "/files/big.jpg_4096x4096.jpg", // each side allowed, the pixels not
        "/files/big.jpg_960x960_0.jpg",
        "/files/big.jpg_960x960_101.jpg",
        "/files/big.jpg_960x960_40",
        // A copy that was made is no source of another.
        "/files/small.png_100x100.png_20x20.png",
        "/files/x.bmp_100x100.png_20x20.png",
        // The source must be a picture.
        "/files/notes.txt_100x100_40.jpg",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(harness.http("GET", QString::fromUtf8(c)).status, 404);
    }
    // A name that climbs out is reduced to its base name, inside the folder.
    EXPECT_EQ(harness.http("GET", QStringLiteral("/files/..%2F..%2Fbig.jpg_960x960.jpg")).status, 200);
}

// A picture past what a decoder takes whole (36 megapixels, where Qt stops at 128 MB, some 32) is
// made small as it is decoded, a few rows at a time, turned as its EXIF orientation says; one
// past the server's own bound on pixels is refused with why, not answered as a name of nothing.
TEST_F(PictureVariants, ALargePictureIsMadeSmallAsItIsDecodedAndOneTooLargeIsRefusedWithWhy) {
    {
        QImage large(6000, 6000, QImage::Format_RGB32);
        large.fill(Qt::blue);
        QPainter painter(&large);
        painter.fillRect(0, 0, 3000, 3000, Qt::red);
        painter.end();
        ASSERT_TRUE(large.save(path("large.png"), "PNG"));
        // Stored 400 x 300 with its left half red; shown turned a quarter to the right, 300 x 400,
        // its top half red.
        QImage stored(400, 300, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        painter.begin(&stored);
        painter.fillRect(0, 0, 200, 300, Qt::red);
        painter.end();
        writeFile(path("turned.jpg"), test_media::jpegWithOrientation(stored, 6));
        QFile huge(path("huge.png"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(pngHeaderClaiming(30000, 30000));
    }
    const auto isRed = [](const QColor& colour) { return colour.red() > 200 && colour.blue() < 60; };
    const auto isBlue = [](const QColor& colour) { return colour.blue() > 200 && colour.red() < 60; };
    const struct {
        const char* path;
        QSize size;
        QPoint red;
        QPoint blue;
    } made[] = {
        {"/files/large.png_960x960.png", QSize(960, 960), QPoint(240, 240), QPoint(720, 720)},
        // The box is not square: fitted before the turn, the copy would be 75 x 100.
        {"/files/turned.jpg_60x200.jpg", QSize(60, 80), QPoint(30, 15), QPoint(30, 65)},
    };
    for (const auto& c : made) {
        SCOPED_TRACE(c.path);
        const auto answer = harness.http("GET", QString::fromUtf8(c.path));
        ASSERT_EQ(answer.status, 200) << answer.body.constData();
        const QImage copy = QImage::fromData(answer.body);
        EXPECT_EQ(copy.size(), c.size);
        EXPECT_TRUE(isRed(copy.pixelColor(c.red)));
        EXPECT_TRUE(isBlue(copy.pixelColor(c.blue)));
    }

    for (int asked = 0; asked < 2; ++asked) {
        const auto refused = harness.http("GET", QStringLiteral("/files/huge.png_100x100.png"));
        EXPECT_EQ(refused.status, 422);
        EXPECT_TRUE(refused.json().value("error").toString().contains("too large"))
            << refused.body.constData();
    }
}
