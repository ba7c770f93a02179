#pragma once

#include "UIViewController.h"

class RVGradientButton;

// "提现成功": the withdrawal went through; "完成" goes back to the withdrawal screen.
class RVWithdrawDoneController : public UIViewController {
    Q_OBJECT
public:
    explicit RVWithdrawDoneController(QObject* parent = nullptr);

    void clickDoneBtn();
    [[nodiscard]] RVGradientButton* doneBtn() const { return m_doneBtn; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QWidget* m_icon = nullptr;
    QWidget* m_message = nullptr;
    RVGradientButton* m_doneBtn = nullptr;
};
