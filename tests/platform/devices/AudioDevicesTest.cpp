#include "AacToWav.h"
#include "AudioDurationProbe.h"
#include "AudioPlayer.h"
#include "AudioRecorder.h"
#include "AudioSession.h"
#include "Clock.h"
#include "DeviceSources.h"
#include "LiveMicrophone.h"
#include "Microphone.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"
#include "Permissions.h"
#include "ProximitySensor.h"
#include "TestMedia.h"

#include "PrivateSoundServer.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString pathIn(const testing_support::TempHome& home, const char* name) {
    return home.path() + QLatin1Char('/') + QLatin1String(name);
}

// Records for the given virtual seconds, taking the meter every tenth of a second.
double recordFor(AudioRecorder& recorder, double seconds) {
    double loudest = -160;
    for (double t = 0; t < seconds - 1e-9; t += 0.1) {
        Clock::advance(0.1);
        recorder.updateMeters();
        loudest = std::max(loudest, recorder.averagePowerForChannel(0));
    }
    return loudest;
}

class AudioDevicesTest : public ::testing::Test {
protected:
    void TearDown() override {
        Microphone::shared().useSine();
        AudioSession::shared().reset();
        Permissions::shared().reset();
    }
    testing_support::TempHome m_home;
    VirtualTimeScope m_time;
};

// The recorder on the system's default input, in real time. Each case has a process of its own
// (CTest runs them so), and with it a private sound server of its own.
class LiveRecordingTest : public ::testing::Test {
protected:
    void SetUp() override { DeviceSources::setKind(DeviceSourceKind::Real); }
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        AudioSession::shared().reset();
        Permissions::shared().reset();
    }
    testing_support::TempHome m_home;
};

} // namespace

TEST_F(LiveRecordingTest, RecorderTakesTheDefaultInputWithItsLevelAndStopsAtItsOwnLimit) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    ASSERT_TRUE(LiveMicrophone::hasInputDevice()) << "the sine source is the default input";
    QString error;
    auto recorder = AudioRecorder::create(pathIn(m_home, "live.aac"), 16000, &error);
    ASSERT_TRUE(recorder) << error.toStdString();
    recorder->setMeteringEnabled(true);
    // The sine source hands over its sound in blocks of two seconds.
    ASSERT_TRUE(recorder->recordForDuration(4.0));
    double loudest = -160;
    ASSERT_TRUE(testing_support::waitFor(
        [&] {
            recorder->updateMeters();
            loudest = std::max(loudest, recorder->averagePowerForChannel(0));
            return !recorder->isRecording();
        },
        15000));
    EXPECT_GT(loudest, -40.0) << "the meter follows the input's samples";

    const auto seconds = AudioDurationProbe::secondsOfFile(recorder->path());
    ASSERT_TRUE(seconds);
    EXPECT_GT(*seconds, 1.5);
    EXPECT_LT(*seconds, 4.0 + 0.15) << "nothing past the limit is written";
    const auto frequency = test_media::dominantFrequency(recorder->path());
    ASSERT_TRUE(frequency);
    EXPECT_NEAR(*frequency, testing_support::PrivateSoundServer::kSineHz, 10.0)
        << "the input's tone, not the stand-in's 440 Hz";
}

