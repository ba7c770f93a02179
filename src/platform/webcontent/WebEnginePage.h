#pragma once

#include "WebContentModule.h"

#include <QWebEnginePage>

// A page that asks its view's policy about every navigation (sub-frames included) and loads links
// that want a new window in itself, never in a new page.
class WebEnginePage : public QWebEnginePage {
public:
    WebEnginePage(QWebEngineProfile* profile, QObject* parent = nullptr);
    void setNavigationPolicy(WebContentView::NavigationPolicy policy) { m_policy = std::move(policy); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    WebContentView::NavigationPolicy m_policy;
};
