#pragma once

#include "YFScanController.h"

#include <QPointer>

class RVButton;
class RVCustomNavigationView;
class UIImageView;

// The "扫一扫" screen: the scan base with its own white navigation bar, a green line and green
// corner marks, a torch button, and what a scanned text leads to: an http(s) address opens in
// the web container, any other text is shown as text, a coupon-check code is read and kept.
class RVCodeScanController : public YFScanController {
    Q_OBJECT
public:
    explicit RVCodeScanController(QObject* parent = nullptr);

    void didFinishScan(const QString& text);
    void didClickLightBtn();
    void navRightBtnClick();
    void setHideTipView(bool hide);

    [[nodiscard]] RVCustomNavigationView* navigationView() const { return m_navigationView; }
    [[nodiscard]] RVButton* lightBtn() const { return m_lightBtn; }
    [[nodiscard]] bool isLightSelected() const { return m_lightSelected; }
    // The alert showing a scanned text that is not an address, if one is on screen.
    [[nodiscard]] UIViewController* textAlert() const { return m_textAlert; }

    [[nodiscard]] UIStatusBarStyle preferredStatusBarStyle() const override {
        return UIStatusBarStyle::LightContent;
    }

    static void registerScreen();

    inline static const QString kTitle = QStringLiteral("扫一扫");
    inline static const QString kLightTitle = QStringLiteral("手电筒");
    inline static const QString kTipText = QStringLiteral("请扫二维码");
    inline static const QString kTextAlertTitle = QStringLiteral("扫描结果");
    static constexpr int kLightWidth = 71;
    static constexpr int kLightHeight = 80;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void createUI();
    void showText(const QString& text);
    void updateLightImage();

    RVCustomNavigationView* m_navigationView = nullptr;
    RVButton* m_lightBtn = nullptr;
    QPointer<UIViewController> m_textAlert;
    bool m_lightSelected = false;
};
