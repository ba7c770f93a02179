/*
 * Runs one video page: it builds a player when the asset yields a URL, lays picture, ring and menu
 * over the frames, and turns slider moves, button presses, page changes and app changes into play,
 * pause and seek. m_state holds what the page wants, and the player's reports are read against it.
 * play() may come before the player exists; the wish then waits in m_state until
 * prepareToPlayURL() acts on it. m_pausedAt, m_seekToZeroBeforePlay and m_sliderSeekingTime carry
 * a position from a pause, an end or a seek to the next start or time report.
 */
#include "WQVideoPreviewController.h"

#include "AppState.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "NotificationCenter.h"
#include "RVSafeTimer.h"
#include "RVStoppedDownload.h"
#include "RingLoadingView.h"
#include "UIAccessibility.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "WQVideoPlaybackView.h"
#include "WQVideoPlayerEngine.h"

#include <cmath>

namespace {

// The gap below the menu: in a view 800 high its lower edge lies at 760 with a home indicator and
// at 794 without.
int menuBottomOffset() {
    return DeviceProfile::current().homeIndicatorHeight > 0 ? 40 : 6;
}

} // namespace

WQVideoPreviewController::WQVideoPreviewController(const WQAssetPtr& asset, QObject* parent)
    : WQPreviewController(asset, parent) {
    keepScreenAwakeWhilePlaying();
}

WQVideoPreviewController::~WQVideoPreviewController() {
    if (m_placeholderTask) {
        Clock::cancel(m_placeholderTask);
    }
    stopWatchingTheEnd();
    dropPlayer();
}

QWidget* WQVideoPreviewController::assetPreviewView() const {
    return m_playbackView;
}

bool WQVideoPreviewController::isPlaying() const {
    // A page that wants to play but whose player is absent or has not started answers false, so
    // play() can be called again once there is a player.
    return m_state == PlayState::Playing && m_player && m_player->isPlaying();
}

void WQVideoPreviewController::viewDidLoad() {
    WQPreviewController::viewDidLoad();
    m_gestureDetectingView = new WQGestureDetectingView(view());
    m_gestureDetectingView->setGestureDetectingDelegate(this);
    m_gestureDetectingView->setAccessibleName(QStringLiteral("播放控制"));
    UIAccessibility::setRole(m_gestureDetectingView, QAccessible::Button,
                             [this] { viewSingleTapDetected(m_gestureDetectingView, nullptr); });
    m_playbackView = new WQVideoPlaybackView(m_gestureDetectingView);
    m_placeholder = new UIImageView(view());
    m_placeholder->setContentMode(UIViewContentMode::ScaleAspectFit);
    // The placeholder lies over the gesture view, so it must let touches fall through or taps
    // would not reach the page.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bufferingIndicator = new RingLoadingView(RingLoadingView::Style::Spinning, view());
    m_bufferingIndicator->setLineWidth(4);
    m_bufferingIndicator->setRadius(13);
    m_bufferingIndicator->setStrokeColor(Qt::white);
    m_bufferingIndicator->resize(40, 40);
    m_bufferingIndicator->hide();
    viewDidLayoutSubviews();
    showPlayControl();
    prepareToPlay();
    NotificationCenter::defaultCenter().addObserver(
        WQAssetLoadingDidEndNotification, this, [this](const Notification& note) {
            WQAsset* ended = WQAsset::fromNotificationObject(note.object);
            if (!ended || ended != asset().get()) {
                return;
            }
            if (ended->hasUnderlyingAsset()) {
                // The player gets the download as soon as it is whole, also when it came before
                // the page was on screen: the page has no other source to play.
                if (!m_player) {
                    prepareToPlay();
                }
                if (m_viewDidAppear && m_state == PlayState::Playing) {
                    play();
                }
            } else if (ended->videoDownloadWasStopped()) {
                showDownloadStopped();
            }
        });
    connect(&AppState::shared(), &AppState::willResignActive, this,
            &WQVideoPreviewController::applicationWillResignActive);
    connect(&AppState::shared(), &AppState::didBecomeActive, this,
            &WQVideoPreviewController::applicationDidBecomeActive);
}

