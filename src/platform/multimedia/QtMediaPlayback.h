#pragma once

#include "MultimediaBackend.h"

#include <QMediaPlayer>

class QAudioOutput;
class QVideoSink;

// A playback on QMediaPlayer (GStreamer backend): sound through an audio output when asked for,
// pictures through a video sink or a video widget. The output, and with it the sound server's
// stream, is held only while it plays: a loaded, paused or ended playback keeps none open
// (GStreamer keeps its sink's stream for as long as the output is linked, playing or not).
class QtMediaPlayback final : public MediaPlayback {
public:
    explicit QtMediaPlayback(bool withSound);
    ~QtMediaPlayback() override;
    QtMediaPlayback(const QtMediaPlayback&) = delete;
    QtMediaPlayback& operator=(const QtMediaPlayback&) = delete;

    void setStatusHandler(std::function<void(Status)> handler) override { m_status = std::move(handler); }
    void setErrorHandler(std::function<void(const QString&)> handler) override {
        m_error = std::move(handler);
    }
    void setPlayingHandler(std::function<void(bool)> handler) override { m_playing = std::move(handler); }
    void setPositionHandler(std::function<void(qint64)> handler) override { m_position = std::move(handler); }
    void setDurationHandler(std::function<void(qint64)> handler) override { m_duration = std::move(handler); }
    void setFrameHandler(std::function<void(const QImage&)> handler) override;
    QWidget* createVideoWidget(QWidget* parent) override;

    void setSource(const QUrl& url) override;
    void play() override;
    void pause() override;
    void stop() override { m_player.stop(); }
    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] bool hasError() const override { return m_player.error() != QMediaPlayer::NoError; }
    [[nodiscard]] qint64 position() const override { return m_player.position(); }
    [[nodiscard]] qint64 duration() const override { return m_player.duration(); }
    void setPosition(qint64 milliseconds) override { m_player.setPosition(milliseconds); }
    void setVolume(double volume) override;
    void setMuted(bool muted) override;
    [[nodiscard]] bool isMuted() const override;

private:
    void attachOutput();
    void releaseOutput();
    void releaseOutputSoon();

    QMediaPlayer m_player;
    const bool m_withSound;
    float m_volume = 1.0f;
    bool m_muted = false;
    bool m_ended = false;             // reached its end, and not played since
    QAudioOutput* m_output = nullptr; // child of the player, while it holds a stream
    QVideoSink* m_sink = nullptr;     // child of the player
    std::function<void(Status)> m_status;
    std::function<void(const QString&)> m_error;
    std::function<void(bool)> m_playing;
    std::function<void(qint64)> m_position;
    std::function<void(qint64)> m_duration;
    std::function<void(const QImage&)> m_frame;
};
