// Recording, playback and cameras on a machine where the multimedia module cannot be opened.
// This program does not link Qt Multimedia, and loads a Qt Multimedia that has none of its calls
// before anything asks for the module: the module then fails to open as it would beside an
// unfit Qt Multimedia. The loader keeps that answer for the whole process.
#include "AudioPlayer.h"
#include "CameraFeed.h"
#include "CaptureDevice.h"
#include "ClipPlayer.h"
#include "DeviceSources.h"
#include "FilePreviewView.h"
#include "LiveMicrophone.h"
#include "MultimediaModule.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

const QString kSound = QStringLiteral(LANXU_SOUND_FILE); // a WAV file the codecs module reads

class MissingMultimediaModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(dlopen(UNFIT_QT_MULTIMEDIA, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
        ASSERT_EQ(MultimediaModule::backend(), nullptr) << "the multimedia module opened after all";
        DeviceSources::setKind(DeviceSourceKind::Real);
    }
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        AudioPlayer::setUseVirtualEngine(std::nullopt);
    }

    [[nodiscard]] int moduleLogLines() const {
        int count = 0;
        for (const QString& line : m_log.lines()) {
            count += line.contains(QLatin1String("lanxu_multimedia")) ? 1 : 0;
        }
        return count;
    }

    testing_support::CapturedLog m_log; // from before the first call
    testing_support::TempHome m_home;
};

TEST_F(MissingMultimediaModule, TheMachineHasNoMicrophoneNorCameraAndTheReasonIsLoggedOnce) {
    EXPECT_TRUE(
        MultimediaModule::missingText().startsWith(QLatin1String("the multimedia module is missing: ")))
        << MultimediaModule::missingText().toStdString();

    EXPECT_FALSE(LiveMicrophone::hasInputDevice());
    QString error;
    EXPECT_EQ(LiveMicrophone::open(16000, &error), nullptr);
    EXPECT_EQ(error, LiveMicrophone::kNoInputText);

    EXPECT_TRUE(CaptureDevice::devices(CaptureMediaType::Video).isEmpty());
    EXPECT_TRUE(CaptureDevice::devices(CaptureMediaType::Audio).isEmpty());
    EXPECT_EQ(CaptureDevice::defaultDevice(CaptureMediaType::Video), nullptr);

    // A camera that was there a moment ago gives no pictures, and its torch is left alone.
    auto camera = std::make_shared<CaptureDevice>(CaptureMediaType::Video, CaptureDevicePosition::Back,
                                                  QByteArrayLiteral("/dev/video0"));
    int frames = 0;
    {
        CameraFeed feed(camera, [&frames](const QImage&) { ++frames; });
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(camera->hasTorch());

    EXPECT_EQ(moduleLogLines(), 1) << m_log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(MissingMultimediaModule, PlayersReportAnErrorAndThePreviewShowsItsCard) {
    ClipPlayer clip;
    clip.setSource(kSound);
    clip.play();
    EXPECT_EQ(clip.rate(), 0.0);
    EXPECT_TRUE(clip.hasError());
    std::optional<bool> sought;
    clip.seek(1.0, [&sought](bool finished) { sought = finished; });
    ASSERT_TRUE(testing_support::waitFor([&] { return sought.has_value(); }));
    EXPECT_FALSE(*sought);

    // The real engine, as the client uses it: the file decodes, so there is a player, but the
    // play breaks down after the call, as an unplayable file's would.
    AudioPlayer::setUseVirtualEngine(false);
    std::unique_ptr<AudioPlayer> voice = AudioPlayer::createWithFile(kSound);
    ASSERT_NE(voice, nullptr);
    std::optional<bool> finished;
    QObject::connect(voice.get(), &AudioPlayer::didFinishPlaying, [&finished](bool ok) { finished = ok; });
    EXPECT_TRUE(voice->play());
    EXPECT_FALSE(finished.has_value());
    ASSERT_TRUE(testing_support::waitFor([&] { return finished.has_value(); }));
    EXPECT_FALSE(*finished);
    EXPECT_FALSE(voice->isPlaying());

    FilePreviewView view;
    view.resize(375, 600);
    for (const QString& name : {QStringLiteral("song.wav"), QStringLiteral("clip.mp4")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_home.path() + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::copy(kSound, path));
        view.setFilePath(path);
        EXPECT_EQ(view.kind(), FilePreviewView::Kind::Card);
        EXPECT_EQ(view.player(), nullptr);
        EXPECT_EQ(view.playButton(), nullptr);
        const auto* reason = view.findChild<QLabel*>(QStringLiteral("reason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->text(), QStringLiteral("此文件暂时无法预览，可用其他应用打开"));
    }

    EXPECT_EQ(moduleLogLines(), 1) << m_log.lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace
