#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <optional>

class RVNetworkConfigDelegate;

// Defaults shared by every request: base URL, URL-argument filter, the signing and filter
// switches, and the app's delegate. Certificates and host names are always checked: the
// invalid-certificate flag is kept for callers that read it but never weakens verification.
class RVNetworkConfig {
public:
    static RVNetworkConfig& sharedConfig();

    [[nodiscard]] bool isSignatureVerification() const;
    void setIsSignatureVerification(bool on);
    [[nodiscard]] bool isUrlArgumentsFilterEnabel() const;
    void setIsUrlArgumentsFilterEnabel(bool on);
    [[nodiscard]] bool allowInvalidCertificates() const;
    void setAllowInvalidCertificates(bool allow);
    [[nodiscard]] bool debugLogEnabled() const;
    void setDebugLogEnabled(bool on);
    [[nodiscard]] QString baseUrl() const;
    void setBaseUrl(const QString& url);
    [[nodiscard]] QStringList fileUrlList() const;
    void setFileUrlList(const QStringList& list);
    [[nodiscard]] std::optional<QVariantMap> urlArgumentsFilter() const;
    void setUrlArgumentsFilter(std::optional<QVariantMap> filter);

    // Non-owning; the app sets it at start-up and clears it before it goes away.
    [[nodiscard]] RVNetworkConfigDelegate* delegate() const;
    void setDelegate(RVNetworkConfigDelegate* delegate);

    // The delegate's answer, else the arguments unchanged (also when the delegate answers none).
    [[nodiscard]] QVariantMap signatureVerificationWithOriginalArgument(const QVariantMap& argument) const;
    // The delegate's answer, else none.
    [[nodiscard]] QMap<QString, QString> requestHeaderFieldValueDictionary() const;

    // Back to the state of a fresh process (tests).
    void reset();

private:
    RVNetworkConfig() = default;

    mutable std::mutex m_mutex; // guards every field below
    bool m_isSignatureVerification = false;
    bool m_isUrlArgumentsFilterEnabel = false;
    bool m_allowInvalidCertificates = false;
    bool m_debugLogEnabled = false;
    QString m_baseUrl;
    QStringList m_fileUrlList;
    std::optional<QVariantMap> m_urlArgumentsFilter;
    RVNetworkConfigDelegate* m_delegate = nullptr;
};