void WQVideoPreviewController::viewDidLayoutSubviews() {
    m_gestureDetectingView->setGeometry(view()->rect());
    m_playbackView->setGeometry(m_gestureDetectingView->rect());
    m_placeholder->setGeometry(view()->rect());
    QRect ring(0, 0, 40, 40);
    ring.moveCenter(view()->rect().center());
    m_bufferingIndicator->setGeometry(ring);
    if (m_playControl) {
        m_playControl->setGeometry(0, view()->height() - menuBottomOffset() - RVVideoPlayMenuView::kHeight,
                                   view()->width(), RVVideoPlayMenuView::kHeight);
    }
}

void WQVideoPreviewController::prepareToPlay() {
    const WQAssetPtr current = asset();
    if (!current) {
        return;
    }
    QPointer<WQVideoPreviewController> self(this);
    current->getVideoURL([self](const QUrl& url) {
        if (self) {
            self->prepareToPlayURL(url);
        }
    });
}

void WQVideoPreviewController::prepareToPlayURL(const QUrl& url) {
    // Nothing to play: no player is built on an empty URL; the placeholder stays.
    if (url.isEmpty()) {
        return;
    }
    // One player serves later URLs too: it is wired once, before its first setSource(), so a
    // status reported during that call is heard.
    if (!m_player) {
        m_player = WQVideoPlayerEngine::make();
        m_player->setParent(this);
        m_playbackView->setPlayer(m_player);
        connect(m_player, &WQVideoPlayerEngine::statusChanged, this,
                [this](WQVideoPlayerEngine::ItemStatus status) {
                    if (!m_playControl) {
                        return;
                    }
                    if (status == WQVideoPlayerEngine::ItemStatus::ReadyToPlay) {
                        m_playControl->videoReadyPlayWithTotalTime(m_player->duration());
                        // The button shows what the page does, not that the item could play.
                        m_playControl->videoStatusChanged(m_state == PlayState::Playing);
                    } else if (status == WQVideoPlayerEngine::ItemStatus::Failed) {
                        dropPlayer();
                        m_playControl->videoPreparing();
                    } else {
                        m_playControl->videoPreparing();
                    }
                });
        connect(m_player, &WQVideoPlayerEngine::playingChanged, this,
                &WQVideoPreviewController::playerPlayingChanged);
        connect(m_player, &WQVideoPlayerEngine::bufferEmptyChanged, this, [this](bool empty) {
            if (empty) {
                showBufferingIndicator();
            } else {
                hideBufferingIndicator();
            }
        });
        connect(m_player, &WQVideoPlayerEngine::timeChanged, this, &WQVideoPreviewController::handleTime);
        connect(m_player, &WQVideoPlayerEngine::playedToEnd, this,
                &WQVideoPreviewController::handlePlayedToEnd);
    }
    // A new item starts at its beginning; a place kept from the item before would make play() seek
    // into this one.
    m_seekToZeroBeforePlay = false;
    m_pausedAt = 0;
    if (m_playControl) {
        m_playControl->videoPreparing();
    }
    m_player->setSource(url);
    if (m_viewDidAppear && m_state == PlayState::Playing) {
        play();
    }
}

void WQVideoPreviewController::playerPlayingChanged(bool playing) {
    if (playing && m_state != PlayState::Playing) {
        // Started by itself: a paused page stays paused, and its pause reports the stop.
        m_player->pause();
        return;
    }
    mediaPlayingChanged();
    if (!playing || m_placeholderTask) {
        return;
    }
    // The picture stays for 0.35 s after the player reports playing and then fades for 0.05 s, so
    // it is gone after about 0.4 s. A second start while the task is pending adds no other.
    m_placeholderTask = Clock::schedule(
        kPlaceholderHideDelay,
        [this] {
            m_placeholderTask = 0;
            if (m_placeholder->isVisible()) {
                hidePlaceholder();
            }
        },
        this);
}

void WQVideoPreviewController::dropPlayer() {
    if (!m_player) {
        return;
    }
    // Cut off first, so that the pause below does not come back through playerPlayingChanged();
    // the stop is therefore announced by hand at the end.
    m_player->disconnect(this);
    if (m_playbackView) {
        m_playbackView->setPlayer(nullptr);
    }
    m_player->pause();
    // Deleted later, not here, because a failed player is dropped from inside its own
    // statusChanged signal.
    m_player->deleteLater();
    m_player = nullptr;
    mediaPlayingChanged();
}

