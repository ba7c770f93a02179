#pragma once

#include "RVAudioItem.h"
#include "RVAudioPlayScreen.h"
#include "RVBaseRequest.h"
#include "RVSafeTimer.h"
#include "UIViewController.h"

#include <memory>

class AudioPlayer;
class QLabel;
class RVButton;
class UIImageView;
class WQSlider;

// Plays one voice message in a small bar over the chat: play and pause, elapsed time, a slider
// that shows and sets the position, and the total time. Downloads the file first when it is not
// on disk. It has its own player, stops the shared voice player before it plays, and closes
// itself on a tap outside the bar.
class RVAudioPlayController : public UIViewController, public RVAudioPlayScreen {
    Q_OBJECT
public:
    explicit RVAudioPlayController(QObject* parent = nullptr);
    ~RVAudioPlayController() override;

    void setAudio(const std::shared_ptr<RVAudioItem>& audio) { m_audio = audio; }
    // As a double tap on a voice bubble opens it: the message's address and path only.
    void setAudio(const QString& fileurl, const QString& filepath) override;
    [[nodiscard]] const std::shared_ptr<RVAudioItem>& audio() const { return m_audio; }

    void didClickPlayBtn();
    void didTapBgView();
    void sliderValueChanged(double value);

    [[nodiscard]] static QString calculateTime(int seconds);

    // Said when a voice's file could not be fetched, here and by the chat screen alike.
    inline static const QString kDownloadFailedText = QStringLiteral("语音下载失败，请稍后重试");

    [[nodiscard]] AudioPlayer* audioPlayer() const { return m_audioPlayer.get(); }
    [[nodiscard]] QWidget* playerContainerView() const { return m_playerContainerView; }
    [[nodiscard]] RVButton* playerBtn() const { return m_playerBtn; }
    [[nodiscard]] QLabel* currentTimeLabel() const { return m_currentTimeLabel; }
    [[nodiscard]] QLabel* totalTimeLabel() const { return m_totalTimeLabel; }
    [[nodiscard]] WQSlider* sliderView() const { return m_sliderView; }
    [[nodiscard]] QWidget* bgView() const { return m_bgView; }
    [[nodiscard]] const QString& playButtonImageName() const { return m_playButtonImage; }

    static void registerScreen();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

private:
    void buildViews();
    void playAudio();
    void replayAudio();
    void pauseAudio();
    void stopAudio();
    void downloadVoice();
    void configTimeLabel();
    void configPlayBtnStateWithPause(bool pause);
    void configAudioSessionCategoryWithPlaying(bool playing);
    void updateProgress();
    [[nodiscard]] double playLength() const;
    void startProgressTimer();
    void audioPlayerDidFinishPlaying();
    void audioPlayerBeginInterruption();
    void didEnterBackgroundNoti();
    void restoreIdleTimer();

    std::shared_ptr<RVAudioItem> m_audio;
    std::unique_ptr<AudioPlayer> m_audioPlayer;
    std::unique_ptr<RVSafeTimer> m_countTimer;
    RVBaseRequest::Ptr m_download;
    QWidget* m_bgView = nullptr;
    QWidget* m_playerContainerView = nullptr;
    RVButton* m_playerBtn = nullptr;
    QLabel* m_currentTimeLabel = nullptr;
    QLabel* m_totalTimeLabel = nullptr;
    WQSlider* m_sliderView = nullptr;
    QString m_playButtonImage;
};
