#pragma once

#include "WQVideoPlayerEngine.h"

#include "Clock.h"

#include <QPointer>

// A player on virtual time: ready as soon as it has a source, its time moves with the clock
// while it plays, one frame per source, and the end arrives at the stated duration. One made
// with sticksAtEnd sits on its last frame instead, still playing, and never says it ended, as
// the GStreamer player now and then does at the end of a loop, or at the end of the picture of a
// file whose sound runs longer. One made with a whenPaused other than StaysPaused does something
// by itself half a second after a pause, as a GStreamer pipeline did when its sound output was
// taken away while it was still on its way to paused.
class FakeVideoPlayerEngine : public WQVideoPlayerEngine {
    Q_OBJECT
public:
    enum class WhenPaused {
        StaysPaused,
        RunsOnToItsEnd, // silently, then says it stopped and ended
        StartsAgain,
        SaysReadyAgain, // as a player does when it learns the item's duration anew
    };

    explicit FakeVideoPlayerEngine(double duration = 3.0) : m_duration(duration) {}
    ~FakeVideoPlayerEngine() override { stopTicking(); }

    static inline QPointer<FakeVideoPlayerEngine> last;
    static inline double nextDuration = 3.0;
    static inline bool sticksAtEnd = false;
    // With sticksAtEnd: how far short of its stated duration its last frame is (a sound track
    // longer than the picture).
    static inline double lastFrameShortBy = 0;
    static inline WhenPaused whenPaused = WhenPaused::StaysPaused;
    static void install() {
        WQVideoPlayerEngine::setMaker([] {
            auto* engine = new FakeVideoPlayerEngine(nextDuration);
            last = engine;
            return engine;
        });
    }

    void setSource(const QUrl& url) override {
        source = url;
        m_time = 0;
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(QColor(0x2E, 0x86, 0xC1));
        emit frameChanged(frame);
        m_status = ItemStatus::ReadyToPlay;
        emit statusChanged(m_status);
    }
    void play() override {
        if (m_playing) {
            return;
        }
        stopTicking();
        m_playing = true;
        emit playingChanged(true);
        tick();
    }
    void pause() override {
        if (!m_playing) {
            return;
        }
        m_playing = false;
        stopTicking();
        emit playingChanged(false);
        actByItselfWhilePaused();
    }
    void seek(double seconds, std::function<void(bool)> completion) override {
        m_time = seconds;
        ++seeks;
        if (completion) {
            Clock::schedule(
                0, [completion] { completion(true); }, this);
        }
    }
    void setMuted(bool muted) override { m_muted = muted; }
    [[nodiscard]] bool isMuted() const override { return m_muted; }
    [[nodiscard]] bool isPlaying() const override { return m_playing; }
    [[nodiscard]] double currentTime() const override { return m_time; }
    [[nodiscard]] double duration() const override { return m_duration; }
    [[nodiscard]] ItemStatus status() const override { return m_status; }

    QUrl source;
    int seeks = 0;

private:
    void tick() {
        m_task = Clock::schedule(
            0.1,
            [this] {
                m_task = 0;
                if (!m_playing) {
                    return;
                }
                const double end = sticksAtEnd ? m_duration - lastFrameShortBy : m_duration;
                m_time = std::min(end, m_time + 0.1);
                emit timeChanged(m_time);
                if (m_time >= end - 1e-9) {
                    if (sticksAtEnd) {
                        return; // playing, on the last frame, for ever
                    }
                    m_playing = false;
                    emit playingChanged(false);
                    emit playedToEnd();
                    return;
                }
                tick();
            },
            this);
    }
    void actByItselfWhilePaused() {
        const auto act = [this](double delay, std::function<void()> what) {
            m_task = Clock::schedule(
                delay,
                [this, what] {
                    m_task = 0;
                    what();
                },
                this);
        };
        switch (whenPaused) {
        case WhenPaused::StaysPaused:
            break;
        case WhenPaused::RunsOnToItsEnd:
            act(std::max(0.5, m_duration - m_time), [this] {
                m_time = m_duration;
                emit playingChanged(false);
                emit playedToEnd();
            });
            break;
        case WhenPaused::StartsAgain:
            act(0.5, [this] {
                m_playing = true;
                emit playingChanged(true);
                tick();
            });
            break;
        case WhenPaused::SaysReadyAgain:
            act(0.5, [this] { emit statusChanged(m_status); });
            break;
        }
    }
    void stopTicking() {
        if (m_task) {
            Clock::cancel(m_task);
            m_task = 0;
        }
    }

    double m_duration;
    double m_time = 0;
    bool m_playing = false;
    bool m_muted = false;
    quint64 m_task = 0;
    ItemStatus m_status = ItemStatus::Unknown;
};
