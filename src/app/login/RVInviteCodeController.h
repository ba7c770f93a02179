#pragma once

#include "UIViewController.h"

class QLineEdit;
class RVGradientButton;

// Asks a signed-in user for the invite code (the inviting user's uid) and records it at the
// server and in the stored account. It has no close button: it stays until a code is set.
class RVInviteCodeController : public UIViewController {
    Q_OBJECT
public:
    explicit RVInviteCodeController(QObject* parent = nullptr);

    // Whether the signed-in account must still name its inviter: type 2, no inviter, and no
    // code accepted for it yet.
    [[nodiscard]] static bool isInviteCodeNeeded();
    // The inviter a code names: the value of its leading digits, 0 when it has none.
    [[nodiscard]] static int inviterFromCode(const QString& code);

    void clickCommitBtn();
    void rv_textFieldTextChange(QLineEdit* field);

    [[nodiscard]] QLineEdit* inputTextField() const { return m_inputTextField; }
    [[nodiscard]] RVGradientButton* commitBtn() const { return m_commitBtn; }

    inline static const QString kInterface = QStringLiteral("tamrino.Member.user.setUserInvitee");
    // Accounts whose code the server accepted although it named no inviter we could read.
    inline static const QString kAcceptedAccountsKey = QStringLiteral("InviteCodeAcceptedAccounts");

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void createUI();
    void commitSucceeded(const QString& code, const QVariant& data);

    QLineEdit* m_inputTextField = nullptr;
    RVGradientButton* m_commitBtn = nullptr;
};
