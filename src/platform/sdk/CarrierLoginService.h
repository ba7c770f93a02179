#pragma once

#include "CarrierAuthPageController.h"
#include "CarrierAuthUIConfig.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class CarrierAuthPageController;
class QNetworkAccessManager;
class UINavigationController;
class UIViewController;

// The carrier one-tap login SDK: set-up with the app key, pre-login with the carrier (which
// learns the SIM's number and caches it), the authorisation page presented in its own
// navigation controller, and the login token, which the carrier's token service issues for
// the SIM's number and the platform server checks. Every completion arrives on the main
// thread, later than the call. What the carrier answers is scriptable for tests.
class CarrierLoginService {
public:
    using Result = std::function<void(const QVariantMap& result)>;

    static constexpr int kPreLoginSuccess = 7000;
    static constexpr int kPreLoginFailure = 7001;
    static constexpr int kPreLoginTimeout = 7002;
    static constexpr int kAuthSuccess = 6000;
    static constexpr int kAuthTokenFailure = 6001;
    static constexpr int kAuthCancelled = 6002;
    static constexpr int kAuthPreLoginInvalid = 6006;

    // What the carrier does next; tests change it, the defaults let the demo sign in.
    struct Script {
        int preLoginCode = kPreLoginSuccess;
        bool preLoginTimesOut = false; // the carrier never answers
        double preLoginSeconds = 0.3;  // how long the carrier takes
        int authCode = kAuthSuccess;   // anything else completes without a token
        QString tokenOverride;         // sent instead of the service's token
    };

    struct Config {
        QString appKey;
        QString advertisingId;
    };

    static CarrierLoginService& shared();

    [[nodiscard]] bool isSetup() const { return m_setup; }
    void setupWithConfig(const Config& config, Result result);
    void customUIWithConfig(const CarrierAuthUIConfig& config,
                            std::function<void(QWidget* container)> customViews);
    void preLogin(int timeoutMs, Result completion);
    // Presents the page (in a navigation controller) from the presenter; the completion runs
    // once per tap of the one-tap button. With hideAfterResult off the caller closes the page.
    void getAuthorization(UIViewController* presenter, bool hideAfterResult, Result completion);
    void dismissLoginController(bool animated, std::function<void()> completion = {});
    void clearPreLoginCache();

    // Where the carrier's token service answers, and the number of the SIM in the phone.
    void setServiceUrl(const QUrl& url) { m_serviceUrl = url; }
    void setSimPhone(const QString& phone) { m_simPhone = phone; }
    [[nodiscard]] QString simPhone() const { return m_simPhone; }

    void setScript(const Script& script) { m_script = script; }
    [[nodiscard]] const Script& script() const { return m_script; }
    [[nodiscard]] int setupCount() const { return m_setupCount; }
    [[nodiscard]] int preLoginCount() const { return m_preLoginCount; }
    [[nodiscard]] CarrierAuthPageController* authorizationPage() const { return m_page; }
    [[nodiscard]] UINavigationController* authorizationNavigation() const { return m_navigation; }
    // Forgets set-up, cache, script and page (tests).
    void reset();

    [[nodiscard]] static QString maskedNumber(const QString& phone);

private:
    CarrierLoginService();
    void requestToken(const Result& completion);

    bool m_setup = false;
    bool m_preLoginCached = false;
    int m_setupCount = 0;
    int m_preLoginCount = 0;
    quint64 m_generation = 0; // answers of a pre-login from before a reset are dropped
    Config m_config;
    CarrierAuthUIConfig m_uiConfig;
    std::function<void(QWidget*)> m_customViews;
    Script m_script;
    QUrl m_serviceUrl;
    QString m_simPhone;
    QPointer<CarrierAuthPageController> m_page;
    QPointer<UINavigationController> m_navigation;
    std::unique_ptr<QNetworkAccessManager> m_network; // made at first use

    QNetworkAccessManager& network();
};
