#pragma once

#include <QString>

#include <functional>
#include <memory>

// How an AudioPlayer makes sound and measures its position. Main thread.
class AudioPlayerEngine {
public:
    virtual ~AudioPlayerEngine() = default;
    // Called once when playback reaches the end (true) or breaks down (false).
    virtual void setFinishHandler(std::function<void(bool successfully)> handler) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
    [[nodiscard]] virtual double position() const = 0;
    virtual void setPosition(double seconds) = 0;
    virtual void setVolume(double volume) = 0;
};

// Real sound through the multimedia module (GStreamer); without the module an engine whose every
// play breaks down.
std::unique_ptr<AudioPlayerEngine> makeMultimediaAudioEngine(const QString& path, double duration);
// A position that follows the foundation clock; the end comes as a clock task.
std::unique_ptr<AudioPlayerEngine> makeVirtualAudioEngine(double duration);
