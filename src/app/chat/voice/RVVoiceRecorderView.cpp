#include "RVVoiceRecorderView.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "RVControllerPushHelper.h"
#include "RVVoiceRecordStateView.h"
#include "RVVoiceRecorder.h"
#include "UIAccessibility.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UILongPressGestureRecognizer.h"
#include "UIPanGestureRecognizer.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIViewHUD.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "VoiceRecordingWarmUp.h"

#include <QLabel>
#include <QLineF>

namespace {

const QString kRecordNormal = QStringLiteral("icon_chat_record_gray_normal");
const QString kRecordHigh = QStringLiteral("icon_chat_record_gray_high");
const QString kRecordTapping = QStringLiteral("WQ_红色录音");
const QString kBinRound = QStringLiteral("icon_chat_audio_delete_whiteRound");
const QString kBinIcon = QStringLiteral("icon_chat_audio_delete_darkIcon");
const QString kBinRoundNear = QStringLiteral("icon_chat_audio_delete_darkRound");
const QString kBinIconNear = QStringLiteral("icon_chat_audio_delete_whiteIcon");

QWidget* applicationWindow(QWidget* fallback) {
    if (QWidget* window = UIWindow::keyWindow()) {
        return window;
    }
    return fallback->window();
}

UIImageView* binView(QWidget* parent, UIImageView** inner) {
    auto* bin = new UIImageView(ImageAssets::image(kBinRound), parent);
    *inner = new UIImageView(ImageAssets::image(kBinIcon), bin);
    (*inner)->setAttribute(Qt::WA_TransparentForMouseEvents);
    bin->hide();
    return bin;
}

} // namespace

RVVoiceRecorderView::RVVoiceRecorderView(QWidget* parent)
    : QWidget(parent), m_voiceRecorder(new RVVoiceRecorder(this)), m_recordView(new UIImageView(this)),
      m_deleteLineView(
          new UIImageView(ImageAssets::image(QStringLiteral("icon_chat_audio_delete_line")), this)),
      m_rubishView(binView(this, &m_rubishCenterView)), m_stateView(new RVVoiceRecordStateView(this)) {
    commonInit();
}

RVVoiceRecorderView::~RVVoiceRecorderView() {
    m_voiceRecorder->setRecorderDelegate(nullptr);
    Clock::cancel(m_tappingTask);
    delete m_hudShadowView;
}

void RVVoiceRecorderView::commonInit() {
    UIView::setBackgroundColor(this, UIColorXXKit::chatBackgroundColor());
    m_deleteLineView->hide();
    m_deleteLineView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rubishView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_recordView->setCornerRadius(60);
    setRecordImage(kRecordNormal);
    m_rubishImageName = kBinRound;

    auto* tap = new UITapGestureRecognizer([this](UIGestureRecognizer*) { didTapRecordView(); });
    auto* press = new UILongPressGestureRecognizer([this](UIGestureRecognizer* recognizer) {
        didLongPressRecordView(static_cast<UILongPressGestureRecognizer*>(recognizer));
    });
    press->setMinimumPressDuration(0.1);
    press->setAllowableMovement(1e6);
    addGestureRecognizer(m_recordView, tap);
    addGestureRecognizer(m_recordView, press);
    // Holds every drag over the panel while a recording runs, so nothing below scrolls.
    m_panGesture = new UIPanGestureRecognizer([](UIGestureRecognizer*) {});
    m_panGesture->setEnabled(false);
    addGestureRecognizer(this, m_panGesture);

    UIAccessibility::setRole(m_recordView, QAccessible::Button, [this] { didTapRecordView(); });
    m_recordView->setAccessibleName(QStringLiteral("按住说话"));
    m_voiceRecorder->setRecorderDelegate(this);
    layoutPanel();
}

void RVVoiceRecorderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

void RVVoiceRecorderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Queued behind the frame that shows the panel, so the loads do not compete with it.
    dispatch::mainAsync([] { VoiceRecordingWarmUp::start(); });
}