void WQVideoPreviewController::showDownloadStopped() {
    // The player streams the same answer the download was stopped for.
    dropPlayer();
    if (m_playControl) {
        m_playControl->videoPreparing();
    }
    hideBufferingIndicator();
    const WQAssetPtr current = asset();
    const QString why = current ? RVStoppedDownload::textFor(current->videoDownloadStopCode(),
                                                             current->fileSize().toLongLong())
                                : QString();
    rv_showError(view(), why.isEmpty() ? kDownloadFailedText : why, why.isEmpty() ? 1.2 : kLongErrorDuration);
}

// Each position further on starts the wait anew. In a 10 s video a report of 9.7 starts it, one of
// 9.8 replaces it, and if nothing passes 9.8 within 1 s and the ring is hidden, the video counts
// as ended. A report below 9, a page not playing or a duration of 0 calls it off.
void WQVideoPreviewController::watchTheEnd(double seconds) {
    // The duration a file states may run past its last frame (a sound track longer than the
    // picture, a container's rounding): a player can sit up to this far short of it.
    if (!isPlaying() || m_player->duration() <= 0 || seconds < m_player->duration() - kEndSlackSeconds) {
        stopWatchingTheEnd();
        return;
    }
    if (m_endWatch && seconds <= m_endWatchAt + 1e-9) {
        return; // the same position again: the watch runs on
    }
    stopWatchingTheEnd();
    m_endWatchAt = seconds;
    m_endWatch = Clock::schedule(
        kStuckAtEndSeconds,
        [this] {
            // Cleared first: this task has run, so a watch started below must not take it for one
            // still pending.
            m_endWatch = 0;
            if (!isPlaying()) {
                return;
            }
            if (m_player->currentTime() > m_endWatchAt + 1e-9) {
                watchTheEnd(m_player->currentTime()); // it moved on without a report
                return;
            }
            if (!m_bufferingIndicator->isHidden()) {
                watchTheEnd(m_endWatchAt + 1e-6); // waiting for data, not at its end: look again later
                return;
            }
            // play() returns at once while the player still plays, so the loop in
            // handlePlayedToEnd() could not restart it without this pause.
            m_player->pause(); // its sound stream closes; the page still plays, and loops or ends
            handlePlayedToEnd();
        },
        this);
}

void WQVideoPreviewController::stopWatchingTheEnd() {
    if (m_endWatch) {
        Clock::cancel(m_endWatch);
        m_endWatch = 0;
    }
}

void WQVideoPreviewController::handleTime(double seconds) {
    watchTheEnd(seconds);
    // A paused page shows where it was paused, whatever its player reports meanwhile.
    if (m_state != PlayState::Playing || m_sliderSeeking || seconds < m_sliderSeekingTime) {
        return;
    }
    // After a slider seek to 42, a late report of 17.3 is dropped above; the first one at 42 or
    // later gets here and lifts the limit.
    m_sliderSeekingTime = 0;
    hideBufferingIndicator();
    if (m_playControl) {
        m_playControl->videoDidUpldateCurrentTime(seconds);
    }
}

void WQVideoPreviewController::handlePlayedToEnd() {
    stopWatchingTheEnd();
    // A player that ran on to its end while the page was paused has not ended the page's video:
    // the page plays on from where it paused.
    if (!m_viewDidAppear || m_state != PlayState::Playing) {
        return;
    }
    // The rewind is left to the next play(), which comes at once when looping or later from the
    // button; meanwhile the menu shows 0.
    m_seekToZeroBeforePlay = true;
    m_pausedAt = 0;
    if (m_playControl) {
        m_playControl->videoDidUpldateCurrentTime(0);
    }
    if (m_loopPlay) {
        play();
        return;
    }
    m_state = PlayState::Paused;
    if (m_playControl) {
        m_playControl->videoStatusChanged(false);
    }
}

