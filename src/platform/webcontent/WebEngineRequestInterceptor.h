#pragma once

#include "WebContentModule.h"

#include <QWebEngineUrlRequestInterceptor>

// Gives requests to the platform's own pages the signed-in user agent and every other request
// the plain one, so no other site learns the session the user agent carries.
class WebEngineRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit WebEngineRequestInterceptor(QObject* parent = nullptr)
        : QWebEngineUrlRequestInterceptor(parent) {}
    void setUserAgents(const WebContentUserAgents& userAgents) { m_userAgents = userAgents; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    WebContentUserAgents m_userAgents;
};
