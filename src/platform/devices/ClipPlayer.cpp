/*
 * Plays one local clip through a playback made by the multimedia backend, passing its frames and
 * its end on to the handlers set here. The playback is asked for once, in the constructor; without
 * one play does nothing, hasError is true and the time stays 0.
 */
#include "ClipPlayer.h"

#include "Dispatch.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"

#include <QUrl>

ClipPlayer::ClipPlayer() {
    if (MultimediaBackend* backend = MultimediaModule::backend()) {
        m_player = backend->makePlayback(false);
    }
    if (!m_player) {
        return;
    }
    m_player->setFrameHandler([this](const QImage& frame) {
        if (m_frameHandler) {
            m_frameHandler(frame);
        }
    });
    m_player->setStatusHandler([this](MediaPlayback::Status status) {
        if (status == MediaPlayback::Status::EndOfMedia) {
            // Cleared before the report, so a handler that calls play again to loop leaves it
            // true.
            m_playing = false;
            reportDidPlayToEnd();
        }
    });
}

ClipPlayer::~ClipPlayer() = default;

void ClipPlayer::setSource(const QString& path) {
    m_playing = false;
    m_source = path;
    if (m_player) {
        m_player->stop();
        m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    }
    if (m_itemChanged) {
        m_itemChanged();
    }
}

void ClipPlayer::play() {
    if (m_source.isEmpty() || !m_player) {
        return;
    }
    m_playing = true;
    m_player->play();
}

void ClipPlayer::pause() {
    m_playing = false;
    if (m_player) {
        m_player->pause();
    }
}

bool ClipPlayer::hasError() const {
    return !m_player || m_player->hasError();
}

double ClipPlayer::currentTime() const {
    return m_player ? double(m_player->position()) / 1000.0 : 0.0;
}

void ClipPlayer::seek(double seconds, std::function<void(bool)> completion) {
    if (m_player) {
        // The player counts in milliseconds: 1.5 seconds becomes 1500.
        m_player->setPosition(qint64(seconds * 1000));
    }
    if (completion) {
        const bool moved = m_player != nullptr;
        // Answers on a later turn, not inside seek. The value says only that there is a player,
        // not that the position was reached.
        dispatch::mainAsync([completion, moved] { completion(moved); }, this);
    }
}

void ClipPlayer::reportDidPlayToEnd() {
    if (m_didPlayToEnd) {
        m_didPlayToEnd();
    }
}
