#pragma once

#include "WebContentModule.h"

#include <QPointer>

class QWebChannel;
class QWebEngineProfile;
class WebEnginePage;
class WebEngineView;
class WebEngineRequestInterceptor;

// A web view on Qt WebEngine, with its page, its web channel and a profile of its own.
class WebEngineContentView : public WebContentView {
public:
    WebEngineContentView(QWidget* parent, WebContentEvents* events);
    ~WebEngineContentView() override;

    [[nodiscard]] QWidget* widget() const override;
    void load(const QUrl& url) override;
    [[nodiscard]] QUrl url() const override;
    [[nodiscard]] QString title() const override;
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> answer) override;
    [[nodiscard]] QString plainUserAgent() const override { return m_plainUserAgent; }
    void setHttpUserAgent(const QString& userAgent) override;
    void setRequestUserAgents(const WebContentUserAgents& userAgents) override;
    void setSessionCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin) override;
    void setNavigationPolicy(NavigationPolicy policy) override;
    void addDocumentCreationScript(const QString& name, const QString& source) override;
    void publishObject(const QString& name, QObject* object) override;
    void setChannelEnabled(bool enabled) override;
    void setFocusPassedOn(std::function<void(bool forward)> passOn) override;

private:
    // Passes what the page reports on to `events`.
    void reportTo(WebContentEvents* events);

    // Receives the page's signals; goes first, so nothing is reported while the page goes.
    std::unique_ptr<QObject> m_receiver;
    QWebEngineProfile* m_profile = nullptr;
    QString m_plainUserAgent;
    WebEngineRequestInterceptor* m_interceptor = nullptr; // the profile's child
    WebEnginePage* m_page = nullptr;
    QWebChannel* m_channel = nullptr; // the page's child
    QPointer<WebEngineView> m_view;   // the parent's child
};
