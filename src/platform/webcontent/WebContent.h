#pragma once

#include "WebContentModule.h"

#include <QAccessible>
#include <QObject>
#include <QUrl>

// A web view and its page, from the web engine's module, which is opened on the first page of the
// process: the engine's libraries are not loaded before. Its calls are those of WebContentView;
// what the page reports comes as signals. Main thread.
class WebContent : public QObject, private WebContentEvents {
    Q_OBJECT
public:
    // A view made as a child of `parent`; nullptr, with the reason in `error`, when the module
    // cannot be opened (missing or broken), which stays so for the rest of the process.
    [[nodiscard]] static std::unique_ptr<WebContent> create(QWidget* parent, QString* error = nullptr);
    // The user agent of the engine's default profile; empty without the module.
    [[nodiscard]] static QString engineUserAgent();
    // Called before the application object exists. The engine, opened later, draws its pages
    // through an OpenGL context shared with the program's own, which Qt makes with the
    // application only when asked first; without it the first page would end the process.
    static void prepareApplication();
    // Called before `window` is first shown, so that its first page leaves it where it is.
    static void prepareWindow(QWidget* window);
    // The module's name; its file is lib<name>.so.
    inline static const QString kModuleName = QStringLiteral("lanxu_webengine");

    // The view and the page go before the profile they were made with; nothing is reported while
    // they go.
    ~WebContent() override;

    [[nodiscard]] QWidget* widget() const { return m_view->widget(); }
    void load(const QUrl& url) { m_view->load(url); }
    [[nodiscard]] QUrl url() const { return m_view->url(); }
    [[nodiscard]] QString title() const { return m_view->title(); }
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> answer = {}) {
        m_view->runJavaScript(script, std::move(answer));
    }
    [[nodiscard]] QString plainUserAgent() const { return m_view->plainUserAgent(); }
    void setHttpUserAgent(const QString& userAgent) { m_view->setHttpUserAgent(userAgent); }
    void setRequestUserAgents(const WebContentUserAgents& userAgents) {
        m_view->setRequestUserAgents(userAgents);
    }
    void setSessionCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin) {
        m_view->setSessionCookie(name, value, origin);
    }
    void setNavigationPolicy(WebContentView::NavigationPolicy policy) {
        m_view->setNavigationPolicy(std::move(policy));
    }
    void addDocumentCreationScript(const QString& name, const QString& source) {
        m_view->addDocumentCreationScript(name, source);
    }
    void publishObject(const QString& name, QObject* object) { m_view->publishObject(name, object); }
    void setChannelEnabled(bool enabled) { m_view->setChannelEnabled(enabled); }
    void setFocusPassedOn(std::function<void(bool forward)> passOn) {
        m_view->setFocusPassedOn(std::move(passOn));
    }
    [[nodiscard]] QString channelScript() const { return m_module.channelScript(); }

signals:
    void loadProgress(int percent);
    void titleChanged(const QString& title);
    void loadStarted();
    void loadSucceeded();
    void loadFailed(int errorCode);
    void loadStopped();

private:
    WebContent(WebContentModule& module, QWidget* parent);

    void webContentLoadProgress(int percent) override { emit loadProgress(percent); }
    void webContentTitleChanged(const QString& title) override;
    void webContentLoadStarted() override;
    void webContentLoadSucceeded() override;
    void webContentLoadFailed(int errorCode) override;
    void webContentLoadStopped() override;

    // Once a link has taken the page that has the focus to another address, a screen reader is
    // told what has the focus there (the page itself, named by its title, when nothing in it
    // has): the page does not tell it.
    void tellFocusAfterNavigation();
    [[nodiscard]] bool stillInTheDocumentBefore(QAccessibleInterface* element, const QUrl& now) const;
    [[nodiscard]] bool documentNameToCome(QAccessibleInterface* element) const;

    WebContentModule& m_module;
    std::unique_ptr<WebContentView> m_view;
    // The address a screen reader last knew the page at.
    QUrl m_toldUrl;
    // Looks for the focus in the document now shown; after the last it is told as it is.
    static constexpr int kFocusTries = 40;
    static constexpr int kFocusRetryMs = 50;
    int m_focusTries = 0;
    bool m_focusRetryDue = false;
    // What had the focus in the page as a load started (0 for nothing).
    QAccessible::Id m_focusBeforeLoad = 0;
    bool m_loading = false;
};
