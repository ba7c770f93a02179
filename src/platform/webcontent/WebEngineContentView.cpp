/*
 * Turns the calls of one web view into calls on the Qt WebEngine objects behind it: loading,
 * scripts and navigation go to the page, cookies and the general user agent to the profile, the
 * user agents chosen per request to the interceptor, focus to the widget. Reports run the other
 * way, from the page's signals through a receiver object to the events object given at
 * construction. The page depends on the profile, so the profile is made before it and deleted
 * after it.
 */
#include "WebEngineContentView.h"

#include "WebEnginePage.h"
#include "WebEngineRequestInterceptor.h"
#include "WebEngineView.h"

#include <QNetworkCookie>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// A profile made without a storage name is off the record: its cookies and cache stay in memory
// and go with this view. The plain user agent is read here, before setHttpUserAgent can replace
// it, so plainUserAgent() keeps giving the engine's own.
WebEngineContentView::WebEngineContentView(QWidget* parent, WebContentEvents* events)
    : m_receiver(std::make_unique<QObject>()), m_profile(new QWebEngineProfile()),
      m_plainUserAgent(m_profile->httpUserAgent()), m_interceptor(new WebEngineRequestInterceptor(m_profile)),
      m_page(new WebEnginePage(m_profile)), m_channel(new QWebChannel(m_page)),
      m_view(new WebEngineView(parent)) {
    m_profile->setUrlRequestInterceptor(m_interceptor);
    m_view->setPage(m_page);
    reportTo(events);
}

// The receiver goes first, which cuts its connections. The view may already have gone with its
// parent widget; the QPointer is then null and the delete does nothing. The page has to go before
// the profile it was made with.
WebEngineContentView::~WebEngineContentView() {
    m_receiver.reset();
    delete m_view.data();
    delete m_page;
    delete m_profile;
}

// The lambdas hold `events` as a bare pointer, so it must outlive the receiver, whose end is what
// disconnects them.
void WebEngineContentView::reportTo(WebContentEvents* events) {
    QObject* receiver = m_receiver.get();
    QObject::connect(m_page, &QWebEnginePage::loadProgress, receiver,
                     [events](int percent) { events->webContentLoadProgress(percent); });
    QObject::connect(m_page, &QWebEnginePage::titleChanged, receiver,
                     [events](const QString& title) { events->webContentTitleChanged(title); });
    QObject::connect(m_page, &QWebEnginePage::loadingChanged, receiver,
                     [events](const QWebEngineLoadingInfo& info) {
                         switch (info.status()) {
                         case QWebEngineLoadingInfo::LoadStartedStatus:
                             events->webContentLoadStarted();
                             return;
                         case QWebEngineLoadingInfo::LoadSucceededStatus:
                             events->webContentLoadSucceeded();
                             return;
                         case QWebEngineLoadingInfo::LoadFailedStatus:
                             events->webContentLoadFailed(info.errorCode());
                             return;
                         case QWebEngineLoadingInfo::LoadStoppedStatus:
                             events->webContentLoadStopped();
                             return;
                         }
                     });
}

// Null once the parent widget has deleted the view.
QWidget* WebEngineContentView::widget() const {
    return m_view.data();
}

void WebEngineContentView::load(const QUrl& url) {
    m_page->load(url);
}

QUrl WebEngineContentView::url() const {
    return m_page->url();
}

QString WebEngineContentView::title() const {
    return m_page->title();
}

// An empty `answer` is allowed: the script then runs and its result is dropped.
void WebEngineContentView::runJavaScript(const QString& script, std::function<void(const QVariant&)> answer) {
    if (answer) {
        m_page->runJavaScript(script, std::move(answer));
    } else {
        m_page->runJavaScript(script);
    }
}

// Sets the profile's general user agent. The header of a single request can still be replaced by
// the interceptor, which is set through setRequestUserAgents.
void WebEngineContentView::setHttpUserAgent(const QString& userAgent) {
    m_profile->setHttpUserAgent(userAgent);
}

void WebEngineContentView::setRequestUserAgents(const WebContentUserAgents& userAgents) {
    m_interceptor->setUserAgents(userAgents);
}

void WebEngineContentView::setSessionCookie(const QByteArray& name, const QByteArray& value,
                                            const QUrl& origin) {
    // The engine may ask from a thread of its own: the filter holds only its own copy.
    const QUrl sessionOrigin =
        origin.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // The filter is set before the cookie is stored, so the rule already holds when the cookie
    // arrives. A later call replaces the filter, and with it the origin that cookies are judged
    // by.
    QWebEngineCookieStore* store = m_profile->cookieStore();
    store->setCookieFilter([sessionOrigin](const QWebEngineCookieStore::FilterRequest& request) {
        return mayUseCookiesBeside(sessionOrigin, request.origin, request.firstPartyUrl);
    });
    // No domain attribute: the store keeps it for the origin's host alone.
    QNetworkCookie cookie(name, value);
    // The root path sends the cookie with requests for any path of the host. HttpOnly keeps it
    // from the page's own scripts.
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    store->setCookie(cookie, sessionOrigin);
}

// Replaces the policy set before; an empty one lets every navigation through.
void WebEngineContentView::setNavigationPolicy(NavigationPolicy policy) {
    m_page->setNavigationPolicy(std::move(policy));
}

// Runs in the main frame before the page's own scripts, and in their world, so they see what it
// defines. A document that already exists is not touched; the script takes effect from the next
// one.
void WebEngineContentView::addDocumentCreationScript(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);
}

// Registering does not hand over ownership of the object. Pages reach it only while the channel is
// enabled.
void WebEngineContentView::publishObject(const QString& name, QObject* object) {
    m_channel->registerObject(name, object);
}

// Disabling only takes the channel off the page. The objects stay registered with it and are there
// again when it is enabled.
void WebEngineContentView::setChannelEnabled(bool enabled) {
    m_page->setWebChannel(enabled ? m_channel : nullptr);
}

// An empty function gives Tab back to Qt's own focus chain.
void WebEngineContentView::setFocusPassedOn(std::function<void(bool forward)> passOn) {
    m_view->setFocusPassedOn(std::move(passOn));
}
