/*
 * Forwards the app type's project code, the environment, the identity and the server address to
 * ConfigApi, which holds them; the only state kept here is the app type. configApp sets an
 * anonymous user agent, so it has to run before a signed-in one is set, or it would replace it.
 */
#include "RVUdpConfig.h"

#include "ConfigApi.h"
#include "RVAppTypeCodes.h"
#include "RVKeyChain.h"
#include "RVLoginHelper.h"

#include <atomic>

namespace {
std::atomic<unsigned int> g_appType{0};
}

void RVUdpConfig::configApp(unsigned int appType, unsigned int environmentType) {
    g_appType = appType;
    const RVAppTypeCodes codes = RVAppTypeCodes::forAppType(appType);
    // An app type without a project code leaves the project in ConfigApi as it was.
    if (!codes.projectCode.isEmpty()) {
        ConfigApi::setProject(codes.projectCode);
    }
    ConfigApi::setEnv(environmentType == 1 ? QStringLiteral("release") : QStringLiteral("test"));
    ConfigApi::setUserAgent(RVLoginHelper::resetReqUseragentWithUid(0, QString()));
    ConfigApi::setDeviceId(RVKeyChain::gen_uuid());
}

unsigned int RVUdpConfig::currentApp() {
    return g_appType;
}

unsigned int RVUdpConfig::currentUid() {
    return ConfigApi::values().uid;
}

void RVUdpConfig::setupCookie(const QString& cookie) {
    ConfigApi::setCookie(cookie);
}

void RVUdpConfig::setupUserAgent(const QString& userAgent) {
    ConfigApi::setUserAgent(userAgent);
}

void RVUdpConfig::setupUid(unsigned int uid) {
    ConfigApi::setUid(uid);
}

void RVUdpConfig::setupIdentity(unsigned int uid, const QString& cookie,
                                const std::optional<QString>& userAgent) {
    ConfigApi::setIdentity(uid, cookie, userAgent);
}

void RVUdpConfig::setupServer(const QUrl& baseUrl) {
    ConfigApi::setServer(linkUrlForServer(baseUrl));
}

// Host and port are kept: an https base with port 8443 and path /api gives wss, port 8443 and path
// /link.
QUrl RVUdpConfig::linkUrlForServer(const QUrl& baseUrl) {
    QUrl link = baseUrl;
    link.setScheme(baseUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    link.setPath(QStringLiteral("/link"));
    link.setQuery(QString());
    return link;
}