// The sine source hands its sound over in blocks of two seconds, the first at once with what it
// held from before the opening: a recording finished a second after its opening has none of its
// own sound yet, and waits for it. Its file then holds the time from the opening to the finish,
// nothing from before the opening nor after the finish: also when the sound server is stopped
// across the finish and answers only later, with what its input heard meanwhile.
TEST_F(LiveRecordingTest, AFinishedRecordingWaitsForWhatTheInputStillHeldAndKeepsOnlyItsOwnTime) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    struct Row {
        const char* name;
        bool stalledAcrossTheFinish;
    };
    for (const Row row :
         {Row{"a server that answers", false}, Row{"a server stopped across the finish", true}}) {
        SCOPED_TRACE(row.name);
        QElapsedTimer since;
        since.start();
        QString error;
        auto recorder = AudioRecorder::create(pathIn(m_home, "finished.aac"), 16000, &error);
        ASSERT_TRUE(recorder) << error.toStdString();
        const double opening = double(since.elapsed()) / 1000.0;
        ASSERT_TRUE(recorder->recordForDuration(60.0));
        // Seconds after the opening, which a busy machine may make late.
        const auto recordUntil = [&](double seconds) {
            return testing_support::waitFor([&] {
                (void)recorder->isRecording();
                return double(since.elapsed()) / 1000.0 >= opening + seconds;
            });
        };
        ASSERT_TRUE(recordUntil(1.0));
        const testing_support::SoundServerGoesOnAtTheEnd goesOn;
        if (row.stalledAcrossTheFinish) {
            ASSERT_TRUE(testing_support::PrivateSoundServer::setStopped(true, &reason))
                << reason.toStdString();
            ASSERT_TRUE(recordUntil(1.5));
        }

        bool completed = false;
        EXPECT_FALSE(recorder->finish([&] { completed = true; })) << "the end of what it heard is on its way";
        const double finishedAt = double(since.elapsed()) / 1000.0;
        EXPECT_FALSE(completed);
        if (row.stalledAcrossTheFinish) {
            // The input goes on hearing while the server is stopped; it hands that over once back.
            QTest::qWait(800);
            ASSERT_TRUE(testing_support::PrivateSoundServer::setStopped(false, &reason))
                << reason.toStdString();
        }
        ASSERT_TRUE(testing_support::waitFor([&] { return completed; }));
        EXPECT_FALSE(recorder->inputLost());
        EXPECT_GE(recorder->recordedSeconds(), finishedAt - opening - 0.1) << "opened in " << opening << " s";
        EXPECT_LE(recorder->recordedSeconds(), finishedAt + 0.05);
        const auto seconds = AudioDurationProbe::secondsOfFile(recorder->path());
        ASSERT_TRUE(seconds) << "the file is complete";
        EXPECT_NEAR(*seconds, recorder->recordedSeconds(), 0.15); // the encoder's priming and last frames
        const auto frequency = test_media::dominantFrequency(recorder->path());
        ASSERT_TRUE(frequency);
        EXPECT_NEAR(*frequency, testing_support::PrivateSoundServer::kSineHz, 10.0);
    }
}

// A suspended input hands over nothing more while its server answers as ever: the recording ends
// as one whose input was lost, whether it goes on (the server's word on the stream's time shows it
// falling behind the clock) or is finished while suspended, the input hearing again right after
// (its time at the finish is short of the time since the opening). What it kept is not what was
// said.
TEST_F(LiveRecordingTest, ARecordingWhoseInputIsSuspendedEndsWithTheInputLost) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    const QString& source = testing_support::PrivateSoundServer::kDefaultSource;
    struct Row {
        const char* name;
        bool finishedWhileSuspended;
    };
    for (const Row row : {Row{"still recording", false}, Row{"finished while suspended", true}}) {
        SCOPED_TRACE(row.name);
        QString error;
        auto recorder = AudioRecorder::create(pathIn(m_home, "suspended.aac"), 16000, &error);
        ASSERT_TRUE(recorder) << error.toStdString();
        ASSERT_TRUE(recorder->recordForDuration(60.0));
        QElapsedTimer since;
        since.start();
        ASSERT_TRUE(
            testing_support::waitFor([&] { return recorder->isRecording() && since.elapsed() >= 500; }));
        const testing_support::DefaultSourceGoesOnAtTheEnd goesOn;
        ASSERT_TRUE(testing_support::PrivateSoundServer::setSourceSuspended(source, true, &reason))
            << reason.toStdString();

        if (row.finishedWhileSuspended) {
            since.restart();
            ASSERT_TRUE(testing_support::waitFor([&] {
                (void)recorder->isRecording();
                return since.elapsed() >= 1000;
            }));
            bool completed = false;
            if (recorder->finish([&] { completed = true; })) {
                completed = true; // it had ended already: the input's falling behind was told first
            }
            ASSERT_TRUE(testing_support::PrivateSoundServer::setSourceSuspended(source, false, &reason))
                << reason.toStdString();
            ASSERT_TRUE(testing_support::waitFor([&] { return completed; }));
        } else {
            ASSERT_TRUE(testing_support::waitFor([&] { return !recorder->isRecording(); }))
                << "the recording ends while its input hears nothing";
        }
        EXPECT_TRUE(recorder->inputLost());
    }
}

