#include "YFScanController.h"

#include "AppState.h"
#include "CaptureMetadataOutput.h"
#include "Dispatch.h"
#include "RVButton.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIView.h"
#include "UrlOpener.h"
#include "WQCapturePreviewView.h"
#include "YFScanPreviewView.h"
#include "YFScanner.h"

#include <QGuiApplication>
#include <QLabel>

namespace T = CaptureMetadataObjectType;

namespace {

constexpr int kFlashButtonSize = 40;
constexpr int kFlashButtonAboveCropBottom = 40;
constexpr int kFlashTipAboveCropBottom = 20;

} // namespace

YFScanController::YFScanController(QObject* parent)
    : UIViewController(parent), m_preivewView(YFScanPreviewView::defaultPreview()) {}

YFScanController::~YFScanController() {
    AppState::shared().setIdleTimerDisabled(this, false);
    if (m_scanner) {
        m_scanner->setDelegate(nullptr);
    }
    m_scanner.reset();
    if (m_preivewView && !m_preivewView->parent()) {
        delete m_preivewView;
    }
}

QStringList YFScanController::codeTypesFor(int scanCodeType) {
    const QStringList barCodes{T::kEAN13, T::kEAN8, T::kCode128, T::kCode39, T::kCode93};
    switch (scanCodeType) {
    case 0:
        return {T::kQRCode};
    case 1:
        return barCodes;
    default:
        return QStringList{T::kQRCode} + barCodes;
    }
}

void YFScanController::setScanCodeType(int type) {
    if (type == m_scanCodeType) {
        return;
    }
    m_scanCodeType = type;
    setMetadataObjectTypes(codeTypesFor(type));
}

QStringList YFScanController::metadataObjectTypes() {
    std::lock_guard lock(m_typesMutex);
    if (!m_metadataObjectTypes) {
        m_metadataObjectTypes = codeTypesFor(m_scanCodeType);
    }
    return *m_metadataObjectTypes;
}

void YFScanController::setMetadataObjectTypes(const QStringList& types) {
    const QStringList list = types.isEmpty() ? codeTypesFor(m_scanCodeType) : types;
    {
        std::lock_guard lock(m_typesMutex);
        if (m_metadataObjectTypes == list) {
            return;
        }
        m_metadataObjectTypes = list;
    }
    if (m_scanner) {
        m_scanner->setMetadataObjectTypes(list);
    }
}

void YFScanController::setScannedHandle(ScannedHandle handle) {
    m_scannedHandle = std::move(handle);
    if (m_scanner) {
        m_scanner->setScanSuccessResult(m_scannedHandle);
    }
}

void YFScanController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::black);
    m_scanner = std::make_unique<YFScanner>();
    m_scanner->setDelegate(this);
    m_scanner->setScanSuccessResult(m_scannedHandle);
    m_preivewView->setParent(view());
    m_preivewView->setGeometry(view()->rect());
    m_preivewView->show();
    // The camera picture lies under the overlay: a sibling below it, since a child would paint
    // over the overlay's own drawing.
    m_previewLayer = m_scanner->previewLayer();
    m_previewLayer->setParent(view());
    m_previewLayer->setGeometry(view()->rect());
    m_previewLayer->lower();
    m_previewLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_previewLayer->show();
    if (m_enableInterestRect) {
        m_scanner->setRectOfInterest(m_preivewView->getRectOfInterest());
    }
}

void YFScanController::viewDidLayoutSubviews() {
    if (m_preivewView->parent() == view()) {
        m_preivewView->setGeometry(view()->rect());
    }
    if (m_previewLayer) {
        m_previewLayer->setGeometry(view()->rect());
    }
    layoutFlashButton();
}

void YFScanController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    AppState::shared().setIdleTimerDisabled(this, true);
    switch (m_scanner->status()) {
    case YFScanner::StatusRefused:
    case YFScanner::StatusSetupFailed:
        showStatusAlert();
        break;
    case YFScanner::StatusReady:
    case YFScanner::StatusStopped:
        startScanning();
        break;
    default:
        break;
    }
}

void YFScanController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    stopScanning();
    AppState::shared().setIdleTimerDisabled(this, false);
}

