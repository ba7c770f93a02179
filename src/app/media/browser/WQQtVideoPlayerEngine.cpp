/*
 * Plays a video file through the multimedia module and translates the backend's callbacks into the
 * engine's signals, with times in seconds instead of milliseconds. Without a backend there is no
 * player: controls do nothing, queries return false or zero, and each source set ends in Failed. A
 * maker installed beforehand can replace this engine with another one.
 */
#include "WQQtVideoPlayerEngine.h"

#include "MultimediaBackend.h"
#include "MultimediaModule.h"

namespace {

WQVideoPlayerEngine::Maker& maker() {
    // A function-local static is built on first use, so a maker can be set from other static
    // initialisers. It starts empty, which selects the default engine.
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

WQQtVideoPlayerEngine::WQQtVideoPlayerEngine(QObject* parent) : WQVideoPlayerEngine(parent) {
    if (MultimediaBackend* backend = MultimediaModule::backend()) {
        m_player = backend->makePlayback(true);
    }
    if (!m_player) {
        return;
    }
    m_player->setFrameHandler([this](const QImage& frame) { emit frameChanged(frame); });
    m_player->setStatusHandler([this](MediaPlayback::Status status) {
        switch (status) {
        case MediaPlayback::Status::Loaded:
        case MediaPlayback::Status::Buffered:
            // setStatus signals only a change, so Buffered after Loaded does not announce
            // readiness twice, while the buffer signal goes out both times.
            setStatus(ItemStatus::ReadyToPlay);
            emit bufferEmptyChanged(false);
            break;
        case MediaPlayback::Status::Buffering:
        case MediaPlayback::Status::Stalled:
            emit bufferEmptyChanged(true);
            break;
        case MediaPlayback::Status::Invalid:
            setStatus(ItemStatus::Failed);
            break;
        case MediaPlayback::Status::EndOfMedia:
            emit playedToEnd();
            break;
        default:
            break;
        }
    });
    m_player->setErrorHandler([this](const QString&) { setStatus(ItemStatus::Failed); });
    m_player->setPlayingHandler([this](bool playing) { emit playingChanged(playing); });
    m_player->setPositionHandler([this](qint64 position) { emit timeChanged(double(position) / 1000.0); });
    m_player->setDurationHandler([this](qint64) {
        // The duration can arrive after the item became ready. The unchanged status is then
        // emitted directly, since setStatus would swallow it, so that listeners read the duration
        // again.
        if (m_status == ItemStatus::ReadyToPlay) {
            emit statusChanged(m_status);
        }
    });
}

WQQtVideoPlayerEngine::~WQQtVideoPlayerEngine() = default;

void WQQtVideoPlayerEngine::setStatus(ItemStatus status) {
    if (m_status != status) {
        m_status = status;
        emit statusChanged(status);
    }
}

void WQQtVideoPlayerEngine::setSource(const QUrl& url) {
    // Reset without a signal, so that the next ReadyToPlay or Failed counts as a change even if
    // the previous item ended in the same state.
    m_status = ItemStatus::Unknown;
    // Files on this device only: the multimedia backend would fetch an address itself, whole,
    // past the bounds the client's own download keeps.
    if (m_player && url.isLocalFile()) {
        m_player->setSource(url);
        return;
    }
    // As a player reports an item it cannot load: after the call.
    QMetaObject::invokeMethod(
        this, [this] { setStatus(ItemStatus::Failed); }, Qt::QueuedConnection);
}

void WQQtVideoPlayerEngine::play() {
    if (m_player) {
        m_player->play();
    }
}

void WQQtVideoPlayerEngine::pause() {
    if (m_player) {
        m_player->pause();
    }
}

void WQQtVideoPlayerEngine::seek(double seconds, std::function<void(bool finished)> completion) {
    if (m_player) {
        // Seconds become whole milliseconds, with the rest cut off: 2.5 becomes 2500.
        m_player->setPosition(qint64(seconds * 1000));
    }
    // The completion is queued, so it runs after seek has returned, and is dropped if the engine
    // is destroyed first. Its flag tells whether there was a player to move.
    if (completion) {
        QMetaObject::invokeMethod(
            this, [completion, moved = m_player != nullptr] { completion(moved); }, Qt::QueuedConnection);
    }
}

void WQQtVideoPlayerEngine::setMuted(bool muted) {
    if (m_player) {
        m_player->setMuted(muted);
    }
}

bool WQQtVideoPlayerEngine::isMuted() const {
    return m_player && m_player->isMuted();
}

bool WQQtVideoPlayerEngine::isPlaying() const {
    return m_player && m_player->isPlaying();
}

double WQQtVideoPlayerEngine::currentTime() const {
    return m_player ? double(m_player->position()) / 1000.0 : 0.0;
}

double WQQtVideoPlayerEngine::duration() const {
    return m_player ? double(m_player->duration()) / 1000.0 : 0.0;
}
