#pragma once

#include "RVVideoSlider.h"

#include <QWidget>

class QLabel;
class RVButton;

class RVVideoPlayMenuViewDelegate {
public:
    virtual ~RVVideoPlayMenuViewDelegate() = default;
    virtual void playMenuDidClickPlayBtn(bool playing) = 0;
    virtual void playMenuSliderValueDidBegin() = 0;
    virtual void playMenuDidPlayToTime(double seconds) = 0;
    virtual void playMenuSliderValueDidEnd() = 0;
    virtual void playMenuDidClickListBtn() = 0;
    virtual void playMenuDidClickCloseBtn() = 0;
    virtual void playMenuDidClickMoreBtn() = 0;
};

// The control bar over a playing video: play and pause, elapsed time, position slider, total
// time; close and more below. It shows what the page reports and hands the user's actions
// back; it never starts, stops or seeks anything itself.
class RVVideoPlayMenuView : public QWidget, private RVVideoSliderDelegate {
    Q_OBJECT
public:
    explicit RVVideoPlayMenuView(QWidget* parent = nullptr);

    void setDelegate(RVVideoPlayMenuViewDelegate* delegate) { m_delegate = delegate; }
    void videoPreparing();
    void videoReadyPlayWithTotalTime(double seconds);
    void videoDidUpldateCurrentTime(double seconds);
    void videoStatusChanged(bool playing);
    // "%02d:%02d", minutes within the hour and seconds.
    [[nodiscard]] static QString timeFormatted(int seconds);

    [[nodiscard]] bool isPlayStatus() const { return m_isPlayStatus; }
    [[nodiscard]] double totalTime() const { return m_totalTime; }
    [[nodiscard]] RVButton* playBtn() const { return m_playBtn; }
    [[nodiscard]] RVButton* closeBtn() const { return m_closeBtn; }
    [[nodiscard]] RVButton* moreBtn() const { return m_moreBtn; }
    [[nodiscard]] QLabel* currentTimeLabel() const { return m_currentTimeLabel; }
    [[nodiscard]] QLabel* totalTimeLabel() const { return m_totalTimeLabel; }
    [[nodiscard]] RVVideoSlider* slider() const { return m_slider; }

    static constexpr int kHeight = 104;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sliderValueDidBegin() override;
    void sliderValueDidChanged(double value) override;
    void sliderValueDidEnd() override;
    void showPlayState(bool playing);

    RVVideoPlayMenuViewDelegate* m_delegate = nullptr;
    RVButton* m_playBtn;
    RVButton* m_closeBtn;
    RVButton* m_moreBtn;
    QLabel* m_currentTimeLabel;
    QLabel* m_totalTimeLabel;
    RVVideoSlider* m_slider;
    bool m_isPlayStatus = false;
    double m_totalTime = 0;
};
