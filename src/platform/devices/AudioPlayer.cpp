/*
 * Makes a player only when the audio's length can be read, then passes playback calls to an engine
 * chosen once, in the constructor. The engine's finish report and the shared session's
 * interruption come back as signals. Bytes in memory take the same path as files, by way of a
 * temporary file that the player keeps.
 */
#include "AudioPlayer.h"

#include "AudioDurationProbe.h"
#include "AudioPlayerEngine.h"
#include "AudioSession.h"
#include "Clock.h"

#include <QDir>

namespace {

// Unset means that the clock's mode decides; a set value wins, also when it is false.
std::optional<bool>& virtualEngineChoice() {
    static std::optional<bool> choice;
    return choice;
}

} // namespace

void AudioPlayer::setUseVirtualEngine(std::optional<bool> useVirtual) {
    virtualEngineChoice() = useVirtual;
}

std::unique_ptr<AudioPlayer> AudioPlayer::createWithFile(const QString& path) {
    const std::optional<double> seconds =
        path.isEmpty() ? std::nullopt : AudioDurationProbe::secondsOfFile(path);
    if (!seconds) {
        return nullptr;
    }
    return std::unique_ptr<AudioPlayer>(new AudioPlayer(path, *seconds));
}

std::unique_ptr<AudioPlayer> AudioPlayer::createWithData(const QByteArray& data) {
    if (data.isEmpty()) {
        return nullptr;
    }
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lanxu-audio-XXXXXX"));
    if (!file->open() || file->write(data) != data.size() || !file->flush()) {
        return nullptr;
    }
    auto player = createWithFile(file->fileName());
    if (player) {
        // QTemporaryFile deletes its file when destroyed, so it must live as long as the engine
        // may read it. m_dataFile is declared before m_engine and is therefore destroyed after it.
        player->m_dataFile = std::move(file);
    }
    return player;
}

AudioPlayer::AudioPlayer(QString path, double duration) : m_path(std::move(path)), m_duration(duration) {
    const bool useVirtual = virtualEngineChoice().value_or(Clock::isVirtual());
    m_engine = useVirtual ? makeVirtualAudioEngine(duration) : makeMultimediaAudioEngine(m_path, duration);
    m_engine->setFinishHandler([this](bool successfully) { emit didFinishPlaying(successfully); });
    connect(&AudioSession::shared(), &AudioSession::interruption, this, [this](bool began) {
        // Only a player that is sounding pauses and reports. The end of an interruption (began
        // false) does nothing here, so resuming is left to the owner.
        if (began && m_engine->isPlaying()) {
            m_engine->pause();
            emit beginInterruption();
        }
    });
}

AudioPlayer::~AudioPlayer() = default;

bool AudioPlayer::prepareToPlay() {
    return true;
}

bool AudioPlayer::play() {
    m_engine->play();
    return true;
}

void AudioPlayer::pause() {
    m_engine->pause();
}

void AudioPlayer::stop() {
    m_engine->pause();
}

bool AudioPlayer::isPlaying() const {
    return m_engine->isPlaying();
}

double AudioPlayer::currentTime() const {
    return m_engine->position();
}

void AudioPlayer::setCurrentTime(double seconds) {
    m_engine->setPosition(seconds);
}

void AudioPlayer::setVolume(double volume) {
    m_engine->setVolume(volume);
}
