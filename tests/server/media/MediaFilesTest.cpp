/*
 * Drives a running server over HTTP and checks what it makes of media files placed straight into
 * its files directory. A test first writes its media to disk, then either asks for a sized preview
 * by a name such as clip.mp4_160x160.jpg, or pushes a message that names the file. Previews are
 * judged by status, size and pixels. Pushes are judged by reading back the message stored for the
 * user, so a file has to exist before the request that names it.
 */
#include "LocalImageServer.h"
#include "MediaProbe.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class MediaFiles : public ::testing::Test {
protected:
    // Tests write here before any request is made, so the directory cannot be left for the server
    // to create; mkpath also succeeds when it already exists.
    void SetUp() override { QDir().mkpath(filesDir()); }
    QString filesDir() { return harness.server().context().filesDir; }
    QString path(const QString& name) { return QDir(filesDir()).filePath(name); }
    // Returns void because ASSERT_TRUE needs it. A failed open ends only this helper, and the
    // calling test runs on with the failure recorded.
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    QByteArray read(const QString& name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The content of the newest message stored for user 10001.
    QJsonObject lastContent() {
        // The content is JSON held as text inside the JSON reply, hence the second parse. At least
        // one message must be stored, as last() needs a non-empty array. Text that is no JSON
        // object comes back as an empty object.
        const QJsonArray messages =
            harness.get(QStringLiteral("messages?uid=10001")).value(QStringLiteral("messages")).toArray();
        const QString text = messages.last().toObject().value(QStringLiteral("content")).toString();
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    ServerHarness::HttpResult push(const QJsonObject& fields) {
        // The copy lets uid and from be set last, replacing any the caller passed, so the message
        // lands with the user that lastContent() reads.
        QJsonObject body = fields;
        body.insert(QStringLiteral("uid"), 10001);
        body.insert(QStringLiteral("from"), 90001);
        return harness.http("POST", QStringLiteral("/control/push"), QJsonDocument(body).toJson(),
                            {{"Content-Type", "application/json"}});
    }

    // Declared before the harness so that it is built first and destroyed last, outliving the
    // server.
    TempHome home;
    ServerHarness harness;
};

// The mean colour difference of two pictures of one size, sampled on a grid.
double meanDifference(const QImage& a, const QImage& b) {
    // The result is per colour channel, from 0 to 255. A 160x120 picture gives 20 by 15 points, so
    // 900 samples. Pictures under 5 pixels on a side give none and return 255, which fails a
    // closeness check instead of passing it. The second picture must be at least as large as the
    // first.
    double total = 0;
    int samples = 0;
    for (int y = 4; y < a.height(); y += 8) {
        for (int x = 4; x < a.width(); x += 8) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            total +=
                std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            samples += 3;
        }
    }
    return samples ? total / samples : 255;
}

} // namespace

