#include "QtMediaPlayback.h"

#include "VideoSinkFrames.h"

#include <QAudioOutput>
#include <QVideoSink>
#include <QVideoWidget>

#include <utility>

namespace {

MediaPlayback::Status statusOf(QMediaPlayer::MediaStatus status) {
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MediaPlayback::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return MediaPlayback::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return MediaPlayback::Status::Loaded;
    case QMediaPlayer::BufferingMedia:
        return MediaPlayback::Status::Buffering;
    case QMediaPlayer::StalledMedia:
        return MediaPlayback::Status::Stalled;
    case QMediaPlayer::BufferedMedia:
        return MediaPlayback::Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return MediaPlayback::Status::EndOfMedia;
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return MediaPlayback::Status::Invalid;
}

} // namespace

QtMediaPlayback::QtMediaPlayback(bool withSound) : m_withSound(withSound) {
    attachOutput();
    QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::LoadedMedia) {
                             // Linked now; a source that waits to be played holds no stream.
                             releaseOutputSoon();
                         }
                         if (status == QMediaPlayer::EndOfMedia) {
                             m_ended = true;
                         }
                         if (m_status) {
                             m_status(statusOf(status));
                         }
                     });
    QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                     [this](QMediaPlayer::Error error, const QString& text) {
                         if (error != QMediaPlayer::NoError && m_error) {
                             m_error(text);
                         }
                     });
    QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player,
                     [this](QMediaPlayer::PlaybackState state) {
                         if (state != QMediaPlayer::PlayingState) {
                             releaseOutputSoon();
                         }
                         if (m_playing) {
                             m_playing(state == QMediaPlayer::PlayingState);
                         }
                     });
    QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player, [this](qint64 position) {
        if (m_position) {
            m_position(position);
        }
    });
    QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_player, [this](qint64 duration) {
        if (m_duration) {
            m_duration(duration);
        }
    });
}

// The owner is going away: what stopping reports is for nobody.
QtMediaPlayback::~QtMediaPlayback() {
    m_status = nullptr;
    m_error = nullptr;
    m_playing = nullptr;
    m_position = nullptr;
    m_duration = nullptr;
    m_frame = nullptr;
    m_player.stop();
}

void QtMediaPlayback::setFrameHandler(std::function<void(const QImage&)> handler) {
    m_frame = std::move(handler);
    if (m_sink) {
        return;
    }
    m_sink = new QVideoSink(&m_player);
    m_player.setVideoSink(m_sink);
    new VideoSinkFrames(m_sink, [this](const QImage& image) {
        if (m_frame) {
            m_frame(image);
        }
    });
}

QWidget* QtMediaPlayback::createVideoWidget(QWidget* parent) {
    auto* widget = new QVideoWidget(parent);
    m_player.setVideoOutput(widget);
    m_sink = nullptr; // the player let go of it for the widget's
    return widget;
}

void QtMediaPlayback::attachOutput() {
    if (!m_withSound || m_output) {
        return;
    }
    m_output = new QAudioOutput(&m_player);
    m_output->setVolume(m_volume);
    m_output->setMuted(m_muted);
    m_player.setAudioOutput(m_output);
}

void QtMediaPlayback::releaseOutput() {
    if (!m_output) {
        return;
    }
    m_player.setAudioOutput(nullptr);
    delete m_output; // closes its stream
    m_output = nullptr;
}

void QtMediaPlayback::releaseOutputSoon() {
    // After the player's own handling of the end or the load, and only if no play came
    // meanwhile (a loop starts again at once).
    QMetaObject::invokeMethod(
        &m_player,
        [this] {
            if (!isPlaying()) {
                releaseOutput();
            }
        },
        Qt::QueuedConnection);
}

void QtMediaPlayback::setSource(const QUrl& url) {
    // The player links the sound of a source only to an output it has when the source loads;
    // once linked, the output may go and a new one come.
    m_ended = false;
    attachOutput();
    m_player.setSource(url);
}

void QtMediaPlayback::pause() {
    // The output goes before the pause: taken away just after it, while GStreamer is still on its
    // way to paused, its pipeline went back to playing, without sound, on to the end.
    releaseOutput();
    m_player.pause();
}

void QtMediaPlayback::play() {
    // Played again after its end (a loop), a playback gets a new output. GStreamer's sink, kept
    // in time with the pipeline's clock, miscounts its drift after the end's pause and the seek
    // back, and drops the sound for many seconds while the picture plays on.
    if (std::exchange(m_ended, false)) {
        releaseOutput();
    }
    attachOutput();
    m_player.play();
}

bool QtMediaPlayback::isPlaying() const {
    return m_player.playbackState() == QMediaPlayer::PlayingState;
}

void QtMediaPlayback::setVolume(double volume) {
    m_volume = float(volume);
    if (m_output) {
        m_output->setVolume(m_volume);
    }
}

void QtMediaPlayback::setMuted(bool muted) {
    m_muted = m_withSound && muted;
    if (m_output) {
        m_output->setMuted(m_muted);
    }
}

bool QtMediaPlayback::isMuted() const {
    return m_muted;
}
