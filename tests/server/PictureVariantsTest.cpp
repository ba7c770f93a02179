/*
 * Checks how the server answers for a picture whose name carries a box size and an extension after
 * the original's name. The fixture writes two originals into the server's files folder, and a
 * table of paths is then fetched over HTTP, comparing status and decoded dimensions. The last
 * checks depend on the first table row, because that request is what puts the reduced copy on
 * disk.
 */
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class PictureVariants : public ::testing::Test {
protected:
    void SetUp() override {
        // Saving an image does not create missing folders, so the folder has to exist first.
        QDir().mkpath(filesDir());
        // The sides are 4:3, so a 960 box gives 4000 x 0.24 = 960 by 3000 x 0.24 = 720, and a 240
        // box gives 240 by 180.
        QImage picture(4000, 3000, QImage::Format_RGB32);
        picture.fill(QColor(0x34, 0x98, 0xDB));
        ASSERT_TRUE(picture.save(QDir(filesDir()).filePath(QStringLiteral("big.jpg")), "JPEG"));
        // Smaller than the 960 box on both sides, which makes it the case that must keep its own
        // size.
        QImage small(200, 100, QImage::Format_RGB32);
        small.fill(Qt::red);
        ASSERT_TRUE(small.save(QDir(filesDir()).filePath(QStringLiteral("small.png")), "PNG"));
    }
    QString filesDir() { return harness.server().context().filesDir; }

    TempHome home;
    ServerHarness harness;
};

} // namespace

TEST_F(PictureVariants, AReducedCopyFitsTheAskedBoxAndIsKeptBesideThePicture) {
    const struct {
        QString path;
        int status;
        QSize size; // of the answer, when it is a picture
    } cases[] = {
        {QStringLiteral("/files/big.jpg_960x960.jpg"), 200, QSize(960, 720)},
        {QStringLiteral("/files/big.jpg_240x240.jpg"), 200, QSize(240, 180)},
        // Never enlarged.
        {QStringLiteral("/files/small.png_960x960.png"), 200, QSize(200, 100)},
        {QStringLiteral("/files/missing.jpg_960x960.jpg"), 404, {}},
        {QStringLiteral("/files/big.jpg_0x960.jpg"), 404, {}},
        {QStringLiteral("/files/big.jpg_99999x960.jpg"), 404, {}},
        // A name that climbs out is reduced to its base name, inside the folder.
        {QStringLiteral("/files/..%2F..%2Fbig.jpg_960x960.jpg"), 200, QSize(960, 720)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto result = harness.http("GET", c.path);
        EXPECT_EQ(result.status, c.status);
        // A default QSize is invalid, so the 404 rows skip the decoding.
        if (c.size.isValid()) {
            EXPECT_EQ(QImage::fromData(result.body).size(), c.size);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(filesDir()).filePath(QStringLiteral("big.jpg_960x960.jpg"))));
    // The stored copy is served with ranges like any file.
    const auto head =
        harness.http("GET", QStringLiteral("/files/big.jpg_960x960.jpg"), {}, {{"Range", "bytes=0-1"}});
    EXPECT_EQ(head.status, 206);
    // The range counts both ends, so 0-1 is two bytes, and these are the two that open a JPEG
    // file.
    EXPECT_EQ(head.body, QByteArray("\xFF\xD8"));
}
