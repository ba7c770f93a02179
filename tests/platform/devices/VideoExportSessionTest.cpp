/*
 * Runs exports through VideoExportSession on generated Matroska files and checks the final status,
 * the file left behind and, through probe, what it holds. startExport configures a session and
 * begins the work; a test then waits for the completion count to reach 1 before it reads the
 * outcome. The last test needs no files and checks only the size arithmetic of VideoTranscoder.
 */
#include "VideoExportSession.h"
#include "TestMedia.h"
#include "VideoTranscoder.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct Export {
    std::shared_ptr<VideoExportSession> session;
    // A count rather than a flag, so that a second completion seen by the wait would not pass as
    // one.
    int completions = 0;
};

// The Export lives on the heap, so the raw pointer in the callback stays valid when the unique_ptr
// is handed over. The caller must keep it until the completion has run.
std::unique_ptr<Export> startExport(const QString& source, const QString& output, const QString& preset) {
    auto run = std::make_unique<Export>();
    run->session = std::make_shared<VideoExportSession>(source, preset);
    run->session->setOutputPath(output);
    run->session->setOutputFileType(VideoExportSession::kFileTypeMPEG4);
    run->session->setShouldOptimizeForNetworkUse(true);
    Export* raw = run.get();
    run->session->exportAsynchronously([raw] { ++raw->completions; });
    return run;
}

} // namespace

TEST(VideoExportSessionTest, VideosAreFittedInto960By540AsH264AndAac) {
    QTemporaryDir dir;
    const struct {
        QSize source;
        bool sound;
        QSize expected;
    } cases[] = {
        {{1280, 720}, true, {960, 540}},
        {{720, 1280}, false, {540, 960}}, // portrait: the box turns with the picture
        {{320, 240}, true, {320, 240}},   // never enlarged
    };
    for (const auto& c : cases) {
        // The size in the name keeps the sources and outputs of the cases apart in one folder.
        const QString source =
            dir.filePath(QStringLiteral("in_%1x%2.mkv").arg(c.source.width()).arg(c.source.height()));
        ASSERT_TRUE(test_media::writeVideo(source, c.source, 25, c.sound));
        const QString output = source + ".mp4";
        auto run = startExport(source, output, VideoExportSession::kPreset960x540);
        EXPECT_EQ(run->session->status(), VideoExportSession::Status::Exporting);
        ASSERT_TRUE(waitFor([&] { return run->completions == 1; }, 60000));
        EXPECT_EQ(run->session->status(), VideoExportSession::Status::Completed)
            << run->session->errorText().toStdString();
        const test_media::Probe probe = test_media::probe(output);
        EXPECT_EQ(probe.size, c.expected);
        EXPECT_EQ(probe.videoCodec, "h264");
        EXPECT_EQ(probe.audioCodec, c.sound ? "aac" : "");
        // The source has 25 frames at 25 per second, hence one second.
        EXPECT_NEAR(probe.seconds, 1.0, 0.2);
    }
}

TEST(VideoExportSessionTest, BadSourcesFailAndCancelledExportsLeaveNoFile) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.mov");
    QFile file(garbage);
    file.open(QIODevice::WriteOnly);
    file.write("this is not a movie");
    file.close();
    auto bad = startExport(garbage, dir.filePath("bad.mp4"), VideoExportSession::kPreset960x540);
    ASSERT_TRUE(waitFor([&] { return bad->completions == 1; }));
    EXPECT_EQ(bad->session->status(), VideoExportSession::Status::Failed);
    EXPECT_FALSE(bad->session->errorText().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.mp4")));

    const QString source = dir.filePath("long.mkv");
    // Ten seconds of video, so that there is real work to interrupt when the cancel follows the
    // start at once.
    ASSERT_TRUE(test_media::writeVideo(source, {1280, 720}, 250, true));
    auto cancelled = startExport(source, dir.filePath("cancelled.mp4"), VideoExportSession::kPreset960x540);
    cancelled->session->cancelExport();
    ASSERT_TRUE(waitFor([&] { return cancelled->completions == 1; }, 60000));
    EXPECT_EQ(cancelled->session->status(), VideoExportSession::Status::Cancelled);
    EXPECT_FALSE(QFile::exists(dir.filePath("cancelled.mp4")));

    // Without an output path the failure must still arrive through the completion callback.
    VideoExportSession noOutput(source, VideoExportSession::kPreset960x540);
    int completions = 0;
    noOutput.exportAsynchronously([&completions] { ++completions; });
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    EXPECT_EQ(noOutput.status(), VideoExportSession::Status::Failed);
}

TEST(VideoExportSessionTest, FittedSizes) {
    EXPECT_EQ(VideoTranscoder::fittedSize({1920, 1080}, {960, 540}), QSize(960, 540));
    EXPECT_EQ(VideoTranscoder::fittedSize({1080, 1920}, {960, 540}), QSize(540, 960));
    EXPECT_EQ(VideoTranscoder::fittedSize({361, 640}, {960, 540}), QSize(360, 640)); // even sizes
    // The width is the tighter limit here: 960 / 2000 = 0.48, and 500 * 0.48 = 240.
    EXPECT_EQ(VideoTranscoder::fittedSize({2000, 500}, {960, 540}), QSize(960, 240));
    // Already inside the box, so the size is not scaled, only taken down to even numbers.
    EXPECT_EQ(VideoTranscoder::fittedSize({321, 241}, {960, 540}), QSize(320, 240));
    // An empty source still gives the smallest even size, not zero.
    EXPECT_EQ(VideoTranscoder::fittedSize({0, 0}, {960, 540}), QSize(2, 2));
}
