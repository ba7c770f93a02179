/*
 * Holds the process-wide request settings behind one mutex. Getters return copies, so a caller
 * such as RVNetworkAgent can go on using a value while another thread replaces it. The two
 * delegate-backed methods fetch the pointer under the lock and call the delegate after releasing
 * it, which lets the delegate read or change these settings without deadlocking. Each call locks
 * separately, so two settings read in a row may come from different moments.
 */
#include "RVNetworkConfig.h"

#include "RVNetworkConfigDelegate.h"

RVNetworkConfig& RVNetworkConfig::sharedConfig() {
    static RVNetworkConfig config;
    return config;
}

bool RVNetworkConfig::isSignatureVerification() const {
    std::lock_guard lock(m_mutex);
    return m_isSignatureVerification;
}

void RVNetworkConfig::setIsSignatureVerification(bool on) {
    std::lock_guard lock(m_mutex);
    m_isSignatureVerification = on;
}

bool RVNetworkConfig::isUrlArgumentsFilterEnabel() const {
    std::lock_guard lock(m_mutex);
    return m_isUrlArgumentsFilterEnabel;
}

void RVNetworkConfig::setIsUrlArgumentsFilterEnabel(bool on) {
    std::lock_guard lock(m_mutex);
    m_isUrlArgumentsFilterEnabel = on;
}

bool RVNetworkConfig::allowInvalidCertificates() const {
    std::lock_guard lock(m_mutex);
    return m_allowInvalidCertificates;
}

void RVNetworkConfig::setAllowInvalidCertificates(bool allow) {
    std::lock_guard lock(m_mutex);
    m_allowInvalidCertificates = allow;
}

bool RVNetworkConfig::debugLogEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_debugLogEnabled;
}

void RVNetworkConfig::setDebugLogEnabled(bool on) {
    std::lock_guard lock(m_mutex);
    m_debugLogEnabled = on;
}

QString RVNetworkConfig::baseUrl() const {
    std::lock_guard lock(m_mutex);
    return m_baseUrl;
}

void RVNetworkConfig::setBaseUrl(const QString& url) {
    std::lock_guard lock(m_mutex);
    m_baseUrl = url;
}

QStringList RVNetworkConfig::fileUrlList() const {
    std::lock_guard lock(m_mutex);
    return m_fileUrlList;
}

void RVNetworkConfig::setFileUrlList(const QStringList& list) {
    std::lock_guard lock(m_mutex);
    m_fileUrlList = list;
}

// No value means no filter. An empty map is a filter that adds nothing, yet it still makes
// RVNetworkAgent give an argument-less request an empty map.
std::optional<QVariantMap> RVNetworkConfig::urlArgumentsFilter() const {
    std::lock_guard lock(m_mutex);
    return m_urlArgumentsFilter;
}

void RVNetworkConfig::setUrlArgumentsFilter(std::optional<QVariantMap> filter) {
    std::lock_guard lock(m_mutex);
    m_urlArgumentsFilter = std::move(filter);
}

RVNetworkConfigDelegate* RVNetworkConfig::delegate() const {
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void RVNetworkConfig::setDelegate(RVNetworkConfigDelegate* delegate) {
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

QVariantMap RVNetworkConfig::signatureVerificationWithOriginalArgument(const QVariantMap& argument) const {
    RVNetworkConfigDelegate* hook = delegate();
    if (!hook) {
        return argument;
    }
    // Only a missing answer falls back to the original; an empty map from the delegate is used as
    // it is. The signing switches are not consulted here, so the caller must do that first.
    return hook->signatureVerificationWithOriginalArgument(argument).value_or(argument);
}

QMap<QString, QString> RVNetworkConfig::requestHeaderFieldValueDictionary() const {
    RVNetworkConfigDelegate* hook = delegate();
    return hook ? hook->requestHeaderFieldValueDictionary() : QMap<QString, QString>{};
}

void RVNetworkConfig::reset() {
    // The fields are assigned directly because the setters would lock this non-recursive mutex
    // again. The values must match the initialisers in the class; the delegate is forgotten, not
    // deleted.
    std::lock_guard lock(m_mutex);
    m_isSignatureVerification = false;
    m_isUrlArgumentsFilterEnabel = false;
    m_allowInvalidCertificates = false;
    m_debugLogEnabled = false;
    m_baseUrl.clear();
    m_fileUrlList.clear();
    m_urlArgumentsFilter.reset();
    m_delegate = nullptr;
}
