#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QWidget;

// The interface of the multimedia module (liblanxu_multimedia.so: Qt Multimedia and its sound
// server and codecs), which the program opens on the first recording, playback or camera
// (MultimediaModule). Both sides are built from this header, which is plain types only. Objects
// it makes are destroyed through their virtual destructors, inside it. Main thread, as Qt
// Multimedia is, but for the calls that say otherwise; every handler runs there.

// One media file playing: sound, pictures handed on as images, or a video widget of its own.
class MediaPlayback {
public:
    enum class Status { NoMedia, Loading, Loaded, Buffering, Stalled, Buffered, EndOfMedia, Invalid };

    virtual ~MediaPlayback() = default;

    virtual void setStatusHandler(std::function<void(Status status)> handler) = 0;
    // Called for every error the player reports, with its text.
    virtual void setErrorHandler(std::function<void(const QString& text)> handler) = 0;
    virtual void setPlayingHandler(std::function<void(bool playing)> handler) = 0;
    virtual void setPositionHandler(std::function<void(qint64 milliseconds)> handler) = 0;
    virtual void setDurationHandler(std::function<void(qint64 milliseconds)> handler) = 0;
    // Every valid picture of the video, from now on; replaces a video widget.
    virtual void setFrameHandler(std::function<void(const QImage& frame)> handler) = 0;
    // A widget that shows the video, owned by `parent`; replaces the frame handler.
    virtual QWidget* createVideoWidget(QWidget* parent) = 0;

    virtual void setSource(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
    [[nodiscard]] virtual bool hasError() const = 0;
    [[nodiscard]] virtual qint64 position() const = 0;
    [[nodiscard]] virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    // These do nothing on a playback made without sound.
    virtual void setVolume(double volume) = 0;
    virtual void setMuted(bool muted) = 0;
    [[nodiscard]] virtual bool isMuted() const = 0;
};

// The default audio input, started: mono 16-bit samples at the asked rate, read from device()
// in pull mode. Stops when destroyed. An input that stops hearing for a while (suspended, or a
// device that hands over nothing) closes device() as one that went away does: what it then hands
// over is no longer what was said.
class AudioInputStream {
public:
    virtual ~AudioInputStream() = default;
    // Owned by the stream.
    [[nodiscard]] virtual QIODevice* device() const = 0;
    // Stops hearing at this moment. What was heard until now and has not reached device() yet
    // (the sound server and the device hold it for up to their latency, seconds with some) still
    // comes, nothing heard later does; then `drained` runs on device()'s thread, with whether all
    // of it came (false: the input went away, had stopped hearing for a while before this moment,
    // or the server stopped answering, first). Asked once.
    virtual void drain(std::function<void(bool whole)> drained) = 0;
};

enum class CameraFacing { Unspecified, Back, Front };
enum class CameraTorch { Off, On, Auto };

// One of the machine's video inputs.
struct CameraInput {
    QByteArray id;
    CameraFacing facing = CameraFacing::Unspecified;
    bool isDefault = false;
};

// One camera running into a video sink; stops when destroyed.
class CameraStream {
public:
    virtual ~CameraStream() = default;
    [[nodiscard]] virtual bool isTorchModeSupported(CameraTorch mode) const = 0;
    virtual void setTorchMode(CameraTorch mode) = 0;
};

struct CameraHandlers {
    // Each picture of the camera.
    std::function<void(const QImage& frame)> frame;
    // Once the camera runs, with whether it has a torch.
    std::function<void(bool torchSupported)> active;
    std::function<void(const QString& text)> error;
};

class MultimediaBackend {
public:
    [[nodiscard]] virtual std::unique_ptr<MediaPlayback> makePlayback(bool withSound) = 0;

    [[nodiscard]] virtual bool hasAudioInput() = 0;
    // Null, with the reason, when the default input cannot be opened at that format.
    [[nodiscard]] virtual std::unique_ptr<AudioInputStream> openAudioInput(int sampleRate, int bufferBytes,
                                                                           QString* error) = 0;

    // The first look at the cameras makes Qt Multimedia start GStreamer and its device monitor,
    // seconds on a cold start; a look that must not hold the main thread goes in two steps:
    // prepareCameraLook on the main thread, then lookAtCameras on another.
    virtual void prepareCameraLook() = 0;
    // Any thread; the first call looks, later ones return at once.
    virtual void lookAtCameras() = 0;
    // Once true, cameras() answers at once. Any thread.
    [[nodiscard]] virtual bool hasLookedAtCameras() = 0;
    // The machine's video inputs. Any thread; looks first when no look has, waiting for one under
    // way.
    [[nodiscard]] virtual std::vector<CameraInput> cameras() = 0;
    // Null when no camera has that id; the camera starts at once, at a phone-like size.
    [[nodiscard]] virtual std::unique_ptr<CameraStream> openCamera(const QByteArray& id,
                                                                   CameraHandlers handlers) = 0;
};
