/*
 * Plays one voice item in a panel over a dimmed background, downloading it first when its file
 * does not exist. viewDidLoad reaches playAudio directly or through downloadVoice; playAudio loads
 * the file into an AudioPlayer, and a repeating timer then moves the slider and the time labels.
 * Pausing, replaying and stopping each change the player, timer, audio session, idle timer hold
 * and button as one set, so a new state must cover all five. The player is null until playAudio
 * succeeds and again after the view disappears.
 */
#include "RVAudioPlayController.h"

#include "AppState.h"
#include "AudioPlayer.h"
#include "AudioSession.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "RVAudioPlayer.h"
#include "RVButton.h"
#include "RVChatLoadManager.h"
#include "RVFileManagerHelper.h"
#include "RVNetwork.h"
#include "RVScreenRegistry.h"
#include "RVStoppedDownload.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIWindow.h"
#include "WQSlider.h"

#include <QFile>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// In seconds, so fifty updates a second.
constexpr double kProgressInterval = 0.02;
const QString kPlayImage = QStringLiteral("btn_play_voice");
const QString kPauseImage = QStringLiteral("btn_pause_voice");

QLabel* timeLabel(Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(UIFontCustomFont::systemFontOfSize(13));
    setLabelColor(label, UIColorXXKit::textDarkGrayColor());
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

RVAudioPlayController::RVAudioPlayController(QObject* parent) : UIViewController(parent) {
    setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
}

RVAudioPlayController::~RVAudioPlayController() {
    // The timer and the player's signals both call into this object, so they are cut off before
    // its members go.
    m_countTimer.reset();
    if (m_audioPlayer) {
        m_audioPlayer->disconnect(this);
    }
    AppState::shared().setIdleTimerDisabled(this, false);
}

void RVAudioPlayController::setAudio(const QString& fileurl, const QString& filepath) {
    // The new item has no duration yet; configTimeLabel fills it in from the player.
    auto audio = std::make_shared<RVAudioItem>();
    audio->fileurl = fileurl;
    audio->filepath = filepath;
    setAudio(audio);
}

void RVAudioPlayController::registerScreen() {
    // A controller made this way has no item, so viewDidLoad then builds the views but neither
    // plays nor downloads.
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVAudioPlayController"), [](const QString&) { return new RVAudioPlayController(); },
        false);
}

// 5 gives "00:05", 75 gives "01:15" and 754 gives "12:34". Exactly 3600 still gives "60:00"; above
// that only whole hours are shown, so 7300 gives "2小时".
QString RVAudioPlayController::calculateTime(int seconds) {
    if (seconds > 3600) {
        return QStringLiteral("%1小时").arg(seconds / 3600);
    }
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    const QString restText = rest == 0   ? QStringLiteral("00")
                             : rest < 10 ? QStringLiteral("0%1").arg(rest)
                                         : QString::number(rest);
    if (seconds < 60) {
        return QStringLiteral("00:") + restText;
    }
    // Below 600 seconds the minutes have one digit and need the leading zero.
    const QString minuteText = seconds < 600 ? QStringLiteral("0%1").arg(minutes) : QString::number(minutes);
    return minuteText + QLatin1Char(':') + restText;
}

void RVAudioPlayController::viewDidLoad() {
    buildViews();
    if (m_audio && QFile::exists(m_audio->filepath)) {
        playAudio();
    } else if (m_audio) {
        // A path that is set but has no file yet is kept and becomes the download's target.
        if (m_audio->filepath.isEmpty()) {
            QString name = m_audio->fileurl.split(QLatin1Char('/')).last();
            // An address ending in a slash has an empty last part; the current time then serves as
            // the file name.
            if (name.isEmpty()) {
                name = QString::number(Clock::nowSeconds(), 'f', 6);
            }
            // Stored in the item because downloadVoice and playAudio both read the path from
            // there.
            m_audio->filepath =
                RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() + QLatin1Char('/') + name;
        }
        downloadVoice();
    }
    connect(&AppState::shared(), &AppState::didEnterBackground, this,
            &RVAudioPlayController::didEnterBackgroundNoti);
}

