#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class MediaPlayback;

// Plays one video file for a preview through the multimedia module, handing each picture to the
// view that draws it. At the end of the file it stays there and says so; looping is the caller's
// choice. Without the module it has an error and never plays. Main thread only.
class ClipPlayer : public QObject {
public:
    ClipPlayer();
    ~ClipPlayer() override;

    // A new current item: stops what played before. Empty clears it.
    void setSource(const QString& path);
    [[nodiscard]] QString source() const { return m_source; }
    void play();
    void pause();
    [[nodiscard]] double rate() const { return m_playing ? 1.0 : 0.0; }
    [[nodiscard]] bool hasError() const;
    [[nodiscard]] double currentTime() const;
    // The completion runs on the main thread once the position is set.
    void seek(double seconds, std::function<void(bool finished)> completion = {});

    void setFrameHandler(std::function<void(const QImage& frame)> handler) {
        m_frameHandler = std::move(handler);
    }
    void setItemChangedHandler(std::function<void()> handler) { m_itemChanged = std::move(handler); }
    void setDidPlayToEndHandler(std::function<void()> handler) { m_didPlayToEnd = std::move(handler); }
    // What the player does at the end, for callers and tests that drive it by hand.
    void reportDidPlayToEnd();

private:
    std::unique_ptr<MediaPlayback> m_player; // null without the module
    QString m_source;
    bool m_playing = false;
    std::function<void(const QImage&)> m_frameHandler;
    std::function<void()> m_itemChanged;
    std::function<void()> m_didPlayToEnd;
};