TEST_F(LiveRecordingTest, RecordingFollowsTheDefaultInputTheUserChose) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    // The second input is the user's choice; then the first again, between two recordings.
    const struct {
        QString source;
        double hz;
    } cases[] = {
        {testing_support::PrivateSoundServer::kSecondSource,
         testing_support::PrivateSoundServer::kSecondSineHz},
        {QStringLiteral("sine"), testing_support::PrivateSoundServer::kSineHz},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        ASSERT_TRUE(testing_support::PrivateSoundServer::setDefaultSource(c.source, &reason))
            << reason.toStdString();
        QString error;
        auto recorder =
            AudioRecorder::create(pathIn(m_home, n++ == 0 ? "first.aac" : "second.aac"), 16000, &error);
        ASSERT_TRUE(recorder) << error.toStdString();
        ASSERT_TRUE(recorder->recordForDuration(3.0));
        ASSERT_TRUE(testing_support::waitFor([&] { return !recorder->isRecording(); }, 15000));
        const auto frequency = test_media::dominantFrequency(recorder->path());
        ASSERT_TRUE(frequency);
        EXPECT_NEAR(*frequency, c.hz, 10.0);
    }
}

// A voice played through the sound server holds a stream there only while it plays: a pause
// and the end close it, a play opens one again and the voice goes on where it was.
TEST_F(LiveRecordingTest, APlayerHoldsASoundStreamOnlyWhileItPlays) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    const auto streams = [] {
        const auto listed = testing_support::PrivateSoundServer::outputStreams();
        return listed ? int(listed->size()) : -1;
    };
    const QString tone = pathIn(m_home, "voice.wav");
    ASSERT_TRUE(test_media::writeTone(tone, "wav", 3.0));
    AudioPlayer::setUseVirtualEngine(false);
    auto player = AudioPlayer::createWithFile(tone);
    AudioPlayer::setUseVirtualEngine(std::nullopt);
    ASSERT_TRUE(player);
    QSignalSpy finished(player.get(), &AudioPlayer::didFinishPlaying);

    player->play();
    ASSERT_TRUE(testing_support::waitFor([&] { return player->currentTime() > 0.3 && streams() == 1; }))
        << streams() << " streams";
    player->pause();
    ASSERT_TRUE(testing_support::waitFor([&] { return streams() == 0; })) << streams() << " streams";
    const double pausedAt = player->currentTime();

    player->play();
    ASSERT_TRUE(testing_support::waitFor([&] {
        return player->currentTime() > pausedAt + 0.2 && streams() == 1;
    })) << streams()
        << " streams at " << player->currentTime() << " s";
    EXPECT_GE(player->currentTime(), pausedAt) << "it goes on where it was";

    ASSERT_TRUE(testing_support::waitFor([&] { return !finished.isEmpty() && streams() == 0; }))
        << streams() << " streams";
    EXPECT_TRUE(finished.first().first().toBool());
}

// A playback whose source has loaded but that nobody plays yet (a page made ahead of a swipe, a
// preview not started) holds no stream either, and plays with its sound when asked.
TEST_F(LiveRecordingTest, ALoadedPlaybackHoldsNoSoundStreamUntilItPlays) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    MultimediaBackend* backend = MultimediaModule::backend();
    ASSERT_NE(backend, nullptr) << MultimediaModule::missingText().toStdString();
    const auto streams = [] {
        const auto listed = testing_support::PrivateSoundServer::outputStreams();
        return listed ? int(listed->size()) : -1;
    };
    const QString tone = pathIn(m_home, "tone.wav");
    ASSERT_TRUE(test_media::writeTone(tone, "wav", 2.0));
    const auto playback = backend->makePlayback(true);
    bool loaded = false;
    playback->setStatusHandler(
        [&](MediaPlayback::Status status) { loaded = loaded || status == MediaPlayback::Status::Loaded; });
    playback->setSource(QUrl::fromLocalFile(tone));
    ASSERT_TRUE(testing_support::waitFor([&] { return loaded; }));
    EXPECT_TRUE(testing_support::waitFor([&] { return streams() == 0; })) << streams() << " streams";

    playback->play();
    EXPECT_TRUE(testing_support::waitFor([&] { return playback->position() > 200 && streams() == 1; }))
        << streams() << " streams at " << playback->position() << " ms";
}

