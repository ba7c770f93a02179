#pragma once

#include "RVGradientButton.h"
#include "RVTextField.h"
#include "UIViewController.h"

#include <QPointer>

// "添加收款账户": binds the Alipay account that withdrawals pay out to. On the server's yes the
// signed-in account takes the name and account (collection type 2) and is stored, and the
// profile-changed notification goes out, also when the page has been left meanwhile.
class RVBindAliController : public UIViewController, public RVTextFieldDelegate {
    Q_OBJECT
public:
    explicit RVBindAliController(QObject* parent = nullptr);

    void clickCommitBtn();
    void rv_textFieldTextChange(RVTextField* textField) override;

    [[nodiscard]] RVTextField* nameTextField() const { return m_nameTextField; }
    [[nodiscard]] RVTextField* accountTextField() const { return m_accountTextField; }
    [[nodiscard]] RVGradientButton* commitBtn() const { return m_commitBtn; }

    // What the form lacks before it can be sent; empty once both fields are filled.
    [[nodiscard]] QString missingText() const;

    inline static const QString kInterface = QStringLiteral("tamrino.Member.user.setUserCollectionAccount");
    inline static const QString kNoNameText = QStringLiteral("请输入姓名");
    inline static const QString kNoAccountText = QStringLiteral("请输入支付宝账号");
    inline static const QString kNoNameNorAccountText = QStringLiteral("请输入姓名和支付宝账号");
    static constexpr quint64 kAlipayCollectionType = 2;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    RVTextField* makeField(const QString& caption, const QString& placeholder);
    void updateCommitBtn();

    QPointer<RVTextField> m_nameTextField;
    QPointer<RVTextField> m_accountTextField;
    QPointer<RVGradientButton> m_commitBtn;
    QWidget* m_upperLine = nullptr;
    QWidget* m_lowerLine = nullptr;
    bool m_requesting = false;
};
