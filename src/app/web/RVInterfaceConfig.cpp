/*
 * Builds page addresses from one host address that is held without trailing slashes, so that the
 * fixed paths can start with their own. The named getters share one helper, which fills the page's
 * optional slot on first read; a setter fills the slot itself and so overrides the fixed path. A
 * filled slot is not rebuilt when the host changes, so the host has to be set before the first
 * reads, or the object reset.
 */
#include "RVInterfaceConfig.h"

#include "AppConfig.h"

RVInterfaceConfig::RVInterfaceConfig() {
    commonInit();
}

RVInterfaceConfig& RVInterfaceConfig::shared() {
    // Created on the first call, so the host setting is looked up then and not at program start.
    static RVInterfaceConfig instance;
    return instance;
}

void RVInterfaceConfig::commonInit() {
    setHostUrl(AppConfig::string(QStringLiteral("h5HostUrl"), QStringLiteral("http://h5.lanxutong.com")));
}

void RVInterfaceConfig::setHostUrl(const QString& hostUrl) {
    m_hostUrl = hostUrl;
    // Removes every trailing slash, not just one: "host//" becomes "host".
    while (m_hostUrl.endsWith(QLatin1Char('/'))) {
        m_hostUrl.chop(1);
    }
}

bool RVInterfaceConfig::isPlatformPage(const QUrl& url) const {
    const QUrl host(m_hostUrl);
    // An empty host is ruled out first, since otherwise an address without a host could equal a
    // setting without one. A port that is not written counts as -1, so an explicit default port
    // does not match a host address that leaves it out.
    return url.isValid() && !host.host().isEmpty() &&
           url.scheme().compare(host.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(host.host(), Qt::CaseInsensitive) == 0 && url.port(-1) == host.port(-1);
}

QString RVInterfaceConfig::webSiteUrl(const QString& path) const {
    // Nothing is put between the two, so the path must bring its leading slash.
    return m_hostUrl + path;
}

QString RVInterfaceConfig::address(std::optional<QString>& stored, const char* path) const {
    // Tests whether the slot is filled, not its text, so an empty address given to a setter is
    // returned as it is.
    if (!stored) {
        stored = m_hostUrl + QLatin1String(path);
    }
    return *stored;
}

QString RVInterfaceConfig::userProtocolUrl() {
    return address(m_userProtocolUrl, "/mobile/H5/index.html#/pages/other/agreement");
}

QString RVInterfaceConfig::logoutUrl() {
    return address(m_logoutUrl, "/mobile/H5/index.html#/pages/other/log_off");
}

QString RVInterfaceConfig::recommendlUrl() {
    return address(m_recommendlUrl, "/mobile/embedded/index.html#/pages/other/recommend");
}

QString RVInterfaceConfig::privacyUrl() {
    return address(m_privacyUrl, "/mobile/H5/index.html#/pages/other/privacy");
}

QString RVInterfaceConfig::stepUrl() {
    return address(m_stepUrl, "/mobile/embedded/index.html#/pages/other/step");
}

QString RVInterfaceConfig::rankUrl() {
    return address(m_rankUrl, "/mobile/embedded/index.html#/pages/other/rank");
}

QString RVInterfaceConfig::ruleUrl() {
    return address(m_ruleUrl, "/mobile/embedded/index.html#/pages/other/issue_bill");
}

QString RVInterfaceConfig::reviewUrl() {
    return address(m_reviewUrl, "/mobile/embedded/index.html#/pages/other/examine");
}

QString RVInterfaceConfig::questionUrl() {
    return address(m_questionUrl, "/mobile/embedded/index.html#/pages/other/problem");
}

QString RVInterfaceConfig::helpUrl() {
    return address(m_helpUrl, "/mobile/embedded/index.html#/pages/other/help_center");
}

// Assigning a fresh object empties the slots and reads the setting again, while references from
// shared() stay valid.
void RVInterfaceConfig::reset() {
    *this = RVInterfaceConfig();
}
