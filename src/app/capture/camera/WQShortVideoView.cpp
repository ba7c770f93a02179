/*
 * Draws the controls over a camera picture and turns touches into calls on a delegate; it touches
 * no camera itself. Button clicks and the ring's gestures become action codes passed through
 * send(), while taps on the free area and zoom gestures call the delegate's focus and zoom
 * methods. Pinching and sliding up from the ring share one set of scale fields, which
 * reportScale() limits and compares before the delegate hears of a change. The view has two
 * layouts, live and review, chosen by m_reviewing; layoutControls() reads that flag, so
 * showConfirmView() sets it before anything moves.
 */
#include "WQShortVideoView.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "UIAccessibility.h"
#include "UIImageView.h"
#include "UILongPressGestureRecognizer.h"
#include "UIPinchGestureRecognizer.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTransform>

#include <cmath>

namespace {

constexpr int kRingSize = 74;
constexpr int kRingBottom = 50;
constexpr int kSwapSize = 44;
constexpr int kBackSize = 40;
constexpr int kReviewInset = 40;
constexpr int kTipGap = 25;
constexpr int kFocusSize = 64;
// The focus mark starts at 64 * 1.25 = 80 and shrinks to 64.
constexpr double kFocusGrow = 1.25;
// Limits that reportScale() puts on the zoom, whichever gesture produced it.
constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 8.0;
constexpr double kDragZoomRange = 4.0;

// The buttons show pictures without text, so the accessible name is what a screen reader has to
// announce. With no highlighted picture given, that state is left unset.
RVButton* imageButton(QWidget* parent, const QString& normal, const QString& highlighted,
                      const QString& name) {
    auto* button = new RVButton(parent);
    button->setImageNamed(normal);
    if (!highlighted.isEmpty()) {
        button->setImageNamed(highlighted, RVButton::State::Highlighted);
    }
    button->setAccessibleName(name);
    return button;
}

} // namespace

WQShortVideoView::WQShortVideoView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);

    m_gestureView = new QWidget(this);
    auto* tap = new UITapGestureRecognizer([this](UIGestureRecognizer* r) { tapHandle(r); });
    addGestureRecognizer(m_gestureView, tap);
    m_pinch = new UIPinchGestureRecognizer([this](UIGestureRecognizer* r) { pinchHandle(r); });
    m_pinch->setDelegate(this);
    addGestureRecognizer(m_gestureView, m_pinch);
    m_gestureView->setAccessibleName(QStringLiteral("对焦"));
    // An assistive press carries no touch point, so it focuses on the middle of the area.
    UIAccessibility::setRole(m_gestureView, QAccessible::Button, [this] {
        if (m_delegate) {
            m_delegate->shortVideoViewFocusAtPoint(this, QRectF(m_gestureView->rect()).center());
        }
    });

    m_swapBtn = imageButton(this, {}, {}, QStringLiteral("切换摄像头"));
    connect(m_swapBtn, &QAbstractButton::clicked, this,
            [this] { send(WQShortVideoViewDelegate::SwapCamera); });
    // The icon is a separate child of the button so that it can be turned without turning the
    // button. It ignores the mouse, which lets clicks on it reach the button underneath.
    m_cameraImage = ImageAssets::image(QStringLiteral("btn_camera"));
    m_cameraView = new UIImageView(m_cameraImage, m_swapBtn);
    m_cameraView->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_backBtn = imageButton(this, QStringLiteral("btn_white_downArrow"),
                            QStringLiteral("btn_white_downArrow_pressed"), QStringLiteral("关闭"));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { send(WQShortVideoViewDelegate::Back); });

    m_controlView = new WQSwitchProgressView(this);
    m_controlView->setDelegate(this);

    m_tipLabel = new QLabel(kTipText, this);
    m_tipLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_tipLabel->font();
    font.setPixelSize(14);
    m_tipLabel->setFont(font);
    QPalette palette = m_tipLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_tipLabel->setPalette(palette);
    auto* shadow = new QGraphicsDropShadowEffect(m_tipLabel);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::black);
    m_tipLabel->setGraphicsEffect(shadow);

    m_revokeBtn = imageButton(this, QStringLiteral("btn_withdraw"), QStringLiteral("btn_withdraw_pressed"),
                              QStringLiteral("重拍"));
    connect(m_revokeBtn, &QAbstractButton::clicked, this, [this] { send(WQShortVideoViewDelegate::Retake); });
    m_revokeBtn->hide();
    m_confirmBtn = imageButton(this, QStringLiteral("btn_confirm"), QStringLiteral("btn_confirm_pressed"),
                               QStringLiteral("发送"));
    connect(m_confirmBtn, &QAbstractButton::clicked, this, [this] { send(WQShortVideoViewDelegate::Send); });
    m_confirmBtn->hide();

    m_focusImageView = new UIImageView(ImageAssets::image(QStringLiteral("视频焦点")), this);
    m_focusImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_focusImageView->resize(kFocusSize, kFocusSize);
    // The mark is hidden through its alpha, not hide(); showFocusImageAtPoint() relies on this and
    // merely raises the alpha again.
    UIView::applyAlpha(m_focusImageView, 0);
}

