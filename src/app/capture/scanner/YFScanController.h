#pragma once

#include "UIViewController.h"
#include "YFScanPreviewView.h"
#include "YFScannerDelegate.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class RVButton;

class YFScanner;

// The base of every scan screen: owns a scanner and a scan preview, shows the camera picture
// under the preview, scans while shown, turns a refused camera or a failed set-up into an alert,
// keeps the device awake while scanning and can offer a torch when the scene is dark.
class YFScanController : public UIViewController, public YFScannerDelegate {
    Q_OBJECT
public:
    using ScannedHandle = std::function<void(const QString& text)>;

    explicit YFScanController(QObject* parent = nullptr);
    ~YFScanController() override;

    [[nodiscard]] YFScanner* scanner() const { return m_scanner.get(); }
    [[nodiscard]] YFScanPreviewView* preivewView() const { return m_preivewView; }

    // 0: QR only; 1: bar codes only; anything else: both.
    [[nodiscard]] int scanCodeType() const { return m_scanCodeType; }
    void setScanCodeType(int type);
    [[nodiscard]] QStringList metadataObjectTypes();
    // A missing or empty list stands for the list of the current scanCodeType.
    void setMetadataObjectTypes(const QStringList& types);
    [[nodiscard]] static QStringList codeTypesFor(int scanCodeType);

    void setScannedHandle(ScannedHandle handle);
    [[nodiscard]] bool enableInterestRect() const { return m_enableInterestRect; }
    void setEnableInterestRect(bool enable) { m_enableInterestRect = enable; }
    [[nodiscard]] bool enableBrightnessSensitive() const { return m_enableBrightnessSensitive; }
    void setEnableBrightnessSensitive(bool enable) { m_enableBrightnessSensitive = enable; }

    void startScanning();
    void stopScanning();
    void configLightStatus(bool on);
    void showFlashLight(bool show);
    void flashClicked();
    [[nodiscard]] RVButton* flashButton();
    [[nodiscard]] QLabel* flashTipLabel();
    [[nodiscard]] bool isFlashSelected() const { return m_flashSelected; }

    // The alert on screen for a refused camera or a failed set-up, if any.
    [[nodiscard]] UIViewController* statusAlert() const { return m_statusAlert; }

    void scannerDidAddMetadataOutputSucceed(YFScanner* scanner) override;
    void scannerDidSessionStatusChanged(YFScanner* scanner) override;
    void scannerDidCaptureBrightnessSensitive(YFScanner* scanner, double brightness) override;

    inline static const QString kFlashOnText = QStringLiteral("轻触照亮");
    inline static const QString kFlashOffText = QStringLiteral("轻触关闭");
    inline static const QString kRefusedTitle = QStringLiteral("相机被禁用");
    inline static const QString kRefusedMessage =
        QStringLiteral("请在iPhone的\"设置-隐私-相机\"中允许%1访问你的相机");
    inline static const QString kSetupFailedTitle = QStringLiteral("无法捕获图像");

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void showStatusAlert();
    void layoutFlashButton();

    std::unique_ptr<YFScanner> m_scanner;
    QPointer<YFScanPreviewView> m_preivewView; // the view tree may delete it first
    mutable std::mutex m_typesMutex; // guards m_metadataObjectTypes, read from the session queue too
    std::optional<QStringList> m_metadataObjectTypes;
    ScannedHandle m_scannedHandle;
    int m_scanCodeType = 2;
    bool m_enableInterestRect = true;
    bool m_enableBrightnessSensitive = true;
    bool m_flashSelected = false;
    RVButton* m_flashButton = nullptr;
    QLabel* m_flashTipLabel = nullptr;
    QPointer<QWidget> m_previewLayer;
    QPointer<UIViewController> m_statusAlert;
};
