/*
 * Shows the state of a playback and translates user input into delegate calls. The page calls
 * videoPreparing first, then videoReadyPlayWithTotalTime once the length is known, and after that
 * reports the elapsed time as it moves. The stored total time is the scale between seconds and the
 * slider's 0 to 1, used in both directions. Slider events arrive through the privately inherited
 * delegate interface and go on to the bar's own delegate.
 */
#include "RVVideoPlayMenuView.h"

#include "RVButton.h"
#include "WidgetColors.h"

#include <QLabel>

namespace {

constexpr int kButtonSide = 50;
constexpr int kLabelWidth = 55;
const QString kZeroTime = QStringLiteral("00:00");

QLabel* timeLabel(QWidget* parent) {
    auto* label = new QLabel(kZeroTime, parent);
    setLabelLook(label, 14, Qt::white);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

RVButton* iconButton(QWidget* parent, const QString& image, const QString& name) {
    auto* button = new RVButton(parent);
    button->setImageNamed(image);
    button->setAccessibleName(name);
    return button;
}

} // namespace

RVVideoPlayMenuView::RVVideoPlayMenuView(QWidget* parent) : QWidget(parent) {
    m_playBtn = iconButton(this, QStringLiteral("icon_asset_browser_menu_pause"), QStringLiteral("播放"));
    m_closeBtn = iconButton(this, QStringLiteral("icon_asset_browser_menu_close"), QStringLiteral("关闭"));
    m_moreBtn = iconButton(this, QStringLiteral("icon_asset_browser_menu_more"), QStringLiteral("更多"));
    m_currentTimeLabel = timeLabel(this);
    m_totalTimeLabel = timeLabel(this);
    m_slider = new RVVideoSlider(this);
    m_slider->setDelegate(this);
    connect(m_playBtn, &QAbstractButton::clicked, this, [this] {
        // The state flips before the delegate is told, so the delegate receives the state the user
        // wants, not the one being left. If playback ends up otherwise, videoStatusChanged puts
        // the button right.
        showPlayState(!m_isPlayStatus);
        if (m_delegate) {
            m_delegate->playMenuDidClickPlayBtn(m_isPlayStatus);
        }
    });
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->playMenuDidClickCloseBtn();
        }
    });
    connect(m_moreBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->playMenuDidClickMoreBtn();
        }
    });
    resize(375, kHeight);
}

void RVVideoPlayMenuView::resizeEvent(QResizeEvent*) {
    m_playBtn->setGeometry(10, 0, kButtonSide, kButtonSide);
    m_closeBtn->setGeometry(10, kButtonSide + 4, kButtonSide, kButtonSide);
    m_moreBtn->setGeometry(width() - 10 - kButtonSide, m_closeBtn->y(), kButtonSide, kButtonSide);
    // QRect's right() is x + width - 1, hence the + 1 before each gap of 2. At a width of 375 the
    // current time starts at x 62, the slider at 119 and the total time at 301, which leaves the
    // slider 301 - 2 - 119 = 180 pixels.
    const int centreY = m_playBtn->geometry().center().y();
    m_currentTimeLabel->setGeometry(m_playBtn->geometry().right() + 1 + 2, centreY - 10, kLabelWidth, 20);
    m_totalTimeLabel->setGeometry(width() - 19 - kLabelWidth, centreY - 10, kLabelWidth, 20);
    const int sliderLeft = m_currentTimeLabel->geometry().right() + 1 + 2;
    m_slider->setGeometry(sliderLeft, centreY - 20, m_totalTimeLabel->x() - 2 - sliderLeft, 40);
}

void RVVideoPlayMenuView::showPlayState(bool playing) {
    m_isPlayStatus = playing;
    // The picture name follows the state while the accessible name gives the action a press would
    // take, so playing pairs the "play" picture with "暂停".
    m_playBtn->setImageNamed(playing ? QStringLiteral("icon_asset_browser_menu_play")
                                     : QStringLiteral("icon_asset_browser_menu_pause"));
    m_playBtn->setAccessibleName(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void RVVideoPlayMenuView::videoPreparing() {
    // A total of 0 stands for an unknown length: time updates then leave the slider at 0, and the
    // disabled slider takes no drags.
    m_totalTime = 0;
    showPlayState(false);
    m_slider->setValue(0);
    m_slider->setSliderEnabel(false);
    m_currentTimeLabel->setText(kZeroTime);
    m_totalTimeLabel->setText(kZeroTime);
}

void RVVideoPlayMenuView::videoReadyPlayWithTotalTime(double seconds) {
    m_totalTime = seconds;
    showPlayState(true);
    m_slider->setSliderEnabel(true);
    m_totalTimeLabel->setText(timeFormatted(int(seconds)));
}

void RVVideoPlayMenuView::videoDidUpldateCurrentTime(double seconds) {
    // The test avoids a division by zero before the length is known. At 30 of 120 seconds the
    // slider goes to 0.25.
    m_slider->setValue(m_totalTime > 0 ? seconds / m_totalTime : 0);
    m_currentTimeLabel->setText(timeFormatted(int(seconds)));
}

void RVVideoPlayMenuView::videoStatusChanged(bool playing) {
    showPlayState(playing);
}

QString RVVideoPlayMenuView::timeFormatted(int seconds) {
    // Whole hours are dropped: 3725 seconds give 62 - 60 = 2 minutes and 5 seconds, shown as
    // "02:05".
    const int minutes = seconds / 60 - (seconds / 3600) * 60;
    return QString::asprintf("%02d:%02d", minutes, seconds % 60);
}

void RVVideoPlayMenuView::sliderValueDidBegin() {
    if (m_delegate) {
        m_delegate->playMenuSliderValueDidBegin();
    }
}

void RVVideoPlayMenuView::sliderValueDidChanged(double value) {
    if (m_delegate) {
        m_delegate->playMenuDidPlayToTime(m_totalTime * value);
    }
}

void RVVideoPlayMenuView::sliderValueDidEnd() {
    if (m_delegate) {
        m_delegate->playMenuSliderValueDidEnd();
    }
}