TEST_F(LiveRecordingTest, WithoutASoundServerTheRecorderSaysSoAndNoPermissionIsRefused) {
    testing_support::PrivateSoundServer::useNone();
    if (LiveMicrophone::hasInputDevice()) {
        GTEST_SKIP() << "this process already reached a sound server with an input";
    }
    // Nothing was refused: the user is not sent to the privacy settings.
    std::optional<bool> granted;
    AudioSession::shared().requestRecordPermission([&](bool answer) { granted = answer; });
    EXPECT_EQ(granted, std::optional<bool>(true));

    QString error;
    EXPECT_FALSE(AudioRecorder::create(pathIn(m_home, "none.aac"), 16000, &error));
    EXPECT_EQ(error, LiveMicrophone::kNoInputText);
    EXPECT_FALSE(QFile::exists(pathIn(m_home, "none.aac")));
}

// Ends this process's sound server: kept last of the live cases, for a run of the whole program.
TEST_F(LiveRecordingTest, ARecordingWhoseSoundServerDiesStopsWithWhatWasHeardAndSaysTheInputIsLost) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    QString error;
    auto recorder = AudioRecorder::create(pathIn(m_home, "cut.aac"), 16000, &error);
    ASSERT_TRUE(recorder) << error.toStdString();
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->recordForDuration(60.0));
    // The sine source hands over its sound in blocks of two seconds, whenever its own clock says:
    // the server dies once more than a second of it has been taken, however long that took.
    double loudest = -160;
    ASSERT_TRUE(testing_support::waitFor([&] {
        recorder->updateMeters();
        loudest = std::max(loudest, recorder->averagePowerForChannel(0));
        return loudest > -40.0 && recorder->recordedSeconds() > 1.0;
    }));
    ASSERT_TRUE(testing_support::PrivateSoundServer::kill(&reason)) << reason.toStdString();

    ASSERT_TRUE(testing_support::waitFor([&] {
        recorder->updateMeters();
        return !recorder->isRecording();
    })) << "the recording ends when its input is gone";
    EXPECT_TRUE(recorder->inputLost());
    EXPECT_EQ(recorder->currentTime(), 0.0);
    recorder->stop();
    const auto seconds = AudioDurationProbe::secondsOfFile(recorder->path());
    ASSERT_TRUE(seconds) << "what was heard is a whole file";
    EXPECT_GT(*seconds, 1.0);
}

// A sound server away for longer than Qt Multimedia's one attempt to meet it again (3 s), then
// back: the next recording hears the input again.
TEST_F(LiveRecordingTest, ARecordingAfterTheSoundServerWasAwayAndCameBackHearsTheInput) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    auto hears = [&](const char* name) {
        QString error;
        auto recorder = AudioRecorder::create(pathIn(m_home, name), 16000, &error);
        if (!recorder) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        recorder->setMeteringEnabled(true);
        recorder->recordForDuration(60.0);
        double loudest = -160;
        const bool heard = testing_support::waitFor([&] {
            recorder->updateMeters();
            loudest = std::max(loudest, recorder->averagePowerForChannel(0));
            return loudest > -40.0;
        });
        recorder->stop();
        return heard;
    };
    ASSERT_TRUE(hears("before.aac"));
    ASSERT_TRUE(testing_support::PrivateSoundServer::kill(&reason)) << reason.toStdString();

    QString error;
    EXPECT_FALSE(AudioRecorder::create(pathIn(m_home, "away.aac"), 16000, &error));
    EXPECT_EQ(error, LiveMicrophone::kNoInputText) << "while the server is away there is no input";
    // The outage itself: long enough for Qt Multimedia's reconnection to find no server.
    QTest::qWait(5000);
    ASSERT_TRUE(testing_support::PrivateSoundServer::restart(&reason)) << reason.toStdString();

    EXPECT_TRUE(hears("after.aac")) << "the input is met again once its server is back";
}

