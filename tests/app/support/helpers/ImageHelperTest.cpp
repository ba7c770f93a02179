/*
 * Checks picture compression against a limit in kilobytes, the centre crop and the redrawing of
 * rotated photos. The pictures are made in memory: noise() gives data that JPEG compresses badly,
 * so the limits really bite, and marked() gives a bitmap whose single red pixel shows where a
 * corner ended up. Compressed results are decoded again to check their size, shape and colour.
 */
#include "ImageDataType.h"
#include "RVImageHelper.h"
#include "UprightImage.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// The fixed seed gives the same pixels on each run, so the encoded sizes are repeatable. The mask
// sets the alpha byte, which Format_RGB32 expects to be 0xff.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = random.generate() | 0xff000000u;
        }
    }
    return image;
}

// A landscape bitmap, white with a red top-left pixel.
QImage marked() {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    return image;
}

} // namespace

// A flat 64 by 64 picture is far below 150 KB, so no further step may follow the first encoding at
// quality 0.82; comparing the bytes proves it.
TEST(ImageHelperTest, DataThatFitsIsTheFirstEncoding) {
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    EXPECT_EQ(RVImageHelper::rv_compressImage(small, 150), ImageDataType::jpegData(small, 0.82));
}

// A picture with transparent parts (a sticker, a screenshot of a panel) compresses onto white,
// as the share thumbnails and the HEIC conversion do, not onto black.
TEST(ImageHelperTest, TransparentPartsCompressOntoWhite) {
    QImage clear(32, 32, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (const QByteArray& data :
         {RVImageHelper::rv_compressImage(clear, 150), RVImageHelper::rv_compressByQuality(clear, 150)}) {
        const QImage decoded = QImage::fromData(data, "JPEG");
        ASSERT_FALSE(decoded.isNull());
        // JPEG has no alpha and is lossy, so the test asks for nearly white, not exactly 255.
        EXPECT_GT(decoded.pixelColor(16, 16).lightness(), 240);
    }
}

TEST(ImageHelperTest, LargePicturesShrinkUnderTheLimit) {
    const QImage large = noise(600, 400);
    const QByteArray data = RVImageHelper::rv_compressImage(large, 30);
    EXPECT_LE(data.size(), 30 * 1024);
    const QImage decoded = QImage::fromData(data, "JPEG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_LT(decoded.width(), 600);
    // Shrinking must keep the 600 by 400 shape; the tolerance allows for whole-pixel sizes.
    EXPECT_NEAR(double(decoded.width()) / decoded.height(), 1.5, 0.05);

    EXPECT_LE(RVImageHelper::rv_compressBySize(large, 30).size(), 30 * 1024);
    // Lowering the quality alone keeps all the pixels, so 1 KB is out of reach here. Callers of
    // this method must not take a result as proof that the limit was met.
    EXPECT_FALSE(RVImageHelper::rv_compressByQuality(large, 1).isEmpty())
        << "gives its last try when nothing fits";
}

TEST(ImageHelperTest, AnImpossibleLimitEndsInsteadOfLooping) {
    const QByteArray data = RVImageHelper::rv_compressImage(noise(50, 50), 0);
    EXPECT_LE(data.size(), 1024);
}

TEST(ImageHelperTest, SmallPicturesAreSentWithAtLeastOneKilobyte) {
    // The length is cut to whole kilobytes, then four fifths of that is cut again: 3840 bytes is 3
    // KB, 2.4, so 2, and 153600 bytes is 150 KB, so 120. Below 2 KB this would give 0, which is
    // raised to 1.
    const std::pair<qsizetype, int> cases[] = {{0, 1},    {1023, 1},     {2047, 1},     {2048, 1},
                                               {3840, 2}, {102'400, 80}, {153'600, 120}};
    for (const auto& [length, limit] : cases) {
        EXPECT_EQ(RVImageHelper::smallPictureLimit(length), limit) << length;
    }
}

TEST(ImageHelperTest, CentreCropTakesTheMiddleSquare) {
    QImage strip(300, 100, QImage::Format_RGB32);
    strip.fill(Qt::red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 100; x < 200; ++x) {
            strip.setPixel(x, y, qRgb(0, 255, 0));
        }
    }
    // The middle 100 by 100 square is the green part, x from 100 to 199, and is then scaled to 50
    // by 50.
    const QImage square = RVImageHelper::rv_cutCenterImage(strip, QSize(50, 50));
    EXPECT_EQ(square.size(), QSize(50, 50));
    EXPECT_EQ(qGreen(square.pixel(25, 25)), 255);
    EXPECT_EQ(qRed(square.pixel(25, 25)), 0);
}

TEST(ImageHelperTest, PhotosAreRedrawnUpright) {
    struct Case {
        ImageOrientation orientation;
        QSize size;
        QPoint red;
    };
    // Quarter turns swap the sides, 4 by 2 becoming 2 by 4. For Right, a clockwise turn carries
    // the top-left pixel to the top-right, (1, 0); for Left it goes to the bottom-left, (0, 3).
    const Case cases[] = {
        {ImageOrientation::Right, {2, 4}, {1, 0}},         {ImageOrientation::Left, {2, 4}, {0, 3}},
        {ImageOrientation::Down, {4, 2}, {3, 1}},          {ImageOrientation::UpMirrored, {4, 2}, {3, 0}},
        {ImageOrientation::DownMirrored, {4, 2}, {0, 1}},  {ImageOrientation::LeftMirrored, {2, 4}, {0, 0}},
        {ImageOrientation::RightMirrored, {2, 4}, {1, 3}},
    };
    for (const auto& test : cases) {
        const QImage upright = fixOrientation(marked(), test.orientation);
        EXPECT_EQ(upright.size(), test.size) << int(test.orientation);
        EXPECT_EQ(upright.pixel(test.red), qRgb(255, 0, 0)) << int(test.orientation);
    }
    const QImage up = marked();
    // An equal cache key means the same image data came back, with no redraw or copy.
    EXPECT_EQ(fixOrientation(up, ImageOrientation::Up).cacheKey(), up.cacheKey());
}
