/*
 * Decides whether a URL can be handed over, either through the desktop or from a set of schemes,
 * and keeps a list of those that were. Completions and notices are posted to the main queue rather
 * than called directly. The mutex is not recursive, so methods that call one another do so without
 * holding it. The clipboard functions at the end share none of this state.
 */
#include "UrlOpener.h"

#include "DesktopUrlOpener.h"
#include "DeviceSources.h"
#include "Dispatch.h"

#include <QClipboard>
#include <QGuiApplication>

UrlOpener& UrlOpener::shared() {
    static UrlOpener instance;
    return instance;
}

bool UrlOpener::canOpenURL(const QUrl& url) const {
    if (DeviceSources::useReal()) {
        return DesktopUrlOpener::canOpenURL(url);
    }
    std::lock_guard lock(m_mutex);
    return url.isValid() && m_schemes.contains(url.scheme().toLower());
}

bool UrlOpener::openURL(const QUrl& url, std::function<void(bool)> completion) {
    // Worked out before the lock below is taken, because canOpenURL() and tell() each lock m_mutex
    // themselves.
    const bool ok = DeviceSources::useReal()
                        ? DesktopUrlOpener::openURL(url, [this](const QString& text) { tell(text); })
                        : canOpenURL(url);
    {
        std::lock_guard lock(m_mutex);
        // A refused URL leaves no entry in openedURLs().
        if (ok) {
            m_opened.append(url);
        }
    }
    if (completion) {
        dispatch::mainAsync([completion, ok] { completion(ok); });
    }
    return ok;
}

void UrlOpener::setNoticePresenter(std::function<void(const QString&)> presenter) {
    std::lock_guard lock(m_mutex);
    m_noticePresenter = std::move(presenter);
}

void UrlOpener::tell(const QString& text) const {
    std::function<void(const QString&)> presenter;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the posted call uses its own presenter, even if another is installed
        // meanwhile.
        presenter = m_noticePresenter;
    }
    if (presenter) {
        dispatch::mainAsync([presenter, text] { presenter(text); });
    }
}

void UrlOpener::setInstalledSchemes(const QSet<QString>& schemes) {
    std::lock_guard lock(m_mutex);
    m_schemes.clear();
    for (const auto& s : schemes) {
        // Lower case to match the lookup in canOpenURL(): "BaiduMap" given here is found for
        // baidumap: URLs.
        m_schemes.insert(s.toLower());
    }
}

QList<QUrl> UrlOpener::openedURLs() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

// The notice presenter stays installed.
void UrlOpener::reset() {
    std::lock_guard lock(m_mutex);
    m_opened.clear();
    m_schemes = defaultSchemes();
}

QSet<QString> UrlOpener::defaultSchemes() {
    return {QStringLiteral("http"),      QStringLiteral("https"),        QStringLiteral("tel"),
            QStringLiteral("telprompt"), QStringLiteral("app-settings"), QStringLiteral("itms-apps"),
            QStringLiteral("maps"),      QStringLiteral("baidumap"),     QStringLiteral("iosamap"),
            QStringLiteral("qqmap")};
}

namespace {
QString g_fallbackClipboard; // used without a GUI application (command-line tools, core tests)
}

QString Clipboard::string() {
    // The cast gives null both without an application and with a core-only one, and
    // QGuiApplication's clipboard needs a GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QGuiApplication::clipboard()->text();
    }
    return g_fallbackClipboard;
}

void Clipboard::setString(const QString& text) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::clipboard()->setText(text);
        return;
    }
    g_fallbackClipboard = text;
}

// Builds the address from its parts instead of parsing a string: "tel" with "//10086" loses both
// slashes and becomes tel:10086.
QUrl UrlOpener::telephoneURL(const QString& scheme, const QString& number) {
    // The number is the address's path. After "//" it would be its host, which an address reader
    // takes for an IPv4 address when it can: 10086 became 0.0.39.102.
    QString path = number;
    while (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1); // "tel://NUMBER" read without its host has the slashes left
    }
    QUrl url;
    url.setScheme(scheme);
    url.setPath(path);
    return url;
}
