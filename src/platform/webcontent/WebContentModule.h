#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;
class QWidget;

// What the program and the web engine's module (lanxu_webengine) share. The module links nothing
// of ours, so everything here is abstract or inline. Main thread.

// What a web page may show: http(s) pages only, so a link from outside never runs a script
// address or shows a local file. A sub-frame may also be an empty document.
[[nodiscard]] inline bool isWebAddress(const QUrl& url, bool isMainFrame = true) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return url.isValid() && !url.host().isEmpty();
    }
    return !isMainFrame && scheme == QLatin1String("about");
}

// Whether two addresses are of one web origin: scheme, host and port (a scheme's own port
// counting as written).
[[nodiscard]] inline bool isSameWebOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return !a.host().isEmpty() && scheme == b.scheme().toLower() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
}

// Whether a request for `address`, made by a page at `firstParty` (empty when not known), may
// carry or set cookies in a view that holds the session of `sessionOrigin`. Cookies tell hosts
// apart but not schemes or ports: on the session's host only the session's own origin, asked by
// its own pages, uses them; other hosts keep their own.
[[nodiscard]] inline bool mayUseCookiesBeside(const QUrl& sessionOrigin, const QUrl& address,
                                              const QUrl& firstParty) {
    if (address.host().compare(sessionOrigin.host(), Qt::CaseInsensitive) != 0) {
        return true;
    }
    return isSameWebOrigin(address, sessionOrigin) &&
           (firstParty.isEmpty() || isSameWebOrigin(firstParty, sessionOrigin));
}

// What a page reports as it loads.
class WebContentEvents {
public:
    virtual void webContentLoadProgress(int percent) = 0;
    virtual void webContentTitleChanged(const QString& title) = 0;
    virtual void webContentLoadStarted() = 0;
    virtual void webContentLoadSucceeded() = 0;
    // `errorCode` is the engine's own (a cancelled load is -3).
    virtual void webContentLoadFailed(int errorCode) = 0;
    virtual void webContentLoadStopped() = 0;

protected:
    ~WebContentEvents() = default;
};

// Which user agent each request carries: the signed-in one for the platform's own pages once there
// is one, the plain one for every other request.
struct WebContentUserAgents {
    std::function<bool(const QUrl& url)> isPlatformPage;
    QString plain;
    QString signedIn;
};

// One web view with its page, made by the module with a profile of its own (cookies, user agent,
// request rule), so the session cookie stays out of every other page of the process. The view is
// a child of the widget it was made for; the page and the profile go with this object.
class WebContentView {
public:
    // Asked about every navigation, sub-frames included; false refuses it.
    using NavigationPolicy = std::function<bool(const QUrl& url, bool isMainFrame)>;

    virtual ~WebContentView() = default;

    // Null once its parent has deleted it.
    [[nodiscard]] virtual QWidget* widget() const = 0;
    virtual void load(const QUrl& url) = 0;
    [[nodiscard]] virtual QUrl url() const = 0;
    [[nodiscard]] virtual QString title() const = 0;
    // `answer` gets the script's result on a later turn of the main loop.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> answer) = 0;

    // The profile's user agent as the engine made it.
    [[nodiscard]] virtual QString plainUserAgent() const = 0;
    // What the page's scripts see as the user agent (empty: the engine's own).
    virtual void setHttpUserAgent(const QString& userAgent) = 0;
    virtual void setRequestUserAgents(const WebContentUserAgents& userAgents) = 0;
    // The session's cookie for `origin` only: no other host, port or scheme is sent it (see
    // mayUseCookiesBeside), and no page's script can read it.
    virtual void setSessionCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin) = 0;
    // Links that ask for a new window load in this page instead, through the same policy.
    virtual void setNavigationPolicy(NavigationPolicy policy) = 0;
    // Runs in the main frame's own world as each document is created.
    virtual void addDocumentCreationScript(const QString& name, const QString& source) = 0;

    // `object` (kept by its owner, which outlives the page) is published under `name` on the
    // page's web channel; the channel is off until switched on, for the page loaded next.
    virtual void publishObject(const QString& name, QObject* object) = 0;
    virtual void setChannelEnabled(bool enabled) = 0;

    // Where the focus goes when the page hands it on: Tab past its last link or field (forward),
    // Shift+Tab before its first. Unset, Qt's focus chain takes it.
    virtual void setFocusPassedOn(std::function<void(bool forward)> passOn) = 0;
};

// The module's entry object.
class WebContentModule {
public:
    [[nodiscard]] virtual std::unique_ptr<WebContentView> createView(QWidget* parent,
                                                                     WebContentEvents* events) = 0;
    // The user agent of the engine's default profile.
    [[nodiscard]] virtual QString defaultUserAgent() = 0;
    // The web channel's own script (qwebchannel.js), which a page needs to reach published objects.
    [[nodiscard]] virtual QString channelScript() = 0;
    // Before the first view, where no OpenGL context can be made: pages are drawn by Qt Quick's
    // software renderer, so a window flushed as raster can hold them.
    virtual void drawPagesInSoftware() = 0;

protected:
    ~WebContentModule() = default;
};
