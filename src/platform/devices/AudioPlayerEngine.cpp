/*
 * Supplies the engines behind a player: one counts time on the foundation clock, one drives a
 * playback object of the multimedia backend, and one stands in when there is no backend. Each
 * reports its end through the handler set by setFinishHandler, and a missing handler is tolerated.
 * The virtual engine ends by a scheduled clock task, the multimedia one by status and error
 * reports.
 */
#include "AudioPlayerEngine.h"

#include "Clock.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// While playing, m_position is the place reached at m_startedMs, not the current one, so the two
// must change together. While paused, m_position is the position itself.
class VirtualAudioEngine final : public AudioPlayerEngine {
public:
    explicit VirtualAudioEngine(double duration) : m_duration(duration) {}
    // The task captures this, so it must not outlive the engine.
    ~VirtualAudioEngine() override { Clock::cancel(m_endTask); }

    void setFinishHandler(std::function<void(bool)> handler) override { m_finish = std::move(handler); }

    void play() override {
        if (m_playing) {
            return;
        }
        // Playing again from the very end starts over; otherwise the end task would be due at
        // once.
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
        // Must come before m_playing is cleared: position() adds the time played only while
        // playing.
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
        // With a 3 s duration, m_position 1 and 1500 ms since the start, this gives 2.5; after
        // 2500 ms it stays at 3.
        return std::min(m_duration, m_position + double(Clock::nowMs() - m_startedMs) / 1000.0);
    }

    void setPosition(double seconds) override {
        m_position = std::clamp(seconds, 0.0, m_duration);
        if (m_playing) {
            // The time played so far is already replaced by the new position, so counting starts
            // again from now and the end task is moved to match.
            m_startedMs = Clock::nowMs();
            scheduleEnd();
        }
    }

    void setVolume(double) override {}

private:
    void scheduleEnd() {
        // A seek while playing arrives with a task still pending; left alone, it would report the
        // end at the old time.
        Clock::cancel(m_endTask);
        m_endTask = Clock::schedule(m_duration - m_position, [this] {
            // The engine is stopped and rewound before the handler runs, so a handler that calls
            // play() starts a fresh run from 0.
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

// Turns the backend's status and error reports into one finish report per play(). Times are
// seconds outside and milliseconds in the backend.
class MultimediaAudioEngine final : public AudioPlayerEngine {
public:
    MultimediaAudioEngine(std::unique_ptr<MediaPlayback> player, const QString& path, double duration)
        : m_duration(duration), m_player(std::move(player)) {
        m_player->setSource(QUrl::fromLocalFile(path));
        m_player->setStatusHandler([this](MediaPlayback::Status status) {
            if (status == MediaPlayback::Status::EndOfMedia) {
                finish(true);
            } else if (status == MediaPlayback::Status::Invalid) {
                finish(false);
            }
        });
        m_player->setErrorHandler([this](const QString&) { finish(false); });
    }

    void setFinishHandler(std::function<void(bool)> handler) override { m_finish = std::move(handler); }
    void play() override {
        // Opens the way for a new report; without this a second playing would end silently.
        m_finished = false;
        m_player->play();
    }
    void pause() override { m_player->pause(); }
    [[nodiscard]] bool isPlaying() const override { return m_player->isPlaying(); }
    [[nodiscard]] double position() const override {
        return std::min(m_duration, double(m_player->position()) / 1000.0);
    }
    // The fraction of a millisecond is cut off: 1.2345 s becomes 1234.
    void setPosition(double seconds) override { m_player->setPosition(qint64(seconds * 1000)); }
    void setVolume(double volume) override { m_player->setVolume(volume); }

private:
    void finish(bool successfully) {
        if (m_finished) {
            return;
        }
        // Set before stop(), so that a report caused by stopping, or an error that follows an
        // Invalid status, does not reach the handler a second time.
        m_finished = true;
        m_player->stop();
        if (m_finish) {
            m_finish(successfully);
        }
    }

    double m_duration;
    std::unique_ptr<MediaPlayback> m_player;
    bool m_finished = false;
    std::function<void(bool)> m_finish;
};

// Without the multimedia module: every play breaks down, reported after the call as a player's
// error would be.
class UnavailableAudioEngine final : public AudioPlayerEngine {
public:
    void setFinishHandler(std::function<void(bool)> handler) override { m_finish = std::move(handler); }
    void play() override {
        // The zero timer fires from the event loop, so the caller has returned from play() before
        // it hears of the failure.
        QTimer::singleShot(0, &m_context, [this] {
            if (m_finish) {
                m_finish(false);
            }
        });
    }
    void pause() override {}
    [[nodiscard]] bool isPlaying() const override { return false; }
    [[nodiscard]] double position() const override { return 0; }
    void setPosition(double) override {}
    void setVolume(double) override {}

private:
    QObject m_context; // ends the pending report with the engine
    std::function<void(bool)> m_finish;
};

} // namespace

std::unique_ptr<AudioPlayerEngine> makeMultimediaAudioEngine(const QString& path, double duration) {
    MultimediaBackend* backend = MultimediaModule::backend();
    if (!backend) {
        return std::make_unique<UnavailableAudioEngine>();
    }
    return std::make_unique<MultimediaAudioEngine>(backend->makePlayback(true), path, duration);
}

std::unique_ptr<AudioPlayerEngine> makeVirtualAudioEngine(double duration) {
    return std::make_unique<VirtualAudioEngine>(duration);
}