// The asked size is a box to fit within: 320x240 in 160x160 scales by 0.5 to 160x120, while
// 960x960 would need a factor of 3 and so leaves the size alone.
TEST_F(MediaFiles, AVideosPosterIsItsFirstFrameAtTheAskedSize) {
    ASSERT_TRUE(test_media::writeVideo(path(QStringLiteral("clip.mp4")), QSize(320, 240), 10, false));
    const QImage firstFrame = MediaProbe::orientedFrame(path(QStringLiteral("clip.mp4")), 0);
    ASSERT_FALSE(firstFrame.isNull());
    const struct {
        const char* name;
        QSize size;
    } cases[] = {
        {"clip.mp4_160x160.jpg", QSize(160, 120)},    // the bubble's poster
        {"clip.mp4_960x960_90.jpg", QSize(320, 240)}, // the browser's, never enlarged
        {"clip.mp4_960x960_40.jpg", QSize(320, 240)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = harness.http("GET", QStringLiteral("/files/") + QString::fromUtf8(c.name));
        ASSERT_EQ(result.status, 200);
        const QImage poster = QImage::fromData(result.body);
        // Must stop the test on a mismatch, since the comparison below reads both pictures at the
        // same coordinates.
        ASSERT_EQ(poster.size(), c.size);
        // JPEG loss and a different scaler shift the pixels a little, so the match is by mean
        // difference, not equality.
        EXPECT_LT(meanDifference(poster,
                                 firstFrame.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  12.0);
    }
    // The frame was decoded once and kept on disk for the next sizes.
    const QDir posters(QFileInfo(filesDir()).absolutePath() + QStringLiteral("/posters"));
    EXPECT_EQ(posters.entryList(QDir::Files).size(), 1);
}

TEST_F(MediaFiles, AVideoThatDoesNotDecodeHasNoPoster) {
    // Serves twice: its first bytes make the cut file, and the intact file is asked for at the
    // end.
    ASSERT_TRUE(test_media::writeVideo(path(QStringLiteral("whole.mp4")), QSize(320, 240), 10, false));
    write(QStringLiteral("cut.mp4"), read(QStringLiteral("whole.mp4")).left(700));
    write(QStringLiteral("noise.mp4"), QByteArray(4096, '\x5A'));
    write(QStringLiteral("empty.mov"), {});
    for (const char* name : {"cut.mp4_160x160.jpg", "noise.mp4_160x160.jpg", "empty.mov_960x960_40.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(harness.http("GET", QStringLiteral("/files/") + QString::fromUtf8(name)).status, 404);
    }
    // The server still answers the next asker.
    EXPECT_EQ(harness.http("GET", QStringLiteral("/files/whole.mp4_160x160.jpg")).status, 200);
}

TEST_F(MediaFiles, AGifsSmallPreviewIsTheStoredAnimation) {
    // The 300 is the side in pixels, larger than the 240 asked for, so a rescaled answer could not
    // equal the stored bytes.
    const QByteArray gif = makeGif({Qt::red, Qt::blue}, 10, 300);
    write(QStringLiteral("anim.gif"), gif);
    const auto result = harness.http("GET", QStringLiteral("/files/anim.gif_240x240.gif"));
    ASSERT_EQ(result.status, 200);
    EXPECT_EQ(result.body, gif);
}

TEST_F(MediaFiles, CustomerServicePushesEveryKindWithTheFieldsTheClientReads) {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path(QStringLiteral("photo.jpg")), "JPEG"));
    write(QStringLiteral("anim.gif"), makeGif({Qt::red, Qt::blue}, 10, 40));
    // The 50 gives the 2.0 seconds expected below, so the two must change together.
    ASSERT_TRUE(test_media::writeVideo(path(QStringLiteral("clip.mp4")), QSize(320, 240), 50, false));
    ASSERT_TRUE(test_media::writeTone(path(QStringLiteral("voice.wav")), "wav", 3.0));
    write(QStringLiteral("report.pdf"), QByteArray(1234, 'p'));
    const QString base = harness.baseUrl().toString() + QStringLiteral("/files/");

    ASSERT_EQ(push({{"type", 3}, {"file", "photo.jpg"}}).status, 200);
    QJsonObject content = lastContent();
    EXPECT_EQ(content.value("url").toString(), base + "photo.jpg");
    // Numbers are expected as JSON strings: toString() on a JSON number yields an empty string and
    // would fail here.
    EXPECT_EQ(content.value("width").toString(), "640");
    EXPECT_EQ(content.value("height").toString(), "480");

    // An address the server gave out names the same stored file.
    ASSERT_EQ(push({{"type", 3}, {"file", base + "anim.gif"}}).status, 200);
    content = lastContent();
    EXPECT_EQ(content.value("url").toString(), base + "anim.gif");
    EXPECT_EQ(content.value("width").toString(), "40");

    ASSERT_EQ(push({{"type", 8}, {"file", "clip.mp4"}}).status, 200);
    content = lastContent();
    EXPECT_EQ(content.value("width").toString(), "320");
    EXPECT_EQ(content.value("height").toString(), "240");
    EXPECT_NEAR(content.value("duration").toString().toDouble(), 2.0, 0.1);
    EXPECT_EQ(content.value("size").toString(), QString::number(QFileInfo(path("clip.mp4")).size()));

    ASSERT_EQ(push({{"type", 5}, {"file", "voice.wav"}}).status, 200);
    EXPECT_NEAR(lastContent().value("duration").toString().toDouble(), 3.0, 0.1);

    ASSERT_EQ(push({{"type", 6}, {"file", "report.pdf"}, {"filename", "季度报告.pdf"}}).status, 200);
    content = lastContent();
    EXPECT_EQ(content.value("filename").toString(), "季度报告.pdf");
    EXPECT_EQ(content.value("size").toString(), "1234");
    EXPECT_EQ(content.value("url").toString(), base + "report.pdf");

    ASSERT_EQ(push({{"type", 4},
                    {"content", "人民广场"},
                    {"filename", "上海市黄浦区"},
                    {"longitude", 121.4737},
                    {"latitude", "31.2304"}})
                  .status,
              200);
    // Longitude was pushed as a number and latitude as text, yet both are stored as text with
    // their digits unchanged.
    content = lastContent();
    EXPECT_EQ(content.value("content").toString(), "人民广场");
    EXPECT_EQ(content.value("longitude").toString(), "121.4737");
    EXPECT_EQ(content.value("latitude").toString(), "31.2304");

    // The files named here without a note on their kind do not exist under the files directory by
    // that name. The others were written above, so their refusal has to come from their content
    // not fitting the type. Qt converts "nan" to a double successfully, so a conversion check
    // alone would let it through, and 200 lies beyond the 180 degree limit of longitude.
    const QJsonObject refused[] = {
        {{"type", 3}, {"file", "missing.jpg"}},
        {{"type", 3}, {"file", "../../etc/passwd"}},
        {{"type", 3}, {"file", "report.pdf"}}, // no picture
        {{"type", 8}, {"file", "photo.jpg"}},  // no video
        {{"type", 5}, {"file", "report.pdf"}}, // no sound
        {{"type", 4}, {"longitude", "nan"}, {"latitude", 31}},
        {{"type", 4}, {"longitude", 200}, {"latitude", 31}},
    };
    for (const auto& body : refused) {
        SCOPED_TRACE(QJsonDocument(body).toJson().toStdString());
        EXPECT_EQ(push(body).status, 400);
    }
}
