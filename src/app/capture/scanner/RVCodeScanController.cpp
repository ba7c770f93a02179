#include "RVCodeScanController.h"

#include "AppState.h"
#include "DeviceProfile.h"
#include "JsonConversion.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVCustomNavigationView.h"
#include "RVScannedText.h"
#include "RVScreenRegistry.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIButtonWQEdgeInsets.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIPanGestureRecognizer.h"
#include "UIView.h"
#include "YFScanPreviewView.h"
#include "YFScanner.h"
#include "YFScanningLineAnimation.h"

#include <cmath>

namespace {

constexpr double kLineSpeed = 0.5;
constexpr int kLineInset = 80;
constexpr double kLightSpacing = 10;
constexpr int kLightBottomWithInset = 44;
constexpr int kLightBottom = 10;
constexpr double kSwipeDownDistance = 60;

QImage solidImage(const QColor& color) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

RVCodeScanController::RVCodeScanController(QObject* parent) : YFScanController(parent) {
    const auto configuration = preivewView()->configuration();
    if (auto line =
            std::dynamic_pointer_cast<YFScanningLineAnimation>(configuration->scanningAnimationItem)) {
        line->setLineAnimationType(0);
        line->setSpeed(kLineSpeed);
        auto* lineView = new UIImageView(solidImage(UIColorXXKit::textGreenColor()));
        UIView::setBackgroundColor(lineView, Qt::transparent);
        line->setLineView(lineView);
    }
    // The view loads now, so the scanner's rect of interest comes from the default window
    // (inset 60), a little smaller than the window drawn below (inset 40).
    loadViewIfNeeded();
    if (auto line = std::dynamic_pointer_cast<YFScanningLineAnimation>(configuration->scanningAnimationItem);
        line && line->lineView()) {
        line->lineView()->setGeometry(0, 0, view()->width() - kLineInset, 1);
    }
    configuration->angleAttachment = 1;
    configuration->angleLineWidth = 4;
    configuration->angleLineHeight = 50;
    configuration->scanCropBorderWidth = 1;
    configuration->angleLineColor = UIColorXXKit::textGreenColor();
    configuration->scanCropBorderColor = Qt::white;
    configuration->scanCropXMargin = 40;
    configuration->scanCropAspectRatio = 1;
    configuration->tipText = AttributedStringBuilder()
                                 .append(kTipText)
                                 .font(UIFontCustomFont::systemFontOfSize(12))
                                 .color(Qt::white)
                                 .build();
    // The same object: the preview draws the new values at its next layout.
    preivewView()->setConfiguration(configuration);
    preivewView()->update();
    setEnableBrightnessSensitive(false);
}

void RVCodeScanController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVCodeScanController"),
                                     [](const QString&) { return new RVCodeScanController(); });
}

void RVCodeScanController::viewDidLoad() {
    YFScanController::viewDidLoad();
    setPrefersNavigationBarHidden(true);
    createUI();
    QPointer<RVCodeScanController> self(this);
    auto* swipe = new UIPanGestureRecognizer([self](UIGestureRecognizer* recognizer) {
        if (!self || recognizer->state() != UIGestureRecognizer::State::Ended) {
            return;
        }
        const QPointF moved = static_cast<UIPanGestureRecognizer*>(recognizer)->translationInView();
        if (moved.y() > kSwipeDownDistance && std::abs(moved.y()) > std::abs(moved.x())) {
            self->navRightBtnClick();
        }
    });
    addGestureRecognizer(view(), swipe);
    NotificationCenter::defaultCenter().addObserver(AppState::DidEnterBackgroundNotification, this,
                                                    [self](const Notification&) {
                                                        if (self && self->m_lightSelected) {
                                                            self->didClickLightBtn();
                                                        }
                                                    });
    m_navigationView->setDidClickBackBtnBlock([self] {
        if (self) {
            self->navRightBtnClick();
        }
    });
    setScannedHandle([self](const QString& text) {
        if (self) {
            self->didFinishScan(text);
        }
    });
}