void WQVideoPreviewController::play() {
    const WQAssetPtr current = asset();
    if (isPlaying() || (!m_player && current && current->videoDownloadWasStopped())) {
        // A stopped download left nothing to play: the menu keeps its failed state.
        return;
    }
    // Read before m_state changes. With m_pausedAt at 12.0, a player at 12.1 simply goes on, while
    // one found at 12.5 has moved by itself and is sent back to 12.0. A pending rewind to 0 comes
    // before either.
    const bool wasPaused = m_state == PlayState::Paused;
    m_state = PlayState::Playing;
    if (m_player) {
        if (m_seekToZeroBeforePlay) {
            m_player->seek(0, {});
            m_seekToZeroBeforePlay = false;
        } else if (wasPaused && std::abs(m_player->currentTime() - m_pausedAt) > kResumeSlackSeconds) {
            m_player->seek(m_pausedAt, {});
        }
        m_player->setMuted(m_muted);
        m_player->play();
    }
    if (m_playControl) {
        m_playControl->videoStatusChanged(true);
    }
}

void WQVideoPreviewController::pause() {
    // A page the menu already paused keeps its place: the rewind flag is not set, so the next
    // play() goes on from there.
    if (m_state != PlayState::Playing) {
        return;
    }
    pauseWhereItIs();
    m_seekToZeroBeforePlay = true;
}

void WQVideoPreviewController::pauseWhereItIs() {
    // Changed before the player pauses, so that whatever it reports meanwhile meets a paused page.
    m_state = PlayState::Paused;
    stopWatchingTheEnd();
    if (m_player) {
        m_pausedAt = m_player->currentTime();
        m_player->pause();
    }
    if (m_playControl) {
        m_playControl->videoStatusChanged(false);
    }
    mediaPlayingChanged(); // a player not yet started reports no stop
}

void WQVideoPreviewController::showPlayControl() {
    if (!m_playControl) {
        m_playControl = new RVVideoPlayMenuView(view());
        m_playControl->setDelegate(this);
        m_playControl->videoPreparing();
        viewDidLayoutSubviews();
    }
    // Each call restarts the 5 s: shown at 0 s and again at 2 s, the menu goes at 7 s, not 5.
    m_playControlTimer.reset();
    m_playControl->raise();
    m_playControl->show();
    m_playControlTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        kMenuHideSeconds, this, [this](const QVariant&) { hidePlayControl(); }, {}, false);
}

void WQVideoPreviewController::hidePlayControl() {
    m_playControlTimer.reset();
    // A drag keeps the menu up, against the timer and a tap alike: the wait starts over and asks
    // again in 5 s.
    if (m_sliderSeeking) {
        m_playControlTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
            kMenuHideSeconds, this, [this](const QVariant&) { hidePlayControl(); }, {}, false);
        return;
    }
    if (m_playControl) {
        m_playControl->hide();
    }
}

void WQVideoPreviewController::showPlaceholder() {
    m_placeholder->raise();
    // hidePlaceholder() leaves the alpha at 0, so show() alone would bring back an invisible
    // picture.
    UIView::applyAlpha(m_placeholder, 1);
    m_placeholder->show();
}

void WQVideoPreviewController::hidePlaceholder() {
    QPointer<UIImageView> placeholder(m_placeholder);
    UIView::animate(
        0.05, [placeholder] { UIView::setAlpha(placeholder, 0); },
        [placeholder](bool) {
            if (placeholder) {
                placeholder->hide();
                placeholder->lower();
            }
        });
}

void WQVideoPreviewController::showBufferingIndicator() {
    m_bufferingIndicator->show();
    m_bufferingIndicator->raise();
    m_bufferingIndicator->startAnimating();
}

void WQVideoPreviewController::hideBufferingIndicator() {
    if (m_bufferingIndicator->isHidden()) {
        return;
    }
    m_bufferingIndicator->lower();
    m_bufferingIndicator->hide();
    m_bufferingIndicator->setProgress(0);
    m_bufferingIndicator->stopAnimating();
}

void WQVideoPreviewController::viewWillAppear(bool animated) {
    WQPreviewController::viewWillAppear(animated);
    const WQAssetPtr current = asset();
    if (current) {
        m_placeholder->setImage(current->placeholderImage());
        if (!current->hasUnderlyingAsset()) {
            current->loadUnderlyingAssetAndNotify();
        }
    }
    // Stacking goes by call order: the picture covers the video, the ring, if needed, covers the
    // picture, and showPlayControl() puts the menu on top last.
    showPlaceholder();
    if (m_playControl) {
        m_playControl->raise();
    }
    if (current && current->loadingInProgress()) {
        showBufferingIndicator();
    }
    showPlayControl();
}

