#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The addresses of the platform's H5 pages: the H5 host's base address followed by a fixed
// path, each built on its first read and kept. Main thread.
class RVInterfaceConfig {
public:
    static RVInterfaceConfig& shared();

    [[nodiscard]] QString hostUrl() const { return m_hostUrl; }
    // An http(s) address; a trailing slash is dropped.
    void setHostUrl(const QString& hostUrl);
    // Whether the address is on the H5 host (same scheme, host and port): only such pages get
    // the session cookie, the signed-in user agent and the script bridge.
    [[nodiscard]] bool isPlatformPage(const QUrl& url) const;
    // A page of the platform's web site, by path ("/about/userAgreement.htm").
    [[nodiscard]] QString webSiteUrl(const QString& path) const;

    QString userProtocolUrl();
    QString logoutUrl();
    QString recommendlUrl();
    QString privacyUrl();
    QString stepUrl();
    QString rankUrl();
    QString ruleUrl();
    QString reviewUrl();
    QString questionUrl();
    QString helpUrl();
    void setUserProtocolUrl(const QString& url) { m_userProtocolUrl = url; }
    void setLogoutUrl(const QString& url) { m_logoutUrl = url; }
    void setRecommendlUrl(const QString& url) { m_recommendlUrl = url; }
    void setPrivacyUrl(const QString& url) { m_privacyUrl = url; }
    void setStepUrl(const QString& url) { m_stepUrl = url; }
    void setRankUrl(const QString& url) { m_rankUrl = url; }
    void setRuleUrl(const QString& url) { m_ruleUrl = url; }
    void setReviewUrl(const QString& url) { m_reviewUrl = url; }
    void setQuestionUrl(const QString& url) { m_questionUrl = url; }
    void setHelpUrl(const QString& url) { m_helpUrl = url; }

    // Forgets the addresses read so far and takes the host from the settings again (tests).
    void reset();

private:
    RVInterfaceConfig();
    void commonInit();
    QString address(std::optional<QString>& stored, const char* path) const;

    QString m_hostUrl;
    std::optional<QString> m_userProtocolUrl;
    std::optional<QString> m_logoutUrl;
    std::optional<QString> m_recommendlUrl;
    std::optional<QString> m_privacyUrl;
    std::optional<QString> m_stepUrl;
    std::optional<QString> m_rankUrl;
    std::optional<QString> m_ruleUrl;
    std::optional<QString> m_reviewUrl;
    std::optional<QString> m_questionUrl;
    std::optional<QString> m_helpUrl;
};