void RVVoiceRecorderView::layoutPanel() {
    const QPointF centre(width() / 2.0, height() / 2.0);
    m_recordView->setGeometry(QRectF(centre.x() - 60, centre.y() - 60, 120, 120).toRect());
    const double lineCentreX = centre.x() + 60 + 25;
    const double lineCentreY = centre.y() - 12.5;
    m_deleteLineView->setGeometry(QRectF(lineCentreX - 25, lineCentreY - 12.5, 50, 25).toRect());
    const QPointF bin = rubishCentre();
    m_rubishView->setGeometry(
        QRectF(bin.x() - m_rubishSide / 2.0, bin.y() - m_rubishSide / 2.0, m_rubishSide, m_rubishSide)
            .toRect());
    m_rubishCenterView->setGeometry((m_rubishSide - 18) / 2, (m_rubishSide - 22) / 2, 18, 22);
    if (m_tapRubishView) {
        m_tapRubishView->setGeometry(QRectF(lineCentreX + 42 - 20, centre.y() - 20, 40, 40).toRect());
    }
    const int stateWidth = DeviceProfile::current().screenWidth - 60;
    m_stateView->setGeometry(
        QRectF(centre.x() - stateWidth / 2.0, centre.y() - 80 - 10, stateWidth, 20).toRect());
}

QPointF RVVoiceRecorderView::rubishCentre() const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    return {centre.x() + 60 + 25 + 42, centre.y() - 12.5 - 7.5};
}

void RVVoiceRecorderView::setRecordImage(const QString& name) {
    m_recordImageName = name;
    m_recordView->setImage(ImageAssets::image(name));
}

void RVVoiceRecorderView::setRubishLook(int side, bool dark) {
    m_rubishSide = side;
    const QString round = dark ? kBinRoundNear : kBinRound;
    if (round != m_rubishImageName) {
        m_rubishImageName = round;
        m_rubishView->setImage(ImageAssets::image(round));
        m_rubishCenterView->setImage(ImageAssets::image(dark ? kBinIconNear : kBinIcon));
    }
    layoutPanel();
}

void RVVoiceRecorderView::setTakesTouches(bool takes) {
    m_takesTouches = takes;
    setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
}

void RVVoiceRecorderView::didTapRecordView() {
    if (m_isTapping) {
        return;
    }
    m_isTapping = true;
    Clock::cancel(m_tappingTask);
    m_tappingTask = Clock::schedule(
        kTapGuard, [this] { m_isTapping = false; }, this);
    if (m_voiceRecordState == kTapping) {
        setTakesTouches(false);
        m_voiceRecorder->stopVoiceRecorder();
    } else if (m_voiceRecordState == kIdle) {
        m_voiceRecordState = kTapping;
        viewStatusChangedWithRecordPrepareBegin();
        m_voiceRecorder->startVoiceRecorder();
    }
}

void RVVoiceRecorderView::didTapRubishView() {
    setTakesTouches(false);
    m_voiceRecorder->cancelVoiceRecorder();
    m_voiceRecordState = kIdle;
    viewStatusChangedWithNormalState();
    Clock::cancel(m_tappingTask);
    m_isTapping = false;
}

void RVVoiceRecorderView::didLongPressRecordView(UILongPressGestureRecognizer* recognizer) {
    if (m_voiceRecordState == kTapping) {
        return;
    }
    const QPointF point = recognizer->locationInView(this);
    switch (recognizer->state()) {
    case UIGestureRecognizer::State::Began:
        if (m_voiceRecordState == kIdle) {
            m_voiceRecordState = kHolding;
            viewStatusChangedWithRecordPrepareBegin();
            m_voiceRecorder->startVoiceRecorder();
        }
        break;
    case UIGestureRecognizer::State::Changed:
        if (m_voiceRecordState != kIdle) {
            viewStatusChangedWithLongPressMove(point);
        }
        break;
    default:
        if (m_voiceRecordState != kIdle) {
            const double distance = QLineF(point, rubishCentre()).length();
            setTakesTouches(false);
            if (distance <= kCancelDistance) {
                m_voiceRecorder->cancelVoiceRecorder();
            } else {
                m_voiceRecorder->stopVoiceRecorder();
            }
        }
        break;
    }
}

void RVVoiceRecorderView::cancelRecordVoice() {
    if (m_voiceRecordState != kIdle) {
        m_voiceRecorder->cancelVoiceRecorder();
    }
}

void RVVoiceRecorderView::finishRecordVoice() {
    if (m_voiceRecordState != kIdle) {
        m_voiceRecorder->stopVoiceRecorder();
        m_voiceRecordState = kIdle;
        viewStatusChangedWithNormalState();
    }
}