void WQVideoPreviewController::viewDidAppear(bool animated) {
    WQPreviewController::viewDidAppear(animated);
    // Set before play(): the handlers for a late URL, a finished download and the end of the video
    // ask this flag before they start the player.
    m_viewDidAppear = true;
    play();
}

void WQVideoPreviewController::viewWillDisappear(bool animated) {
    WQPreviewController::viewWillDisappear(animated);
    // The page stops as it begins to go, while m_viewDidAppear stays true until it is gone; in
    // between, m_state is what keeps a late URL from starting it.
    pause();
}

void WQVideoPreviewController::viewDidDisappear(bool) {
    m_viewDidAppear = false;
}

void WQVideoPreviewController::applicationWillResignActive() {
    if (!isPlaying() || m_player->status() == WQVideoPlayerEngine::ItemStatus::Failed) {
        return;
    }
    // Not pause(): that would set the rewind flag, and the video would start over on return.
    pauseWhereItIs();
    m_isPlayingBeforResignActive = true;
}

// The flag is taken and cleared in one go, so one pause by the app leads to at most one resume; a
// video paused by hand before has no flag and stays paused.
void WQVideoPreviewController::applicationDidBecomeActive() {
    // A page left meanwhile stays paused; it starts again when it shows.
    if (!std::exchange(m_isPlayingBeforResignActive, false) || !m_player || !m_viewDidAppear ||
        m_state == PlayState::Playing) {
        return;
    }
    play();
}

void WQVideoPreviewController::viewSingleTapDetected(QWidget*, UIGestureRecognizer*) {
    if (m_playControl && m_playControl->isVisible()) {
        hidePlayControl();
    } else {
        showPlayControl();
    }
}

void WQVideoPreviewController::viewLongPressDetected(QWidget*, UIGestureRecognizer*) {
    const WQAssetPtr current = asset();
    if (current && !current->loadingInProgress()) {
        showShareSheetHandle();
    }
}

void WQVideoPreviewController::playMenuDidClickPlayBtn(bool playing) {
    if (playing) {
        play();
    } else {
        pauseWhereItIs();
    }
}

void WQVideoPreviewController::playMenuSliderValueDidBegin() {
    // Only the player stops for the drag. m_state keeps saying Playing, so the button does not
    // flip and the end of the drag knows whether to go on.
    m_isPlayPreSeeking = m_state == PlayState::Playing;
    if (m_player) {
        m_player->pause();
    }
    m_sliderSeeking = true;
}

void WQVideoPreviewController::playMenuDidPlayToTime(double seconds) {
    if (!m_player) {
        return;
    }
    // Seeks land on whole seconds: 42.7 goes to 42, and the same value then serves as pause place
    // and report limit.
    const double whole = std::floor(seconds);
    QPointer<WQVideoPreviewController> self(this);
    // The seek may end after the page or its player is gone, and before or after the slider is let
    // go. If it ends first, playMenuSliderValueDidEnd() starts the player; if it ends last, this
    // calls play() itself.
    m_player->seek(whole, [self, whole](bool) {
        if (!self || !self->m_player) {
            return;
        }
        self->m_sliderSeekingTime = whole;
        self->m_pausedAt = whole;
        // The chosen place replaces a rewind to 0 still pending from an end or a pause().
        self->m_seekToZeroBeforePlay = false;
        // The page may have been paused while the seek ran, so what held before the drag is not
        // enough.
        const bool playsOn = self->m_isPlayPreSeeking && self->m_state == PlayState::Playing;
        if (!self->m_sliderSeeking && playsOn) {
            self->m_player->play();
        } else {
            self->m_player->pause();
        }
        if (!self->m_sliderSeeking && !playsOn && self->m_playControl) {
            self->m_playControl->videoDidUpldateCurrentTime(whole); // no time comes while paused
        }
    });
}

void WQVideoPreviewController::playMenuSliderValueDidEnd() {
    if (m_isPlayPreSeeking && m_player && m_state == PlayState::Playing) {
        m_player->play();
    }
    m_sliderSeeking = false;
}

void WQVideoPreviewController::playMenuDidClickCloseBtn() {
    leaveBrowser();
}

void WQVideoPreviewController::playMenuDidClickMoreBtn() {
    showShareSheetHandle();
}
