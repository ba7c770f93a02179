#pragma once

#include "UIViewController.h"

class AttributedLabel;
class RVGradientButton;

// Shown in the job detail's place after a sign-up went through; "我知道了" goes back to the
// page that opened the detail.
class RVFindJobDoneController : public UIViewController {
    Q_OBJECT
public:
    explicit RVFindJobDoneController(QObject* parent = nullptr);

    void clickDoneBtn();

    [[nodiscard]] AttributedLabel* messageLabel() const { return m_messageLabel; }
    [[nodiscard]] RVGradientButton* doneBtn() const { return m_doneBtn; }

    static void registerScreen();

protected:
    void viewDidLoad() override;

private:
    AttributedLabel* m_messageLabel = nullptr;
    RVGradientButton* m_doneBtn = nullptr;
};
