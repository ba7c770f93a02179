#pragma once

#include "WQVideoPlayerEngine.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// The engine on QtMultimedia (GStreamer backend): frames come through a video sink, so they
// can be drawn by a plain widget and grabbed on the offscreen platform.
class WQQtVideoPlayerEngine : public WQVideoPlayerEngine {
    Q_OBJECT
public:
    explicit WQQtVideoPlayerEngine(QObject* parent = nullptr);
    ~WQQtVideoPlayerEngine() override;

    void setSource(const QUrl& url) override;
    void play() override;
    void pause() override;
    void seek(double seconds, std::function<void(bool finished)> completion) override;
    void setMuted(bool muted) override;
    [[nodiscard]] bool isMuted() const override;
    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] double currentTime() const override;
    [[nodiscard]] double duration() const override;
    [[nodiscard]] ItemStatus status() const override { return m_status; }

private:
    void setStatus(ItemStatus status);

    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoSink* m_sink;
    ItemStatus m_status = ItemStatus::Unknown;
};
