/*
 * Declares the page that displays the bound account. Its widgets are created in viewDidLoad(), so
 * the accessors return null before the view has loaded.
 */
#pragma once

#include "UIViewController.h"

class AttributedLabel;
class QLabel;
class RVButton;

// "我的账户": the bound collection account, and "更换收款账户" to bind another.
class RVBindInfoController : public UIViewController {
    Q_OBJECT
public:
    explicit RVBindInfoController(QObject* parent = nullptr);

    void clickChangeBtn();
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* holderLabel() const { return m_holderLabel; }
    [[nodiscard]] RVButton* changeBtn() const { return m_changeBtn; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // Rereads the current account and rewrites the texts; needs the widgets to exist, so it must
    // not run before viewDidLoad() has made them.
    void showAccount();

    QWidget* m_logo = nullptr;
    QLabel* m_titleLabel = nullptr;
    AttributedLabel* m_holderLabel = nullptr;
    RVButton* m_changeBtn = nullptr;
};
