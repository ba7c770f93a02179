#include "WQQtVideoPlayerEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

WQVideoPlayerEngine::Maker& maker() {
    static WQVideoPlayerEngine::Maker instance;
    return instance;
}

} // namespace

WQVideoPlayerEngine* WQVideoPlayerEngine::make() {
    if (maker()) {
        return maker()();
    }
    return new WQQtVideoPlayerEngine;
}

void WQVideoPlayerEngine::setMaker(Maker value) {
    maker() = std::move(value);
}

WQQtVideoPlayerEngine::WQQtVideoPlayerEngine(QObject* parent)
    : WQVideoPlayerEngine(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)),
      m_sink(new QVideoSink(this)) {
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        const QImage image = frame.toImage();
        if (!image.isNull()) {
            emit frameChanged(image);
        }
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            setStatus(ItemStatus::ReadyToPlay);
            emit bufferEmptyChanged(false);
            break;
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::StalledMedia:
            emit bufferEmptyChanged(true);
            break;
        case QMediaPlayer::InvalidMedia:
            setStatus(ItemStatus::Failed);
            break;
        case QMediaPlayer::EndOfMedia:
            emit playedToEnd();
            break;
        default:
            break;
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError) {
            setStatus(ItemStatus::Failed);
        }
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        emit playingChanged(state == QMediaPlayer::PlayingState);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 position) { emit timeChanged(double(position) / 1000.0); });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64) {
        if (m_status == ItemStatus::ReadyToPlay) {
            emit statusChanged(m_status);
        }
    });
}

WQQtVideoPlayerEngine::~WQQtVideoPlayerEngine() {
    m_player->stop();
}

void WQQtVideoPlayerEngine::setStatus(ItemStatus status) {
    if (m_status != status) {
        m_status = status;
        emit statusChanged(status);
    }
}

void WQQtVideoPlayerEngine::setSource(const QUrl& url) {
    m_status = ItemStatus::Unknown;
    m_player->setSource(url);
}

void WQQtVideoPlayerEngine::play() {
    m_player->play();
}

void WQQtVideoPlayerEngine::pause() {
    m_player->pause();
}

void WQQtVideoPlayerEngine::seek(double seconds, std::function<void(bool finished)> completion) {
    m_player->setPosition(qint64(seconds * 1000));
    if (completion) {
        QMetaObject::invokeMethod(
            this, [completion] { completion(true); }, Qt::QueuedConnection);
    }
}

void WQQtVideoPlayerEngine::setMuted(bool muted) {
    m_audio->setMuted(muted);
}

bool WQQtVideoPlayerEngine::isMuted() const {
    return m_audio->isMuted();
}

bool WQQtVideoPlayerEngine::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

double WQQtVideoPlayerEngine::currentTime() const {
    return double(m_player->position()) / 1000.0;
}

double WQQtVideoPlayerEngine::duration() const {
    return double(m_player->duration()) / 1000.0;
}
