/*
 * Chooses the User-Agent header of each request by the address requested.
 */
#include "RVWebRequestInterceptor.h"

RVWebRequestInterceptor::RVWebRequestInterceptor(std::function<bool(const QUrl&)> isPlatformPage,
                                                 QString plainUserAgent, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_isPlatformPage(std::move(isPlatformPage)),
      m_plainUserAgent(std::move(plainUserAgent)) {}

void RVWebRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // While the signed-in user agent is empty, as it is at first, platform pages get the plain one
    // too.
    const bool platform = m_isPlatformPage(info.requestUrl()) && !m_signedInUserAgent.isEmpty();
    info.setHttpHeader("User-Agent", (platform ? m_signedInUserAgent : m_plainUserAgent).toUtf8());
}
