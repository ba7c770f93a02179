#pragma once

#include "RVGradientButton.h"
#include "RVTextField.h"
#include "UIViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

class KeyboardTracker;
class QLabel;
class QAbstractButton;

// Withdrawal of part or all of the balance to the bound collection account. The amount travels
// as the typed decimal text; the server checks it (at least 1 yuan, at most the balance) and
// its message is shown when it refuses. Submit says what is missing while the amount is not
// above 0, and is off while a request runs, so one tap sends one payout.
class RVWithdrawController : public UIViewController, public RVTextFieldDelegate {
    Q_OBJECT
public:
    explicit RVWithdrawController(QObject* parent = nullptr);
    ~RVWithdrawController() override;

    void clickAllBtn();
    void clickCommitBtn();
    void rv_textFieldTextChange(RVTextField* textField) override;

    [[nodiscard]] RVTextField* accountTextField() const { return m_accountTextField; }
    [[nodiscard]] RVGradientButton* commitBtn() const { return m_commitBtn; }
    [[nodiscard]] QAbstractButton* allBtn() const { return m_allBtn; }
    [[nodiscard]] QLabel* availableLabel() const { return m_availableLabel; }
    [[nodiscard]] bool isRequesting() const { return m_requesting; }

    // What the form lacks before it can be sent; empty once the amount is above 0.
    [[nodiscard]] QString missingText() const;

    inline static const QString kInterface = QStringLiteral("tamrino.Member.user.setUserWithdrawal");
    inline static const QString kNoAmountText = QStringLiteral("请输入提现金额");
    inline static const QString kNoPositiveAmountText = QStringLiteral("请输入大于0的提现金额");
    inline static const QString kRulesText =
        QStringLiteral("1.最低提现金额1元；\n2.提现将在1个工作日内审批到账，烦请耐心等待；\n"
                       "3.提现到账查询：支付宝>我的>账单。若有名称为「Tamrino提现」的账单，即为成功到账；");

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void createUI();
    void addKeyboardCtl();
    // 确认提交 where the layout puts it, or raised above the number pad while that covers it.
    void placeCommitBtn();
    void updateCommitBtn();
    // The whole balance as 全部 fills it ("12.50" is 12.5); empty when there is none.
    [[nodiscard]] QString wholeAmount() const;
    // 全部 reads checked while the field holds the whole balance, filled by it or typed.
    void updateAllBtn();
    void withdrawalDone();
    void showBalance(const QString& balance);

    QPointer<RVTextField> m_accountTextField;
    QPointer<RVGradientButton> m_commitBtn;
    QWidget* m_logo = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_accountLabel = nullptr;
    QWidget* m_band = nullptr;
    QLabel* m_amountTitle = nullptr;
    QAbstractButton* m_allBtn = nullptr;
    QWidget* m_line = nullptr;
    QLabel* m_availableLabel = nullptr;
    QWidget* m_rulesLabel = nullptr;
    std::unique_ptr<KeyboardTracker> m_keyboardTracker;
    // The top of the soft keyboard in the view while it is up, else nothing.
    std::optional<int> m_keyboardTop;
    // The balance as the account held it when the screen was built or after a payout.
    QString m_balance;
    bool m_requesting = false;
};