void RVAudioPlayController::buildViews() {
    // Created before the panel, so the panel, a later sibling, is stacked above it.
    m_bgView = new QWidget(view());
    QColor shade(Qt::black);
    shade.setAlphaF(0.3);
    UIView::setBackgroundColor(m_bgView, shade);
    addGestureRecognizer(m_bgView,
                         new UITapGestureRecognizer([this](UIGestureRecognizer*) { didTapBgView(); }));
    // Gives assistive technology the same closing action as the tap.
    UIAccessibility::setRole(m_bgView, QAccessible::Button, [this] { didTapBgView(); });
    m_bgView->setAccessibleName(QStringLiteral("关闭"));

    m_playerContainerView = new QWidget(view());
    UIView::setBackgroundColor(m_playerContainerView, Qt::white);
    // Stays hidden during a download; playAudio shows it.
    m_playerContainerView->hide();

    m_playerBtn = new RVButton(m_playerContainerView);
    configPlayBtnStateWithPause(false);
    connect(m_playerBtn, &QAbstractButton::clicked, this, &RVAudioPlayController::didClickPlayBtn);

    m_currentTimeLabel = timeLabel(Qt::AlignRight, m_playerContainerView);
    m_totalTimeLabel = timeLabel(Qt::AlignLeft, m_playerContainerView);
    m_sliderView = new WQSlider(m_playerContainerView);
    m_sliderView->setRange(0, 1);
    m_sliderView->setSliderHeight(4);
    m_sliderView->setThumbImage(ImageAssets::image(QStringLiteral("btn_slide_voice")));
    m_sliderView->setMinimumTrackTintColor(UIColorXXKit::textGreenColor());
    m_sliderView->setMaximumTrackTintColor(UIColorXXKit::colorWithHexString(QStringLiteral("E5E5E5")));
    connect(m_sliderView, &WQSlider::valueChanged, this, &RVAudioPlayController::sliderValueChanged);
}

void RVAudioPlayController::viewDidLayoutSubviews() {
    const QRect bounds = view()->rect();
    m_bgView->setGeometry(bounds);
    const DeviceProfile& profile = DeviceProfile::current();
    // The panel ends 150 above the bottom edge, or above the home indicator if there is one. For a
    // height of 812 and an indicator of 34, bottom is 628 and the panel's top 548.
    const int bottom = bounds.height() - (profile.hasBottomInset() ? profile.homeIndicatorHeight : 0) - 150;
    m_playerContainerView->setGeometry(0, bottom - 80, bounds.width(), 80);
    const int middle = 40;
    m_playerBtn->setGeometry(20, middle - 20, 40, 40);
    m_currentTimeLabel->setGeometry(65, middle - 10, 40, 20);
    // QRect's right() is one less than the true edge, hence the + 1: the button spans 20 to 60,
    // right() is 59 and the slider starts at 110.
    const int sliderLeft = m_playerBtn->geometry().right() + 1 + 50;
    m_sliderView->setGeometry(sliderLeft, middle - 15, bounds.width() - 52 - sliderLeft, 30);
    m_totalTimeLabel->setGeometry(bounds.width() - 40, middle - 10, 40, 20);
}

// The image shows what a tap will do, not the current state: with pause true the sound is halted
// and the button offers to play.
void RVAudioPlayController::configPlayBtnStateWithPause(bool pause) {
    m_playButtonImage = pause ? kPlayImage : kPauseImage;
    m_playerBtn->setImageNamed(m_playButtonImage);
    m_playerBtn->setAccessibleName(pause ? QStringLiteral("播放") : QStringLiteral("暂停"));
}

// The session's results are ignored, so a refused change does not stop the caller from going on.
void RVAudioPlayController::configAudioSessionCategoryWithPlaying(bool playing) {
    if (playing) {
        (void)AudioSession::shared().setCategory(AudioSession::Category::Playback);
        return;
    }
    (void)AudioSession::shared().setCategory(AudioSession::Category::SoloAmbient);
    (void)AudioSession::shared().setActive(false, true);
}

