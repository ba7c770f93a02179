#include "ClipPlayer.h"

#include "Dispatch.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

ClipPlayer::ClipPlayer() : m_player(std::make_unique<QMediaPlayer>()) {
    m_sink = new QVideoSink(this);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (m_frameHandler && frame.isValid()) {
            m_frameHandler(frame.toImage());
        }
    });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia) {
                    m_playing = false;
                    reportDidPlayToEnd();
                }
            });
}

ClipPlayer::~ClipPlayer() {
    m_player->stop();
}

void ClipPlayer::setSource(const QString& path) {
    m_playing = false;
    m_player->stop();
    m_source = path;
    m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    if (m_itemChanged) {
        m_itemChanged();
    }
}

void ClipPlayer::play() {
    if (m_source.isEmpty()) {
        return;
    }
    m_playing = true;
    m_player->play();
}

void ClipPlayer::pause() {
    m_playing = false;
    m_player->pause();
}

bool ClipPlayer::hasError() const {
    return m_player->error() != QMediaPlayer::NoError;
}

double ClipPlayer::currentTime() const {
    return double(m_player->position()) / 1000.0;
}

void ClipPlayer::seek(double seconds, std::function<void(bool)> completion) {
    m_player->setPosition(qint64(seconds * 1000));
    if (completion) {
        dispatch::mainAsync([completion] { completion(true); }, this);
    }
}

void ClipPlayer::reportDidPlayToEnd() {
    if (m_didPlayToEnd) {
        m_didPlayToEnd();
    }
}
