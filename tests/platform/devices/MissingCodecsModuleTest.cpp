// The media calls on a machine where the codecs module cannot be opened. This program links
// neither FFmpeg nor libheif, and loads a libheif that has none of libheif's calls before
// anything asks for the module: the module then fails to open as it would beside an unfit
// libheif. The loader keeps that answer for the whole process.
#include "AacAdtsWriter.h"
#include "AacToWav.h"
#include "AssetWriter.h"
#include "AudioDurationProbe.h"
#include "ImageDataType.h"
#include "MediaCodecsModule.h"
#include "MediaProbe.h"
#include "VideoTranscoder.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

const QString kSound = QStringLiteral(LANXU_SOUND_FILE); // a WAV file FFmpeg reads

class MissingCodecsModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(dlopen(UNFIT_LIBHEIF, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
        ASSERT_EQ(MediaCodecsModule::codecs(), nullptr) << "the codecs module opened after all";
    }

    testing_support::CapturedLog m_log; // from before the first call
    testing_support::TempHome m_home;
};

TEST_F(MissingCodecsModule, ProbesAndDecodingFailAsForAnUnreadableFileAndTheReasonIsLoggedOnce) {
    EXPECT_TRUE(MediaCodecsModule::missingText().startsWith(QLatin1String("the media module is missing: ")));
    EXPECT_TRUE(MediaCodecsModule::missingText().contains(QLatin1String("heif")))
        << MediaCodecsModule::missingText().toStdString();

    EXPECT_FALSE(MediaProbe::videoInfo(kSound).has_value());
    EXPECT_TRUE(MediaProbe::posterFrame(kSound, 0).isNull());
    EXPECT_TRUE(MediaProbe::orientedFrame(kSound, 0, 1000).isNull());
    EXPECT_FALSE(AudioDurationProbe::secondsOfFile(kSound).has_value());

    const QString wav = m_home.path() + QStringLiteral("/out.wav");
    EXPECT_EQ(aac_to_wav(kSound.toUtf8().constData(), wav.toUtf8().constData(), 16000, 1), -2);
    EXPECT_FALSE(QFile::exists(wav));

    // HEIC needs the module; the other kinds are Qt's and still decode.
    QByteArray heic("\0\0\0\x18"
                    "ftypheic\0\0\0\0mif1heic",
                    24);
    ASSERT_TRUE(ImageDataType::isHeif(heic));
    EXPECT_TRUE(ImageDataType::decode(heic).isNull());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    EXPECT_EQ(ImageDataType::decode(png).size(), QSize(8, 6));
    EXPECT_FALSE(ImageDataType::jpegData(picture, 0.8).isEmpty());

    // What needs no codec still answers.
    MediaProbe::VideoInfo turned;
    turned.size = QSize(640, 360);
    turned.preferredTransform = QTransform(0, 1, -1, 0, 360, 0);
    EXPECT_EQ(MediaProbe::displaySize(turned), QSize(360, 640));
    EXPECT_EQ(VideoTranscoder::fittedSize({1920, 1080}, {960, 540}), QSize(960, 540));

    int moduleLines = 0;
    for (const QString& line : m_log.lines()) {
        moduleLines += line.contains(QLatin1String("lanxu_codecs")) ? 1 : 0;
    }
    EXPECT_EQ(moduleLines, 1) << m_log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(MissingCodecsModule, WritersDoNotStartAndSayWhy) {
    const QString aac = m_home.path() + QStringLiteral("/voice.aac");
    AacAdtsWriter voice;
    EXPECT_FALSE(voice.open(aac, 16000));
    EXPECT_FALSE(voice.isOpen());
    EXPECT_FALSE(voice.write(std::vector<int16_t>(2048, 100)));
    EXPECT_FALSE(voice.close());
    EXPECT_FALSE(QFile::exists(aac));

    const QString clip = m_home.path() + QStringLiteral("/clip.mp4");
    AssetWriter writer(clip);
    AssetWriter::VideoSettings video;
    video.size = QSize(320, 240);
    video.averageBitRate = 500'000;
    EXPECT_FALSE(AssetWriter::canApplyVideoSettings(video));
    EXPECT_FALSE(writer.addVideoInput(video, QTransform()));
    EXPECT_TRUE(writer.addAudioInput(AssetWriter::AudioSettings{}));
    EXPECT_FALSE(writer.startWriting());
    EXPECT_EQ(writer.status(), AssetWriter::Status::Failed);
    EXPECT_TRUE(writer.errorText().startsWith(QLatin1String("the media module is missing")))
        << writer.errorText().toStdString();
    writer.startSession(0);
    CaptureSampleBuffer sound;
    sound.format = {CaptureMediaType::Audio, {}, 44100, 1};
    sound.samples.assign(1024, 0.1f);
    EXPECT_FALSE(writer.append(sound));
    writer.finishWriting();
    EXPECT_EQ(writer.status(), AssetWriter::Status::Failed);
    EXPECT_FALSE(QFile::exists(clip));

    const QString exported = m_home.path() + QStringLiteral("/export.mp4");
    const QString error = VideoTranscoder::transcode(kSound, exported, {});
    EXPECT_TRUE(error.startsWith(QLatin1String("the media module is missing"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(exported));
}

} // namespace
