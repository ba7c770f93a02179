#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>

// What the video page needs of a player: one item at a time, play and pause, exact seeks, the
// item's status, buffering, its frames and its end. The page makes its engine through
// WQVideoPlayerEngine::make(), which tests replace with a fake that runs on virtual time.
class WQVideoPlayerEngine : public QObject {
    Q_OBJECT
public:
    enum class ItemStatus { Unknown, ReadyToPlay, Failed };
    using Maker = std::function<WQVideoPlayerEngine*()>;

    using QObject::QObject;

    [[nodiscard]] static WQVideoPlayerEngine* make();
    // Null restores the QtMultimedia engine.
    static void setMaker(Maker maker);

    // A file on this device; any other URL fails the item, as one that cannot be loaded does.
    virtual void setSource(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds, std::function<void(bool finished)> completion) = 0;
    virtual void setMuted(bool muted) = 0;
    [[nodiscard]] virtual bool isMuted() const = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
    [[nodiscard]] virtual double currentTime() const = 0;
    [[nodiscard]] virtual double duration() const = 0;
    [[nodiscard]] virtual ItemStatus status() const = 0;

signals:
    void statusChanged(WQVideoPlayerEngine::ItemStatus status);
    void playingChanged(bool playing);
    // About every 0.1 s while the time moves.
    void timeChanged(double seconds);
    void bufferEmptyChanged(bool empty);
    void frameChanged(const QImage& frame);
    void playedToEnd();
};