TEST_F(AudioDevicesTest, RecorderWritesAacAtSixteenKilohertzMonoForTheTimeThatPassed) {
    const QString path = pathIn(m_home, "voice.aac");
    QString error;
    auto recorder = AudioRecorder::create(path, 16000, &error);
    ASSERT_TRUE(recorder) << error.toStdString();
    ASSERT_TRUE(recorder->prepareToRecord());
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->recordForDuration(160));
    const double level = recordFor(*recorder, 3.0);
    EXPECT_NEAR(recorder->currentTime(), 3.0, 1e-6);
    EXPECT_GT(level, -20.0); // the default sine at 0.3 of full scale is about -13 dB
    recorder->stop();
    EXPECT_EQ(recorder->currentTime(), 0.0);

    const auto probe = test_media::probe(path);
    EXPECT_EQ(probe.audioCodec, QStringLiteral("aac"));
    const auto seconds = AudioDurationProbe::secondsOfFile(path);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 3.0, 0.15); // the encoder's priming frame and the last partial one, 64 ms each

    const QString wav = pathIn(m_home, "voice.wav");
    ASSERT_EQ(aac_to_wav(path.toUtf8().constData(), wav.toUtf8().constData(), 16000, 1), 0);
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(44);
    EXPECT_TRUE(header.startsWith("RIFF"));
    EXPECT_EQ(quint8(header[22]), 1u);                                // channels
    EXPECT_EQ(quint8(header[24]) | (quint8(header[25]) << 8), 16000); // rate
    EXPECT_NEAR(double(file.size() - 44) / (16000 * 2), 3.0, 0.1);
}

TEST_F(AudioDevicesTest, RecorderMetersSilenceAsTheFloorAndStopsAtItsOwnLimit) {
    Microphone::shared().useSilence();
    auto recorder = AudioRecorder::create(pathIn(m_home, "quiet.aac"), 16000, nullptr);
    ASSERT_TRUE(recorder);
    recorder->setMeteringEnabled(true);
    recorder->recordForDuration(1.0);
    EXPECT_EQ(recordFor(*recorder, 0.5), -160.0);
    Clock::advance(2.0);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_NEAR(AudioDurationProbe::secondsOfFile(recorder->path()).value_or(0), 1.0, 0.15);
}

TEST_F(AudioDevicesTest, RecorderCannotBeMadeWithoutItsFolderOrWhenScriptedToFail) {
    QString error;
    EXPECT_FALSE(AudioRecorder::create(pathIn(m_home, "missing/voice.aac"), 16000, &error));
    EXPECT_FALSE(error.isEmpty());
    AudioRecorder::failNextCreation(QStringLiteral("busy"));
    EXPECT_FALSE(AudioRecorder::create(pathIn(m_home, "voice.aac"), 16000, &error));
    EXPECT_EQ(error, QStringLiteral("busy"));
    EXPECT_TRUE(AudioRecorder::create(pathIn(m_home, "voice.aac"), 16000, &error));
}

