#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The header of a PNG that claims the size and holds no pixels: enough for a reader to
// learn how much it would have to allocate.
QByteArray pngHeaderClaiming(quint32 width, quint32 height) {
    QByteArray ihdr("IHDR");
    char number[4];
    qToBigEndian(width, number);
    ihdr.append(number, 4);
    qToBigEndian(height, number);
    ihdr.append(number, 4);
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : ihdr) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    qToBigEndian(quint32(13), number);
    png.append(number, 4);
    png.append(ihdr);
    qToBigEndian(~crc, number);
    png.append(number, 4);
    return png;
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
        // A source that would decode past the bound.
        "/files/huge.png_100x100.png",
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