void RVAudioPlayController::downloadVoice() {
    rv_showActivityMessage(view(), QStringLiteral("正在下载"));
    // The controller can be gone before the download ends; the callback then does nothing.
    QPointer<RVAudioPlayController> self(this);
    m_download = RVNetwork::reqForDownloadWithUrl(
        m_audio->fileurl, m_audio->filepath, {},
        [self](bool success, const auto&, const std::optional<RVNetworkError>& error) {
            if (!self) {
                return;
            }
            // The request is over whatever its outcome, so its handle is dropped before either
            // branch.
            self->m_download.reset();
            if (success) {
                rv_hideHUD(self->view());
                self->playAudio();
                return;
            }
            // The error's code is read only after isStoppedDownload has accepted the error. Any
            // other failure leaves the reason empty and gets the general text for 1.2 seconds,
            // while a stated reason stays up for the longer time.
            const QString why =
                isStoppedDownload(error) ? RVStoppedDownload::textFor(error->code, 0) : QString();
            rv_showError(self->view(), why.isEmpty() ? kDownloadFailedText : why,
                         why.isEmpty() ? 1.2 : kLongErrorDuration);
        },
        0, RVChatLoadManager::kMaxVoiceFileBytes);
}

void RVAudioPlayController::playAudio() {
    m_playerContainerView->show();
    // The app's other voice player is stopped first so that the two do not sound together.
    RVAudioPlayer::stopAudio();
    if (m_audioPlayer) {
        m_audioPlayer->stop();
        // Disconnected before release so that the old player cannot report a finish into the state
        // of the new one.
        m_audioPlayer->disconnect(this);
        m_audioPlayer.reset();
    }
    configAudioSessionCategoryWithPlaying(true);
    AppState::shared().setIdleTimerDisabled(this, true);
    QFile file(m_audio->filepath);
    // The player gets the file's bytes, so the file need not stay open. An unreadable file and
    // data the player cannot use both end up as null.
    m_audioPlayer = file.open(QIODevice::ReadOnly) ? AudioPlayer::createWithData(file.readAll()) : nullptr;
    if (!m_audioPlayer) {
        // Shown on a window because this controller's own view is about to be dismissed.
        QWidget* window =
            UIWindow::keyWindow() ? static_cast<QWidget*>(UIWindow::keyWindow()) : view()->window();
        rv_showError(window, QStringLiteral("播放失败"), 1.2);
        didTapBgView();
        return;
    }
    m_audioPlayer->setVolume(1.0);
    connect(m_audioPlayer.get(), &AudioPlayer::didFinishPlaying, this,
            &RVAudioPlayController::audioPlayerDidFinishPlaying);
    connect(m_audioPlayer.get(), &AudioPlayer::beginInterruption, this,
            &RVAudioPlayController::audioPlayerBeginInterruption);
    m_audioPlayer->play();
    // Needs the player in place, as it reads the length and position from it.
    configTimeLabel();
    startProgressTimer();
}

void RVAudioPlayController::startProgressTimer() {
    // The new timer takes the place of the one held, so a single timer is kept however often
    // playing resumes.
    m_countTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        kProgressInterval, this, [this](const QVariant&) { updateProgress(); }, {}, true);
}

void RVAudioPlayController::didClickPlayBtn() {
    // There is no player before the first successful load, so the tap loads the file from the
    // start.
    if (!m_audioPlayer) {
        playAudio();
        configPlayBtnStateWithPause(false);
        return;
    }
    if (m_audioPlayer->isPlaying()) {
        pauseAudio();
    } else {
        // A finished voice comes here too: stopAudio keeps the player and sets its position to 0,
        // so it plays again from the beginning.
        replayAudio();
    }
}

// Needs a player; both callers check for one. The position is kept, so replayAudio goes on from
// the same place.
void RVAudioPlayController::pauseAudio() {
    configPlayBtnStateWithPause(true);
    m_audioPlayer->pause();
    m_countTimer.reset();
    configAudioSessionCategoryWithPlaying(false);
    restoreIdleTimer();
}

void RVAudioPlayController::replayAudio() {
    configPlayBtnStateWithPause(false);
    m_audioPlayer->play();
    // After an interruption the progress comes back with the sound.
    startProgressTimer();
    configAudioSessionCategoryWithPlaying(true);
    AppState::shared().setIdleTimerDisabled(this, true);
}