void RVCodeScanController::createUI() {
    m_navigationView = new RVCustomNavigationView(kTitle, 1, view());
    m_lightBtn = new RVButton(view());
    m_lightBtn->setTitle(kLightTitle);
    m_lightBtn->setTitleColor(Qt::white);
    m_lightBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(12));
    m_lightBtn->setAccessibleName(kLightTitle);
    updateLightImage();
    setImagePositionWithType(m_lightBtn, 2, kLightSpacing);
    connect(m_lightBtn, &QAbstractButton::clicked, this, [this] { didClickLightBtn(); });
    viewDidLayoutSubviews();
}

void RVCodeScanController::viewDidLayoutSubviews() {
    YFScanController::viewDidLayoutSubviews();
    if (!m_navigationView) {
        return;
    }
    const DeviceProfile& device = DeviceProfile::current();
    const int width = view()->width();
    m_navigationView->setGeometry(0, 0, width, device.topBarHeight());
    m_navigationView->raise();
    const int bottom = device.hasBottomInset() ? kLightBottomWithInset : kLightBottom;
    m_lightBtn->setGeometry((width - kLightWidth) / 2, view()->height() - bottom - kLightHeight, kLightWidth,
                            kLightHeight);
    m_lightBtn->raise();
}

void RVCodeScanController::viewWillAppear(bool animated) {
    YFScanController::viewWillAppear(animated);
    if (scanner()->status() == YFScanner::StatusStopped) {
        startScanning();
    } else if (scanner()->status() == YFScanner::StatusRunning) {
        preivewView()->startScanningAnimation();
    }
}

void RVCodeScanController::setHideTipView(bool hide) {
    if (hide) {
        preivewView()->hideTipView();
    }
}

void RVCodeScanController::updateLightImage() {
    // The open picture stands for the highlighted and the selected state.
    m_lightBtn->setImageNamed(m_lightSelected ? QStringLiteral("icon_sweep_flashlight_open")
                                              : QStringLiteral("icon_sweep_flashlight"));
    m_lightBtn->setImageNamed(QStringLiteral("icon_sweep_flashlight_open"), RVButton::State::Highlighted);
}

void RVCodeScanController::didClickLightBtn() {
    m_lightSelected = !m_lightSelected;
    updateLightImage();
    configLightStatus(m_lightSelected);
}

void RVCodeScanController::navRightBtnClick() {
    if (presentingViewController()) {
        dismissViewController(true);
    } else if (navigationController()) {
        navigationController()->popViewController(true);
    }
}

void RVCodeScanController::didFinishScan(const QString& text) {
    switch (RVScannedText::kindOf(text)) {
    case RVScannedText::Kind::CouponVerification: {
        // Read, and left there: no verification flow follows it yet.
        const QVariant coupon = rv_JSONObject(QVariant(text.mid(RVScannedText::kCouponPrefix.size())));
        logInfo(QStringLiteral("扫一扫__核销码%1")
                    .arg(coupon.isValid() ? QStringLiteral("可读") : QStringLiteral("无法解析")));
        return;
    }
    case RVScannedText::Kind::WebPage: {
        UIViewController* web = RVScreenRegistry::create(QStringLiteral("RVWebViewController"),
                                                         RVScannedText::webAddress(text).toString());
        if (web && navigationController()) {
            navigationController()->pushViewController(web, true);
        } else {
            UIViewController::releaseIfUnowned(web);
        }
        return;
    }
    case RVScannedText::Kind::PlainText:
        showText(text);
        return;
    }
}

void RVCodeScanController::showText(const QString& text) {
    auto* alert =
        UIAlertController::alertControllerWithTitle(kTextAlertTitle, text, UIAlertControllerStyle::Alert);
    QPointer<RVCodeScanController> self(this);
    alert->addAction(UIAlertAction::actionWithTitle(
        QStringLiteral("确定"), UIAlertActionStyle::Cancel, [self](UIAlertAction*) {
            if (self && self->scanner()->status() == YFScanner::StatusStopped) {
                self->startScanning();
            }
        }));
    m_textAlert = alert;
    presentViewController(alert, true);
}