TEST_F(AudioDevicesTest, MicrophoneReplaysAWavFileResampledToMono) {
    const QString tone = pathIn(m_home, "tone.wav");
    ASSERT_TRUE(test_media::writeTone(tone, "wav", 0.5));
    ASSERT_TRUE(Microphone::shared().useWavFile(tone));
    const auto samples = Microphone::shared().read(0, 16000);
    int nonZero = 0;
    for (const int16_t sample : samples) {
        nonZero += sample != 0;
    }
    EXPECT_GT(nonZero, 8000);
    QFile bad(pathIn(m_home, "bad.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a wave");
    bad.close();
    EXPECT_FALSE(Microphone::shared().useWavFile(bad.fileName()));
}

TEST_F(AudioDevicesTest, ConversionOfSomethingThatIsNotAudioFailsAndLeavesNoFile) {
    const QString input = pathIn(m_home, "garbage.aac");
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QString output = pathIn(m_home, "garbage.wav");
    EXPECT_NE(aac_to_wav(input.toUtf8().constData(), output.toUtf8().constData(), 16000, 1), 0);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_NE(
        aac_to_wav(pathIn(m_home, "none.aac").toUtf8().constData(), output.toUtf8().constData(), 16000, 1),
        0);
}

TEST_F(AudioDevicesTest, PlayerOnVirtualTimeEndsExactlyAtTheLengthAndKeepsItsPosition) {
    const QString tone = pathIn(m_home, "tone.aac");
    ASSERT_TRUE(test_media::writeTone(tone, "adts", 2.0));
    auto player = AudioPlayer::createWithFile(tone);
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->duration(), 2.0, 0.15);
    QSignalSpy finished(player.get(), &AudioPlayer::didFinishPlaying);
    player->play();
    Clock::advance(0.5);
    player->pause();
    EXPECT_NEAR(player->currentTime(), 0.5, 1e-6);
    Clock::advance(5);
    EXPECT_TRUE(finished.isEmpty());
    player->setCurrentTime(1.0);
    player->play();
    Clock::advance(player->duration() - 1.0 - 0.01);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(player->isPlaying());
    Clock::advance(0.02);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);

    auto fromBytes = [&] {
        QFile file(tone);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return AudioPlayer::createWithData(file.readAll());
    }();
    EXPECT_TRUE(fromBytes);
}

TEST_F(AudioDevicesTest, PlayerIsNotMadeForWhatCannotBePlayedAndPausesOnAnInterruption) {
    EXPECT_FALSE(AudioPlayer::createWithFile(pathIn(m_home, "missing.aac")));
    EXPECT_FALSE(AudioPlayer::createWithData(QByteArray(1000, '\1')));
    EXPECT_FALSE(AudioPlayer::createWithData({}));

    const QString tone = pathIn(m_home, "tone.wav");
    ASSERT_TRUE(test_media::writeTone(tone, "wav", 1.0));
    auto player = AudioPlayer::createWithFile(tone);
    ASSERT_TRUE(player);
    QSignalSpy interrupted(player.get(), &AudioPlayer::beginInterruption);
    player->play();
    AudioSession::shared().interrupt(true);
    testing_support::processEvents();
    EXPECT_EQ(interrupted.size(), 1);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AudioDevicesTest, SessionAnswersAKnownPermissionAtOnceAndAPromptLater) {
    struct Row {
        AuthorizationStatus status;
        int immediate; // -1: not inside the call
    };
    const Row rows[] = {{AuthorizationStatus::Authorized, 1},
                        {AuthorizationStatus::Denied, 0},
                        {AuthorizationStatus::NotDetermined, -1}};
    for (const auto& row : rows) {
        Permissions::shared().setStatus(PermissionKind::Microphone, row.status);
        int answer = -1;
        AudioSession::shared().requestRecordPermission([&answer](bool granted) { answer = granted ? 1 : 0; });
        EXPECT_EQ(answer, row.immediate);
        testing_support::processEvents();
        EXPECT_NE(answer, -1);
    }
    AudioSession::shared().failNextCategory(QStringLiteral("no"));
    EXPECT_EQ(AudioSession::shared().setCategory(AudioSession::Category::PlayAndRecord),
              QStringLiteral("no"));
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::SoloAmbient);
    EXPECT_TRUE(AudioSession::shared().setCategory(AudioSession::Category::PlayAndRecord).isEmpty());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::PlayAndRecord);
}

TEST_F(AudioDevicesTest, ProximityReportsOnlyWhileMonitored) {
    auto& sensor = ProximitySensor::shared();
    QSignalSpy changes(&sensor, &ProximitySensor::proximityStateDidChange);
    sensor.setNear(true);
    EXPECT_FALSE(sensor.proximityState());
    sensor.setMonitoringEnabled(true);
    EXPECT_TRUE(sensor.proximityState());
    sensor.setNear(false);
    sensor.setMonitoringEnabled(false);
    EXPECT_EQ(changes.size(), 2);
}