// Runs when the voice has played to its end. The player is kept, unlike in viewDidDisappear, so
// that a replay needs no second load.
void RVAudioPlayController::stopAudio() {
    m_audioPlayer->stop();
    m_audioPlayer->setCurrentTime(0);
    m_countTimer.reset();
    configAudioSessionCategoryWithPlaying(false);
    restoreIdleTimer();
    m_currentTimeLabel->setText(QStringLiteral("00:00"));
    // Has to be set back here: updateProgress moves the slider forward only, so a replay would
    // otherwise leave it at the end.
    m_sliderView->setValue(0);
    configPlayBtnStateWithPause(true);
}

void RVAudioPlayController::restoreIdleTimer() {
    AppState::shared().setIdleTimerDisabled(this, false);
}

void RVAudioPlayController::audioPlayerDidFinishPlaying() {
    stopAudio();
}

// The next tap finds the player not playing and goes to replayAudio, which starts both the sound
// and the timer again.
void RVAudioPlayController::audioPlayerBeginInterruption() {
    m_audioPlayer->stop();
    m_countTimer.reset();
}

// The item's duration is cut to whole seconds; a voice under a second has none, so position and
// slider work on the player's own length then.
double RVAudioPlayController::playLength() const {
    // Once configTimeLabel has run, a voice of 7.8 seconds works on 7, while one of 0.6 is cut to
    // 0 and uses the player's 0.6.
    if (m_audio && m_audio->duration > 0) {
        return m_audio->duration;
    }
    return m_audioPlayer ? m_audioPlayer->duration() : 0;
}

void RVAudioPlayController::updateProgress() {
    const double length = playLength();
    // A length of 0 would make the division below meaningless.
    if (!m_audioPlayer || length <= 0) {
        return;
    }
    const double ratio = m_audioPlayer->currentTime() / length;
    // Moves forward only, so a position slightly behind the slider does not pull it back. Dragging
    // backwards still works because the drag has already lowered the slider's own value.
    if (ratio > m_sliderView->value()) {
        m_sliderView->setValue(ratio);
    }
    configTimeLabel();
}

void RVAudioPlayController::sliderValueChanged(double value) {
    if (!m_audioPlayer || m_sliderView->maximumValue() <= 0) {
        return;
    }
    const double length = playLength();
    const double target = length * value / m_sliderView->maximumValue();
    // Seeking stops one second before the end, so a drag to the far right leaves something to
    // hear: with length 7, value 1 goes to 6 and value 0.5 to 3.5. For a voice of a second or less
    // the limit is 0 or below, and each drag goes to the start.
    m_audioPlayer->setCurrentTime(std::max(0.0, target >= length - 1 ? length - 1 : target));
    configTimeLabel();
}

void RVAudioPlayController::configTimeLabel() {
    // The empty label marks the first call. The length is then taken from the player, cut to whole
    // seconds and written into the item, replacing any duration it came with; later calls refresh
    // the current time alone.
    if (m_totalTimeLabel->text().isEmpty()) {
        m_audio->duration = std::floor(m_audioPlayer->duration());
        m_totalTimeLabel->setText(calculateTime(int(m_audio->duration)));
    }
    m_currentTimeLabel->setText(calculateTime(int(m_audioPlayer->currentTime())));
}

// Also the way out when a voice cannot be loaded. This controller's own player is not stopped here
// but in viewDidDisappear.
void RVAudioPlayController::didTapBgView() {
    RVAudioPlayer::stopAudio();
    dismissViewController(false);
}

void RVAudioPlayController::didEnterBackgroundNoti() {
    // A voice already paused or finished is left as it is.
    if (m_audioPlayer && m_audioPlayer->isPlaying()) {
        pauseAudio();
    }
}

void RVAudioPlayController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    if (!m_audioPlayer) {
        return;
    }
    restoreIdleTimer();
    m_audioPlayer->stop();
    // Cut off before the release so that no late signal reaches a handler that uses the player.
    m_audioPlayer->disconnect(this);
    m_audioPlayer.reset();
    m_countTimer.reset();
    // Captures nothing, so it can run after the controller is gone; that is why it does not call
    // configAudioSessionCategoryWithPlaying.
    dispatch::globalAsync([] {
        (void)AudioSession::shared().setCategory(AudioSession::Category::SoloAmbient);
        (void)AudioSession::shared().setActive(false, true);
    });
}
