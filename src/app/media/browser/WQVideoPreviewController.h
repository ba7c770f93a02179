#pragma once

#include "RVVideoPlayMenuView.h"
#include "WQGestureDetectingView.h"
#include "WQPreviewController.h"

#include <QPointer>

#include <memory>

class RingLoadingView;
class RVSafeTimer;
class UIImageView;
class WQVideoPlaybackView;
#include "WQVideoPlayerEngine.h"

// The browser page of a video: it plays full screen, shows the bubble's picture until the first
// frames play and a ring while the player waits for data, lays the play menu over the bottom
// for 5 s after each show, loops at the end, pauses when the app goes to the background and
// resumes where it was when it comes back. The screen stays awake while the video plays. A
// download of the video that the HTTP layer stopped ends as a failed player does, and says so.
//
// Whether the video plays is the page's alone: only play() and pause() (the menu's button, the
// slider, the page's appearance, the app's state and the loop all go through them) change it,
// and what the player reports is read against it. A paused page stays paused, silent and
// holding nothing, where it was paused, whatever its player does meanwhile: one that starts by
// itself is paused again, one that reaches its end by itself plays on from the paused place.
class WQVideoPreviewController : public WQPreviewController,
                                 private WQGestureDetectingViewDelegate,
                                 private RVVideoPlayMenuViewDelegate {
    Q_OBJECT
public:
    explicit WQVideoPreviewController(const WQAssetPtr& asset, QObject* parent = nullptr);
    ~WQVideoPreviewController() override;

    void setMuted(bool muted) { m_muted = muted; }
    [[nodiscard]] bool muted() const { return m_muted; }
    void setLoopPlay(bool loop) { m_loopPlay = loop; }
    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] QWidget* assetPreviewView() const override;
    // Plays on from where the page paused, from the beginning after an end or a pause().
    void play();
    // Pauses so that the next play starts from the beginning (a page left).
    void pause();

    [[nodiscard]] WQVideoPlayerEngine* player() const { return m_player; }
    [[nodiscard]] RVVideoPlayMenuView* playControl() const { return m_playControl; }
    [[nodiscard]] UIImageView* placeholder() const { return m_placeholder; }
    [[nodiscard]] RingLoadingView* bufferingIndicator() const { return m_bufferingIndicator; }
    [[nodiscard]] WQGestureDetectingView* gestureDetectingView() const { return m_gestureDetectingView; }

    static constexpr double kMenuHideSeconds = 5.0;
    static constexpr double kPlaceholderHideDelay = 0.35;
    // A player on its last frame that still plays this long without saying it ended has ended:
    // GStreamer's now and then sits there at the end of a loop, holding its sound stream.
    static constexpr double kStuckAtEndSeconds = 1.0;
    // How far short of its stated duration a player may sit on its last frame.
    static constexpr double kEndSlackSeconds = 1.0;
    // A paused player this far from where it was paused has moved by itself: playing on
    // seeks back there first.
    static constexpr double kResumeSlackSeconds = 0.25;
    inline static const QString kDownloadFailedText = QStringLiteral("视频下载失败，请稍后重试");

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void tapToLoadDidStartLoading() override { showBufferingIndicator(); }

private:
    enum class PlayState { Paused, Playing };

    void prepareToPlay();
    // Pauses where the video is, so that the next play goes on from there.
    void pauseWhereItIs();
    void playerPlayingChanged(bool playing);
    void prepareToPlayURL(const QUrl& url);
    void dropPlayer();
    // The video's download was stopped: the player goes, as a failed one does, and the page says so.
    void showDownloadStopped();
    void showPlayControl();
    void hidePlayControl();
    void showPlaceholder();
    void hidePlaceholder();
    void showBufferingIndicator();
    void hideBufferingIndicator();
    void handleTime(double seconds);
    void handlePlayedToEnd();
    // Ends the play of a player that reached its last frame and sits there playing.
    void watchTheEnd(double seconds);
    void stopWatchingTheEnd();
    void applicationWillResignActive();
    void applicationDidBecomeActive();

    void viewSingleTapDetected(QWidget* view, UIGestureRecognizer* touch) override;
    void viewLongPressDetected(QWidget* view, UIGestureRecognizer* touch) override;
    void playMenuDidClickPlayBtn(bool playing) override;
    void playMenuSliderValueDidBegin() override;
    void playMenuDidPlayToTime(double seconds) override;
    void playMenuSliderValueDidEnd() override;
    void playMenuDidClickListBtn() override {}
    void playMenuDidClickCloseBtn() override;
    void playMenuDidClickMoreBtn() override;

    QPointer<WQVideoPlayerEngine> m_player;
    WQGestureDetectingView* m_gestureDetectingView = nullptr;
    WQVideoPlaybackView* m_playbackView = nullptr;
    UIImageView* m_placeholder = nullptr;
    RingLoadingView* m_bufferingIndicator = nullptr;
    RVVideoPlayMenuView* m_playControl = nullptr;
    std::unique_ptr<RVSafeTimer> m_playControlTimer;
    bool m_muted = false;
    bool m_loopPlay = true;
    PlayState m_state = PlayState::Paused;
    double m_pausedAt = 0;
    bool m_seekToZeroBeforePlay = false;
    bool m_sliderSeeking = false;
    double m_sliderSeekingTime = 0;
    bool m_isPlayPreSeeking = false;
    bool m_isPlayingBeforResignActive = false;
    bool m_viewDidAppear = false;
    quint64 m_placeholderTask = 0;
    quint64 m_endWatch = 0;
    double m_endWatchAt = 0; // the position the player sat on when the watch began
};