void RVVoiceRecorderView::setHudTakesTouches(bool takes) {
    m_hudTakesTouches = takes;
    if (m_hudShadowView) {
        m_hudShadowView->setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
    }
}

void RVVoiceRecorderView::showHud(const QString& title) {
    const DeviceProfile& profile = DeviceProfile::current();
    const int bottom = profile.hasBottomInset() ? profile.homeIndicatorHeight : 0;
    const QRect frame(0, 0, profile.screenWidth, profile.screenHeight - kPanelHeight - bottom);
    if (!m_hudShadowView) {
        m_hudShadowView = new QWidget(applicationWindow(this));
        QColor shade(Qt::black);
        shade.setAlphaF(0.3);
        UIView::setBackgroundColor(m_hudShadowView, shade);
        m_hudShadowView->setAccessibleName(QStringLiteral("录音中"));
        m_hudShadowView->setAttribute(Qt::WA_TransparentForMouseEvents, !m_hudTakesTouches);
        m_hudTitleLabel = new QLabel(m_hudShadowView);
        m_hudTitleLabel->setAlignment(Qt::AlignCenter);
        m_hudTitleLabel->setFont(UIFontCustomFont::systemFontOfSize(15));
        setLabelColor(m_hudTitleLabel, Qt::white);
        QColor plate(Qt::black);
        plate.setAlphaF(0.7);
        UIView::setBackgroundColor(m_hudTitleLabel, plate);
    }
    m_hudShadowView->setGeometry(frame);
    m_hudTitleLabel->setGeometry(profile.screenWidth / 2 - 80, frame.height() / 2, 160, 70);
    m_hudTitleLabel->setText(title);
    m_hudShadowView->show();
    m_hudShadowView->raise();
}

void RVVoiceRecorderView::bounceRecordView() {
    const QRect rest = m_recordView->geometry();
    const QRect grown =
        QRectF(rest.center().x() + 0.5 - rest.width() * 0.525,
               rest.center().y() + 0.5 - rest.height() * 0.525, rest.width() * 1.05, rest.height() * 1.05)
            .toRect();
    UIView::removeAllAnimations(m_recordView);
    UIView::animateWithSpring(
        0.2, 0, 0.25, 30, [this, grown] { UIView::setFrame(m_recordView, grown); },
        [this](bool) { UIView::animateWithSpring(0.15, 0, 0.35, 15, [this] { layoutPanel(); }); });
}

void RVVoiceRecorderView::viewStatusChangedWithRecordPrepareBegin() {
    if (preparebeginRecordBlock) {
        preparebeginRecordBlock();
    }
    m_stateView->updateVoiceRecorderViewStatus(m_voiceRecorder->otherAudioPlaying()
                                                   ? RVVoiceRecordStateView::kPreparing
                                                   : RVVoiceRecordStateView::kRecording);
    if (m_voiceRecordState == kTapping) {
        setRecordImage(kRecordTapping);
        showHud(QStringLiteral("正在录音，点击发送"));
    } else {
        setRecordImage(kRecordHigh);
        showHud(QStringLiteral("正在说话，松开发送"));
    }
    m_panGesture->setEnabled(true);
    bounceRecordView();
}

void RVVoiceRecorderView::viewStatusChangedWithRecordBegin() {
    if (m_voiceRecordState == kTapping) {
        if (!m_tapRubishView) {
            UIImageView* inner = nullptr;
            m_tapRubishView = binView(this, &inner);
            inner->setGeometry(11, 9, 18, 22);
            addGestureRecognizer(m_tapRubishView, new UITapGestureRecognizer(
                                                      [this](UIGestureRecognizer*) { didTapRubishView(); }));
            UIAccessibility::setRole(m_tapRubishView, QAccessible::Button, [this] { didTapRubishView(); });
            m_tapRubishView->setAccessibleName(QStringLiteral("取消录音"));
            layoutPanel();
        }
        m_tapRubishView->show();
        m_tapRubishView->raise();
    } else {
        m_deleteLineView->show();
        m_rubishView->show();
    }
    m_stateView->updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kRecording);
}

void RVVoiceRecorderView::viewStatusChangedWithNormalState() {
    m_stateView->updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kHint);
    setRubishLook(40, false);
    setRecordImage(kRecordNormal);
    m_deleteLineView->hide();
    m_rubishView->hide();
    if (m_hudShadowView) {
        m_hudShadowView->hide();
    }
    if (m_tapRubishView) {
        m_tapRubishView->hide();
    }
    m_panGesture->setEnabled(false);
}