// Without a delegate the touch is dropped silently.
void WQShortVideoView::send(int action) {
    if (m_delegate) {
        m_delegate->shortVideoViewAction(this, action);
    }
}

// The two tips differ in width, so the label has to be laid out again to stay centred. The flag
// also makes the ring ignore holds.
void WQShortVideoView::setOnlyTakePhoto(bool only) {
    m_onlyTakePhoto = only;
    m_tipLabel->setText(only ? kPhotoOnlyTipText : kTipText);
    layoutControls();
}

void WQShortVideoView::setCurrentProgress(double progress) {
    m_controlView->setCurrentProgress(progress);
}

void WQShortVideoView::resizeEvent(QResizeEvent*) {
    layoutControls();
}

QRect WQShortVideoView::centredOnRing(RVButton* button) const {
    const QSize size = button->sizeHint();
    const QPoint centre = m_controlView->baseFrame().center();
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

// Height and vertical place come from the ring; just the x changes. In a view 375 wide, a button
// 64 wide goes to x = 40 on the left, or 375 - 40 - 64 = 271 on the right.
QRect WQShortVideoView::reviewFrame(RVButton* button, bool left) const {
    QRect frame = centredOnRing(button);
    frame.moveLeft(left ? kReviewInset : width() - kReviewInset - frame.width());
    return frame;
}

// The order matters: the ring is placed first, the back button, review buttons and tip are
// measured from it, and the gesture area ends where the tip begins.
void WQShortVideoView::layoutControls() {
    const bool notched = DeviceProfile::current().hasBottomInset();
    const int w = width();
    const int h = height();
    m_swapBtn->setGeometry(w - 5 - kSwapSize, notched ? 44 : 20, kSwapSize, kSwapSize);
    const QSize iconSize =
        m_cameraImage.isNull() ? QSize(24, 24) : m_cameraImage.size() / ImageAssets::kPixelRatio;
    // The centre is worked out in the overlay's coordinates, then shifted into the button's
    // because the icon is its child. With width 375, no notch and a 24 by 24 icon, the centre is
    // (345, 39), the top left (333, 27), and less the button's (326, 20) that gives (7, 7).
    const QPoint iconCentre(w - 30, notched ? 51 : 39);
    m_cameraView->setGeometry(
        QRect(QPoint(iconCentre.x() - iconSize.width() / 2, iconCentre.y() - iconSize.height() / 2), iconSize)
            .translated(-m_swapBtn->geometry().topLeft()));
    m_controlView->setBaseFrame(
        QRect((w - kRingSize) / 2, h - kRingBottom - kRingSize, kRingSize, kRingSize));
    const QPoint ringCentre = m_controlView->baseFrame().center();
    m_backBtn->setGeometry(int(std::lround(ringCentre.x() / 2.0 - 18 - kBackSize / 2.0)),
                           ringCentre.y() - kBackSize / 2, kBackSize, kBackSize);
    // Setting frames directly here would overwrite the slide started by showConfirmView() if a
    // resize arrived in the middle of it.
    if (!UIView::isAnimating()) {
        m_revokeBtn->setGeometry(m_reviewing ? reviewFrame(m_revokeBtn, true) : centredOnRing(m_revokeBtn));
        m_confirmBtn->setGeometry(m_reviewing ? reviewFrame(m_confirmBtn, false)
                                              : centredOnRing(m_confirmBtn));
    }
    const QSize tip = m_tipLabel->sizeHint();
    m_tipLabel->setGeometry((w - tip.width()) / 2, m_controlView->baseFrame().top() - kTipGap - tip.height(),
                            tip.width(), tip.height());
    // Starting at (0, 0) makes points in this area equal to points in the overlay. It is lowered
    // so that it doesn't cover the buttons and take their clicks.
    m_gestureView->setGeometry(0, 0, w, m_tipLabel->geometry().top());
    m_gestureView->lower();
    m_focusImageView->raise();
}

void WQShortVideoView::showConfirmView(bool show) {
    m_reviewing = show;
    if (show) {
        m_tipLabel->hide();
        m_revokeBtn->show();
        m_confirmBtn->show();
        m_swapBtn->hide();
        m_controlView->hide();
        m_backBtn->hide();
        UIView::animate(0.3, [this] {
            UIView::setFrame(m_revokeBtn, reviewFrame(m_revokeBtn, true));
            UIView::setFrame(m_confirmBtn, reviewFrame(m_confirmBtn, false));
        });
        return;
    }
    m_revokeBtn->hide();
    m_confirmBtn->hide();
    m_swapBtn->show();
    m_backBtn->show();
    m_controlView->show();
    // Put back on the ring explicitly, since layoutControls() skips these two while an animation
    // runs. The next review then slides them outwards from the ring again.
    m_revokeBtn->setGeometry(centredOnRing(m_revokeBtn));
    m_confirmBtn->setGeometry(centredOnRing(m_confirmBtn));
    tipLabelAnimation();
    layoutControls();
}

// Fades the tip in and, from the completion callback, out again. The callback can run after the
// overlay is gone, hence the guarded pointer.
void WQShortVideoView::tipLabelAnimation() {
    m_tipLabel->show();
    QPointer<WQShortVideoView> self(this);
    UIView::animate(
        0.3, 0.5, UIViewAnimationCurve::EaseInOut, [this] { UIView::setAlpha(m_tipLabel, 1.0); },
        [self](bool) {
            if (!self) {
                return;
            }
            UIView::animate(1.0, 1.0, UIViewAnimationCurve::EaseInOut,
                            [self] { UIView::setAlpha(self->m_tipLabel, 0.0); });
        });
}

void WQShortVideoView::showFocusImageAtPoint(const QPointF& point) {
    // One mark at a time: further requests are ignored until the shrink and the half-second hold
    // are over. The flag is cleared in the scheduled callback below, so that callback has to run
    // for the mark to appear again.
    if (m_isShowFocus) {
        return;
    }
    m_isShowFocus = true;
    const double grown = kFocusSize * kFocusGrow;
    UIView::removeAllAnimations(m_focusImageView);
    m_focusImageView->setGeometry(
        QRectF(point.x() - grown / 2, point.y() - grown / 2, grown, grown).toRect());
    UIView::applyAlpha(m_focusImageView, 1.0);
    m_focusImageView->raise();
    QPointer<WQShortVideoView> self(this);
    UIView::animate(
        0.5,
        [this, point] {
            UIView::setFrame(m_focusImageView, QRectF(point.x() - kFocusSize / 2.0,
                                                      point.y() - kFocusSize / 2.0, kFocusSize, kFocusSize)
                                                   .toRect());
        },
        [self](bool) {
            if (!self) {
                return;
            }
            Clock::schedule(
                0.5,
                [self] {
                    if (self) {
                        UIView::applyAlpha(self->m_focusImageView, 0);
                        self->m_isShowFocus = false;
                    }
                },
                self);
        });
}

// Codes 2, 3 and 4 give a half turn and the two opposite quarter turns; other values bring the
// icon upright.
void WQShortVideoView::cameraImageRotateToOrientation(int orientation) {
    double angle = 0;
    switch (orientation) {
    case 2:
        angle = M_PI;
        break;
    case 3:
        angle = M_PI_2;
        break;
    case 4:
        angle = -M_PI_2;
        break;
    default:
        break;
    }
    UIView::animate(0.2, [this, angle] { UIView::setAnimatedProperty(this, "cameraAngle", angle); });
}

// Each turn starts from the untouched m_cameraImage, so repeated smoothing never builds up blur.
// Near zero the original is shown without resampling.
void WQShortVideoView::setCameraAngle(double radians) {
    m_cameraAngle = radians;
    m_cameraView->setImage(
        std::abs(radians) < 1e-6
            ? m_cameraImage
            : m_cameraImage.transformed(QTransform().rotateRadians(radians), Qt::SmoothTransformation));
}

void WQShortVideoView::tapHandle(UIGestureRecognizer* recognizer) {
    if (m_delegate) {
        m_delegate->shortVideoViewFocusAtPoint(this, recognizer->locationInView(m_gestureView));
    }
}

bool WQShortVideoView::gestureRecognizerShouldBegin(UIGestureRecognizer*) {
    // A pinch reports its scale relative to its own start, so the zoom reached so far is kept as
    // the base. At zoom 2, a pinch of 1.5 then gives 3; without this it would multiply an older
    // base.
    m_beginGestureScale = m_effectiveScale;
    return true;
}

void WQShortVideoView::pinchHandle(UIGestureRecognizer* recognizer) {
    const auto state = recognizer->state();
    if (state != UIGestureRecognizer::State::Began && state != UIGestureRecognizer::State::Changed &&
        state != UIGestureRecognizer::State::Ended) {
        return;
    }
    m_effectiveScale = m_beginGestureScale * static_cast<UIPinchGestureRecognizer*>(recognizer)->scale();
    reportScale();
}

// The limited value is written back before the comparison. From a base of 4, a pinch of 3 gives
// 12, which becomes 8; spreading further stays at 8 and sends nothing more.
void WQShortVideoView::reportScale() {
    m_effectiveScale = std::clamp(m_effectiveScale, kMinScale, kMaxScale);
    if (m_effectiveScale != m_preScaleNum) {
        if (m_delegate) {
            m_delegate->shortVideoViewZoomLens(this, m_effectiveScale);
        }
        m_preScaleNum = m_effectiveScale;
    }
}

void WQShortVideoView::switchProgressViewGestureRecognizer(WQSwitchProgressView*,
                                                           UIGestureRecognizer* recognizer) {
    if (dynamic_cast<UITapGestureRecognizer*>(recognizer)) {
        send(WQShortVideoViewDelegate::TakePhoto);
        // Hidden after the delegate has returned, so a delegate that wants the button to stay must
        // show it later than within this call.
        m_backBtn->hide();
        return;
    }
    if (m_onlyTakePhoto) {
        return;
    }
    switch (recognizer->state()) {
    case UIGestureRecognizer::State::Began:
        m_backBtn->hide();
        send(WQShortVideoViewDelegate::StartRecording);
        break;
    case UIGestureRecognizer::State::Changed: {
        // Sliding up from the ring to the top of the screen adds up to 4 to the zoom.
        const double fingerY = recognizer->locationInView(this).y();
        const double ringTop = m_controlView->geometry().top();
        // With the ring's top at 500, a finger at 250 is halfway up and adds 4 * 0.5 = 2, taking a
        // base of 1 to 3. Below the ring's top the zoom keeps its last value. The second test
        // prevents a division by zero.
        if (fingerY <= ringTop && ringTop > 0) {
            m_effectiveScale = m_beginGestureScale + kDragZoomRange * std::abs((fingerY - ringTop) / ringTop);
        }
        reportScale();
        break;
    }
    case UIGestureRecognizer::State::Ended:
    case UIGestureRecognizer::State::Cancelled:
        send(WQShortVideoViewDelegate::StopRecording);
        m_swapBtn->hide();
        m_controlView->hide();
        m_controlView->setCurrentProgress(0);
        // The three scales are reset together, so the next gesture starts from 1 and is compared
        // with 1. The delegate gets no zoom call for this.
        m_effectiveScale = 1.0;
        m_beginGestureScale = 1.0;
        m_preScaleNum = 1.0;
        break;
    default:
        break;
    }
}
