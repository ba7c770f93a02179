#pragma once

#include "WQVideoPlayerEngine.h"

#include <memory>

class MediaPlayback;

// The engine on the multimedia module (GStreamer backend): frames come through a video sink, so
// they can be drawn by a plain widget and grabbed on the offscreen platform. Without the module
// every item fails.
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

    std::unique_ptr<MediaPlayback> m_player; // null without the module
    ItemStatus m_status = ItemStatus::Unknown;
};
