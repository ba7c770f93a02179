#include "AudioPlayerEngine.h"

#include "Clock.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

namespace {

class VirtualAudioEngine final : public AudioPlayerEngine {
public:
    explicit VirtualAudioEngine(double duration) : m_duration(duration) {}
    ~VirtualAudioEngine() override { Clock::cancel(m_endTask); }

    void setFinishHandler(std::function<void(bool)> handler) override { m_finish = std::move(handler); }

    void play() override {
        if (m_playing) {
            return;
        }
        if (m_position >= m_duration) {
            m_position = 0;
        }
        m_playing = true;
        m_startedMs = Clock::nowMs();
        scheduleEnd();
    }

    void pause() override {
        if (!m_playing) {
            return;
        }
        m_position = position();
        m_playing = false;
        Clock::cancel(m_endTask);
        m_endTask = 0;
    }

    [[nodiscard]] bool isPlaying() const override { return m_playing; }

    [[nodiscard]] double position() const override {
        if (!m_playing) {
            return m_position;
        }
        return std::min(m_duration, m_position + double(Clock::nowMs() - m_startedMs) / 1000.0);
    }

    void setPosition(double seconds) override {
        m_position = std::clamp(seconds, 0.0, m_duration);
        if (m_playing) {
            m_startedMs = Clock::nowMs();
            scheduleEnd();
        }
    }

    void setVolume(double) override {}

private:
    void scheduleEnd() {
        Clock::cancel(m_endTask);
        m_endTask = Clock::schedule(m_duration - m_position, [this] {
            m_endTask = 0;
            m_playing = false;
            m_position = 0;
            if (m_finish) {
                m_finish(true);
            }
        });
    }

    double m_duration;
    double m_position = 0;
    bool m_playing = false;
    qint64 m_startedMs = 0;
    Clock::TaskId m_endTask = 0;
    std::function<void(bool)> m_finish;
};

class MultimediaAudioEngine final : public AudioPlayerEngine {
public:
    MultimediaAudioEngine(const QString& path, double duration) : m_duration(duration) {
        m_player.setAudioOutput(&m_output);
        m_player.setSource(QUrl::fromLocalFile(path));
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia) {
                                 finish(true);
                             } else if (status == QMediaPlayer::InvalidMedia) {
                                 finish(false);
                             }
                         });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                         [this](QMediaPlayer::Error error, const QString&) {
                             if (error != QMediaPlayer::NoError) {
                                 finish(false);
                             }
                         });
    }

    void setFinishHandler(std::function<void(bool)> handler) override { m_finish = std::move(handler); }
    void play() override {
        m_finished = false;
        m_player.play();
    }
    void pause() override { m_player.pause(); }
    [[nodiscard]] bool isPlaying() const override {
        return m_player.playbackState() == QMediaPlayer::PlayingState;
    }
    [[nodiscard]] double position() const override {
        return std::min(m_duration, double(m_player.position()) / 1000.0);
    }
    void setPosition(double seconds) override { m_player.setPosition(qint64(seconds * 1000)); }
    void setVolume(double volume) override { m_output.setVolume(float(volume)); }

private:
    void finish(bool successfully) {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_player.stop();
        if (m_finish) {
            m_finish(successfully);
        }
    }

    double m_duration;
    QMediaPlayer m_player;
    QAudioOutput m_output;
    bool m_finished = false;
    std::function<void(bool)> m_finish;
};

} // namespace

std::unique_ptr<AudioPlayerEngine> makeMultimediaAudioEngine(const QString& path, double duration) {
    return std::make_unique<MultimediaAudioEngine>(path, duration);
}

std::unique_ptr<AudioPlayerEngine> makeVirtualAudioEngine(double duration) {
    return std::make_unique<VirtualAudioEngine>(duration);
}
