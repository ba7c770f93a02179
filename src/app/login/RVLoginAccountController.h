#pragma once

#include "KTCodeSplitInputViewDelegate.h"
#include "UIViewController.h"

#include <QString>
#include <QUrl>

#include <functional>

class KTCodeSplitInputView;
class QAbstractButton;
class QLabel;
class QLineEdit;
class RVCountDownButton;
class RVGradientButton;

// Sign-in with an 11-digit mobile number (shown as 3-4-4 digits) and a four-digit code sent by
// SMS or read out in a voice call; the login starts by itself on the fourth digit. After a
// login the account is stored, the screen goes away and the opener's success handler runs.
class RVLoginAccountController : public UIViewController, public KTCodeSplitInputViewDelegate {
    Q_OBJECT
public:
    explicit RVLoginAccountController(QObject* parent = nullptr);
    ~RVLoginAccountController() override;

    // Set by the opener before the view loads: a back button and the back swipe.
    void setEnableReturn(bool enable) { m_enableReturn = enable; }
    [[nodiscard]] bool enableReturn() const { return m_enableReturn; }
    void setLoginSuccessHandler(std::function<void()> handler) { m_loginSuccessHandler = std::move(handler); }

    void navGoBack();
    void getSmsCode();
    void getVoiceCodeClick();
    void beginCountBtn();
    void clickAgreeBtn();
    void loginHandle();
    void phoneNumberFormat();
    // Answers whether the link may open as a link; agreement links open the web page instead.
    bool shouldInteractWithURL(const QUrl& url);
    void codeSplitInputViewTextChanged(KTCodeSplitInputView* view) override;

    // Keeps the decimal digits; the cursor moves back for each character dropped before it.
    [[nodiscard]] static QString removeNonDigits(const QString& text, int* cursorPosition);
    // A space before the 4th and the 8th digit; the cursor moves on for each space before it.
    [[nodiscard]] static QString insertSpacesEveryFourDigitsIntoString(const QString& digits,
                                                                       int* cursorPosition);

    [[nodiscard]] QLineEdit* phoneField() const { return m_phoneField; }
    [[nodiscard]] RVCountDownButton* countBtn() const { return m_countBtn; }
    [[nodiscard]] KTCodeSplitInputView* codeView() const { return m_codeView; }
    [[nodiscard]] QAbstractButton* agreeBtn() const { return m_agreeBtn; }
    [[nodiscard]] RVGradientButton* loginBtn() const { return m_loginBtn; }
    [[nodiscard]] QAbstractButton* voiceCodeBtn() const { return m_voiceBtn; }
    [[nodiscard]] QLabel* agreementLabel() const { return m_agreement; }
    [[nodiscard]] bool codeRequested() const { return m_codeRequested; }
    [[nodiscard]] bool isLogining() const { return m_startLogining; }

    inline static const QString kCodeInterface = QStringLiteral("tamrino.login.getVerificationCode");
    inline static const QString kLoginInterface = QStringLiteral("tamrino.login.mobileLogin");
    static constexpr int kPhoneDigits = 11;
    static constexpr int kCodeLength = 4;
    static constexpr int kCountDownSeconds = 60;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void createUI();
    void applyPhoneRule();
    void setCountButtonEnabled(bool enabled);
    void updateLoginButton();
    [[nodiscard]] QString phoneDigits() const;
    [[nodiscard]] QWidget* hudView();
    void loginSucceeded(const QVariant& data);

    bool m_enableReturn = false;
    std::function<void()> m_loginSuccessHandler;
    QLineEdit* m_phoneField = nullptr;
    RVCountDownButton* m_countBtn = nullptr;
    KTCodeSplitInputView* m_codeView = nullptr;
    QAbstractButton* m_agreeBtn = nullptr;
    RVGradientButton* m_loginBtn = nullptr;
    QAbstractButton* m_voiceBtn = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_line = nullptr;
    QLabel* m_agreement = nullptr;
    int m_countBtnWidth = 85;
    bool m_codeRequested = false;
    bool m_startLogining = false;
    QString m_previousTextFieldContent;
    int m_previousSelection = 0;
};
