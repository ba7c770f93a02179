#pragma once

#include "UIViewController.h"

#include <QPointer>
#include <QUrl>

#include <functional>

struct CarrierAuthUIConfig;

// The first screen a signed-out user meets: a spinner while the carrier one-tap login runs
// (pre-login, its authorisation page, the token exchanged for the account at the server);
// whenever the carrier path is not there, or the user asks for another number, the phone and
// code login takes over. A login posts RVUserDidLoginSuccessNotification.
class RVAutoLoginController : public UIViewController {
    Q_OBJECT
public:
    explicit RVAutoLoginController(QObject* parent = nullptr);
    ~RVAutoLoginController() override;

    void checkPreLogin();
    void autoLoginHandle();
    void loginFromAutoClicked();
    void oneClickTokenLoginHandle(const QString& token);
    void configSettleInStatus();
    void colseOneClickAuthor();
    bool shouldInteractWithURL(const QUrl& url);

    // The carrier page's container, where the token login's HUDs go.
    [[nodiscard]] QWidget* oneClickAuthorView() const { return m_oneClickAuthorView; }
    [[nodiscard]] static CarrierAuthUIConfig customAutoLoginUIConfig();

    inline static const QString kLoginInterface = QStringLiteral("tamrino.login.jiguangLogin");
    inline static const QString kOtherNumberTitle = QStringLiteral("其他手机号码登录");
    static constexpr int kPreLoginTimeoutMs = 10000;

    // Makes the screen "RVAutoLoginController" (the login root) and points the carrier SDK at
    // the platform server.
    static void registerScreen();
    static void configureServer(const QUrl& baseUrl);

protected:
    void viewDidLoad() override;

private:
    void createUI();
    void runCarrierSequence();
    void addOtherNumberButton(QWidget* container);
    void presentPhoneLogin();
    // While another screen (an alert) covers this one, a login page cannot be presented: true
    // then, and the carrier check runs again once that screen has gone.
    bool waitUntilUncovered();
    [[nodiscard]] std::function<void()> loginSuccessHandler();
    void restartAfterClosingPage(bool animated);
    void tokenLoginFailed(const QString& message);
    // The carrier page covers the screen, so HUDs go on its container while it is there.
    [[nodiscard]] QWidget* hudView();

    QPointer<QWidget> m_oneClickAuthorView;
};