void YFScanController::showStatusAlert() {
    const bool refused = m_scanner->status() == YFScanner::StatusRefused;
    UIAlertController* alert = nullptr;
    if (refused) {
        const QString name = QGuiApplication::applicationDisplayName();
        alert = UIAlertController::alertControllerWithTitle(kRefusedTitle, kRefusedMessage.arg(name),
                                                            UIAlertControllerStyle::Alert);
        alert->addAction(
            UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Default,
                                           [](UIAlertAction*) { UrlOpener::shared().openSettings(); }));
    } else {
        alert = UIAlertController::alertControllerWithTitle(kSetupFailedTitle, QString(),
                                                            UIAlertControllerStyle::Alert);
        alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Cancel));
    }
    m_statusAlert = alert;
    QPointer<YFScanController> self(this);
    QPointer<UIAlertController> shown(alert);
    dispatch::mainAsync([self, shown] {
        if (self && shown) {
            self->presentViewController(shown, true);
        } else if (shown) {
            UIViewController::releaseIfUnowned(shown);
        }
    });
}

void YFScanController::startScanning() {
    m_scanner->startScanning();
    m_preivewView->startScanningAnimation();
}

void YFScanController::stopScanning() {
    m_scanner->stopScanning();
    m_preivewView->stopScanningAnimation();
}

void YFScanController::configLightStatus(bool on) {
    m_scanner->setTorchMode(on ? CaptureTorchMode::On : CaptureTorchMode::Off);
}

void YFScanController::scannerDidAddMetadataOutputSucceed(YFScanner* scanner) {
    // Comes on the scanner's session queue, while the set-up still runs: the scanner only stores
    // the list, and its output keeps reading every type it offers.
    scanner->setMetadataObjectTypes(metadataObjectTypes());
}

void YFScanController::scannerDidSessionStatusChanged(YFScanner* scanner) {
    if (!dispatch::isMainThread()) {
        return;
    }
    switch (scanner->status()) {
    case YFScanner::StatusReady:
        startScanning();
        break;
    case YFScanner::StatusRefused:
    case YFScanner::StatusSetupFailed:
        // Set up after the screen came in (the cameras were still being looked for): said now.
        if (!m_statusAlert &&
            (appearance() == Appearance::Appearing || appearance() == Appearance::Appeared)) {
            showStatusAlert();
        }
        break;
    default:
        break;
    }
}

void YFScanController::scannerDidCaptureBrightnessSensitive(YFScanner*, double brightness) {
    if (m_enableBrightnessSensitive) {
        showFlashLight(brightness < 0);
    }
}

RVButton* YFScanController::flashButton() {
    if (!m_flashButton) {
        m_flashButton = new RVButton(view());
        m_flashButton->setAccessibleName(kFlashOnText);
        m_flashButton->hide();
        connect(m_flashButton, &QAbstractButton::clicked, this, [this] { flashClicked(); });
        layoutFlashButton();
    }
    return m_flashButton;
}

QLabel* YFScanController::flashTipLabel() {
    if (!m_flashTipLabel) {
        m_flashTipLabel = new QLabel(kFlashOnText, view());
        QFont font = m_flashTipLabel->font();
        font.setPointSizeF(12);
        m_flashTipLabel->setFont(font);
        QPalette palette = m_flashTipLabel->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        m_flashTipLabel->setPalette(palette);
        m_flashTipLabel->setAlignment(Qt::AlignCenter);
        m_flashTipLabel->hide();
        layoutFlashButton();
    }
    return m_flashTipLabel;
}

void YFScanController::layoutFlashButton() {
    const QRectF crop = m_preivewView->getScanCropRect();
    const int centreX = view()->width() / 2;
    if (m_flashButton) {
        m_flashButton->setGeometry(centreX - kFlashButtonSize / 2,
                                   int(crop.bottom()) - kFlashButtonAboveCropBottom - kFlashButtonSize,
                                   kFlashButtonSize, kFlashButtonSize);
    }
    if (m_flashTipLabel) {
        m_flashTipLabel->adjustSize();
        m_flashTipLabel->move(centreX - m_flashTipLabel->width() / 2,
                              int(crop.bottom()) - kFlashTipAboveCropBottom - m_flashTipLabel->height());
    }
}

void YFScanController::showFlashLight(bool show) {
    const int status = m_scanner->status();
    if (status != YFScanner::StatusRunning && status != YFScanner::StatusStopped) {
        return;
    }
    RVButton* button = flashButton();
    QLabel* tip = flashTipLabel();
    if (m_flashSelected || !button->isHidden() == show) {
        return;
    }
    button->setVisible(show);
    tip->setVisible(show);
    tip->setText(kFlashOnText);
    layoutFlashButton();
}

void YFScanController::flashClicked() {
    m_flashSelected = !m_flashSelected;
    configLightStatus(m_flashSelected);
    flashTipLabel()->setText(m_flashSelected ? kFlashOffText : kFlashOnText);
    flashButton()->setAccessibleName(flashTipLabel()->text());
    layoutFlashButton();
}
