/*
 * Chooses between two user agents for each request; if the chosen one is empty, the request keeps
 * the header the engine gave it.
 */
#include "WebEngineRequestInterceptor.h"

void WebEngineRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // The predicate is checked before it is called, as an empty std::function would throw.
    const bool platform = m_userAgents.isPlatformPage && !m_userAgents.signedIn.isEmpty() &&
                          m_userAgents.isPlatformPage(info.requestUrl());
    const QString& userAgent = platform ? m_userAgents.signedIn : m_userAgents.plain;
    if (!userAgent.isEmpty()) {
        info.setHttpHeader("User-Agent", userAgent.toUtf8());
    }
}