void RVVoiceRecorderView::viewStatusChangedWithEnd() {
    m_panGesture->setEnabled(false);
}

void RVVoiceRecorderView::viewStatusChangedWithLongPressMove(const QPointF& point) {
    const double distance = QLineF(point, rubishCentre()).length();
    const bool cancelShown =
        m_stateView->voiceRecorderViewStatus() == RVVoiceRecordStateView::kReleaseToCancel;
    if (distance <= kCancelDistance) {
        m_stateView->updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kReleaseToCancel);
        setRubishLook(60, true);
        return;
    }
    if (distance <= kGrowDistance) {
        setRubishLook(int(40 + (kGrowDistance - distance)), false);
    } else {
        setRubishLook(40, false);
    }
    if (cancelShown) {
        m_stateView->updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kRecording);
    }
}

void RVVoiceRecorderView::viewStatusChangedWithPermissionDeny() {
    m_voiceRecordState = kIdle;
    viewStatusChangedWithNormalState();
    auto* alert = UIAlertController::alertControllerWithTitle(
        QStringLiteral("无法使用麦克风"), QStringLiteral("请在设备的 设置-隐私-麦克风 中允许访问麦克风"),
        UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Default));
    alert->addAction(
        UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Default,
                                       [](UIAlertAction*) { UrlOpener::shared().openSettings(); }));
    if (UIViewController* top = RVControllerPushHelper::getTopDisplayCtl()) {
        top->presentViewController(alert, true);
    } else {
        alert->deleteLater();
    }
}

void RVVoiceRecorderView::endWith(const std::function<void()>& block) {
    if (!std::exchange(m_recordingBegun, false)) {
        return;
    }
    if (block) {
        block();
    }
}

void RVVoiceRecorderView::voiceRecorderStopWithPermissionDenied() {
    viewStatusChangedWithPermissionDeny();
}

void RVVoiceRecorderView::voiceRecorderWillRecord() {
    viewStatusChangedWithRecordBegin();
    m_recordingBegun = true;
    if (beginRecordBlock) {
        beginRecordBlock();
    }
}

void RVVoiceRecorderView::voiceRecorderStartFailWithError(const QString& error) {
    m_voiceRecordState = kIdle;
    viewStatusChangedWithNormalState();
    // A recording that had begun still owes its owner an end, and a press already released
    // left the panel deaf to touches.
    endWith(failRecordBlock);
    setTakesTouches(true);
    rv_showError(applicationWindow(this), error, 1.2);
}

void RVVoiceRecorderView::voiceRecorderStartFailWithLastRunning() {
    m_voiceRecordState = kIdle;
    viewStatusChangedWithNormalState();
}

void RVVoiceRecorderView::voiceRecorderDidVoiceDurationChanged(double seconds) {
    m_stateView->updateVoiceRecorderViewDuration(int(seconds));
}

void RVVoiceRecorderView::voiceRecorderPeakPowerForChannel(double level) {
    if (m_voiceRecordState == kHolding || m_voiceRecordState == kTapping) {
        m_stateView->updateVoiceRecorderViewPeakPowerForChannel(level);
    }
}

void RVVoiceRecorderView::voiceRecorderFailWithRecordVoiceShort() {
    m_voiceRecordState = kIdle;
    viewStatusChangedWithNormalState();
    endWith(failRecordBlock);
    setTakesTouches(true);
    rv_showError(applicationWindow(this), QStringLiteral("按键时间太短"), 1.2);
}

void RVVoiceRecorderView::voiceRecorderDidFinishRecordWithPath(const QString& path, int duration) {
    m_voiceRecordState = kIdle;
    viewStatusChangedWithNormalState();
    if (std::exchange(m_recordingBegun, false) && finishRecordBlock) {
        finishRecordBlock(path, duration);
    }
    Clock::cancel(m_tappingTask);
    m_isTapping = false;
    setTakesTouches(true);
}

void RVVoiceRecorderView::voiceRecorderDidCancelRecord() {
    m_voiceRecordState = kIdle;
    viewStatusChangedWithNormalState();
    // A press that ended before the recorder was ready (the permission prompt) began nothing, but
    // the owner is told all the same, as it always was.
    m_recordingBegun = false;
    if (cancelRecordBlock) {
        cancelRecordBlock();
    }
    setTakesTouches(true);
}
