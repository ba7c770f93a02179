#include "CarrierLoginService.h"

#include "BoundedReply.h"
#include "CarrierAuthPageController.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Log.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

QVariantMap answer(int code, const QString& content) {
    return QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("content"), content}};
}

void later(const CarrierLoginService::Result& completion, const QVariantMap& result) {
    if (completion) {
        dispatch::mainAsync([completion, result] { completion(result); });
    }
}

} // namespace

CarrierLoginService::CarrierLoginService() = default;

CarrierLoginService& CarrierLoginService::shared() {
    static CarrierLoginService instance;
    return instance;
}

QNetworkAccessManager& CarrierLoginService::network() {
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // Gone while the application is whole: Qt runs post routines first in its destructor.
        qAddPostRoutine([] { shared().m_network.reset(); });
    }
    return *m_network;
}

QString CarrierLoginService::maskedNumber(const QString& phone) {
    if (phone.size() < 8) {
        return phone;
    }
    return phone.left(3) + QStringLiteral("****") + phone.right(4);
}

void CarrierLoginService::setupWithConfig(const Config& config, Result result) {
    m_config = config;
    m_setup = !config.appKey.isEmpty();
    ++m_setupCount;
    later(result,
          answer(m_setup ? 8000 : 4001, m_setup ? QStringLiteral("success") : QStringLiteral("no app key")));
}

void CarrierLoginService::customUIWithConfig(const CarrierAuthUIConfig& config,
                                             std::function<void(QWidget* container)> customViews) {
    m_uiConfig = config;
    m_customViews = std::move(customViews);
}

void CarrierLoginService::preLogin(int timeoutMs, Result completion) {
    ++m_preLoginCount;
    if (!m_setup) {
        later(completion, answer(kPreLoginFailure, QStringLiteral("not set up")));
        return;
    }
    if (m_preLoginCached) {
        later(completion, answer(kPreLoginSuccess, QStringLiteral("cached")));
        return;
    }
    const double timeout = timeoutMs / 1000.0;
    const Script script = m_script;
    const quint64 generation = m_generation;
    if (script.preLoginTimesOut || script.preLoginSeconds > timeout) {
        Clock::schedule(timeout, [this, completion, generation] {
            if (generation == m_generation && completion) {
                completion(answer(kPreLoginTimeout, QStringLiteral("pre-login timed out")));
            }
        });
        return;
    }
    Clock::schedule(script.preLoginSeconds, [this, completion, generation, script] {
        if (generation != m_generation) {
            return;
        }
        const bool ready = script.preLoginCode == kPreLoginSuccess && !m_simPhone.isEmpty();
        m_preLoginCached = ready;
        if (completion) {
            completion(ready ? answer(kPreLoginSuccess, QStringLiteral("success"))
                             : answer(script.preLoginCode == kPreLoginSuccess ? kPreLoginFailure
                                                                              : script.preLoginCode,
                                      QStringLiteral("pre-login failed")));
        }
    });
}

void CarrierLoginService::getAuthorization(UIViewController* presenter, bool hideAfterResult,
                                           Result completion) {
    if (!m_preLoginCached || !presenter) {
        later(completion, answer(kAuthPreLoginInvalid, QStringLiteral("pre-login result invalid")));
        return;
    }
    auto* page = new CarrierAuthPageController(m_uiConfig, maskedNumber(m_simPhone), m_customViews);
    auto* navigation = new UINavigationController(page);
    navigation->setModalTransitionStyle(m_uiConfig.modalTransitionStyle);
    navigation->navigationBar()->setBarTintColor(m_uiConfig.navColor);
    m_page = page;
    m_navigation = navigation;
    page->setLoginAction([this, page, hideAfterResult, completion] {
        const int code = m_script.authCode;
        if (code != kAuthSuccess) {
            later(completion, answer(code, QStringLiteral("authorisation failed")));
            return;
        }
        page->setLoading(true);
        QPointer<CarrierAuthPageController> guard(page);
        requestToken([this, guard, hideAfterResult, completion](const QVariantMap& result) {
            if (guard) {
                guard->setLoading(false);
            }
            if (hideAfterResult) {
                dismissLoginController(true);
            }
            if (completion) {
                completion(result);
            }
        });
    });
    presenter->presentViewController(navigation, true);
}

void CarrierLoginService::requestToken(const Result& completion) {
    if (!m_script.tokenOverride.isEmpty()) {
        QVariantMap result = answer(kAuthSuccess, QStringLiteral("success"));
        result.insert(QStringLiteral("loginToken"), m_script.tokenOverride);
        later(completion, result);
        return;
    }
    QNetworkRequest request(m_serviceUrl.resolved(QUrl(QStringLiteral("/carrier/token"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("appKey"), m_config.appKey},
                           {QStringLiteral("phone"), m_simPhone}};
    QNetworkReply* reply = network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    BoundedReply::take(reply, [completion](const BoundedReply::Answer& taken) {
        const QString token = taken.object.value(QStringLiteral("loginToken")).toString();
        if (!taken.ok() || token.isEmpty()) {
            logWarning(QStringLiteral("carrier token request failed: %1").arg(taken.errorString));
            if (completion) {
                completion(answer(kAuthTokenFailure, QStringLiteral("token request failed")));
            }
            return;
        }
        QVariantMap result = answer(kAuthSuccess, QStringLiteral("success"));
        result.insert(QStringLiteral("loginToken"), token);
        if (completion) {
            completion(result);
        }
    });
}

void CarrierLoginService::dismissLoginController(bool animated, std::function<void()> completion) {
    if (m_navigation && m_navigation->presentingViewController()) {
        m_navigation->dismissViewController(animated, std::move(completion));
        return;
    }
    if (completion) {
        dispatch::mainAsync(std::move(completion));
    }
}

void CarrierLoginService::clearPreLoginCache() {
    m_preLoginCached = false;
}

void CarrierLoginService::reset() {
    ++m_generation;
    m_setup = false;
    m_preLoginCached = false;
    m_setupCount = 0;
    m_preLoginCount = 0;
    m_script = Script();
    m_uiConfig = CarrierAuthUIConfig();
    m_customViews = nullptr;
    m_page.clear();
    m_navigation.clear();
}
