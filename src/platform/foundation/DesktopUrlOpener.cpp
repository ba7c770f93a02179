#include "DesktopUrlOpener.h"

#include "DesktopHandlers.h"
#include "Log.h"
#include "UrlOpener.h"

#include <QStringList>

#include <optional>

namespace {

const QString kStoreWebHost = QStringLiteral("apps.apple.com");

bool launch(const QString& appId, const QList<QUrl>& urls) {
    QString error;
    if (DesktopHandlers::launch(appId, urls, &error)) {
        return true;
    }
    logWarning(QStringLiteral("desktop application %1 did not start: %2").arg(appId, error));
    return false;
}

// Addresses come from pages and the server: only the kinds the client opens go to the desktop,
// never file: or whatever else a handler might run.
bool isHandedOver(const QString& scheme) {
    static const QStringList kSchemes{QStringLiteral("http"),    QStringLiteral("https"),
                                      QStringLiteral("tel"),     QStringLiteral("mailto"),
                                      QStringLiteral("geo"),     QStringLiteral("baidumap"),
                                      QStringLiteral("iosamap"), QStringLiteral("qqmap")};
    return kSchemes.contains(scheme);
}

bool isSettings(const QUrl& url) {
    return url.toString() == UrlOpener::kSettingsURLString;
}

std::optional<DesktopApp> privacySettings() {
    for (const QString& id : DesktopUrlOpener::privacySettingsIds()) {
        if (auto app = DesktopHandlers::appWithId(id)) {
            return app;
        }
    }
    return std::nullopt;
}

QString noHandlerText(const QString& scheme) {
    if (scheme == QLatin1String("tel")) {
        return DesktopUrlOpener::kNoDialerText;
    }
    if (scheme == QLatin1String("mailto")) {
        return DesktopUrlOpener::kNoMailText;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return DesktopUrlOpener::kNoBrowserText;
    }
    return {};
}

} // namespace

QStringList DesktopUrlOpener::privacySettingsIds() {
    return {QStringLiteral("gnome-privacy-panel.desktop"), QStringLiteral("gnome-location-panel.desktop"),
            QStringLiteral("gnome-camera-panel.desktop"), QStringLiteral("gnome-microphone-panel.desktop"),
            QStringLiteral("kcm_app-permissions.desktop")};
}

QUrl DesktopUrlOpener::desktopForm(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("itms-apps") || scheme == QLatin1String("itms")) {
        QUrl page;
        page.setScheme(QStringLiteral("https"));
        page.setHost(kStoreWebHost);
        page.setPath(url.path());
        page.setQuery(url.query());
        return page;
    }
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("telprompt")) {
        return QUrl(QStringLiteral("tel:") + copyableText(url));
    }
    return url;
}

QString DesktopUrlOpener::copyableText(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("telprompt")) {
        // "tel://138..." carries the number as its host, "tel:138..." as its path.
        QString number = url.host() + url.path();
        number.remove(QLatin1Char('/'));
        return number;
    }
    if (scheme == QLatin1String("mailto")) {
        return url.path();
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return url.toString();
    }
    return {};
}

bool DesktopUrlOpener::canOpenURL(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    // Settings always answer: they open, or the user is told where the switch is.
    if (isSettings(url)) {
        return true;
    }
    const QString scheme = desktopForm(url).scheme().toLower();
    return isHandedOver(scheme) && DesktopHandlers::defaultForScheme(scheme).has_value();
}

bool DesktopUrlOpener::openURL(const QUrl& url, const Notice& notice) {
    const auto tell = [&notice](const QString& text) {
        if (notice && !text.isEmpty()) {
            notice(text);
        }
    };
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    if (isSettings(url)) {
        if (const auto panel = privacySettings(); panel && launch(panel->id, {})) {
            return true;
        }
        tell(kNoPrivacySettingsText);
        return false;
    }
    const QUrl target = desktopForm(url);
    const QString scheme = target.scheme().toLower();
    if (!isHandedOver(scheme)) {
        return false;
    }
    if (const auto app = DesktopHandlers::defaultForScheme(scheme); app && launch(app->id, {target})) {
        return true;
    }
    const QString copyable = copyableText(target);
    if (!copyable.isEmpty()) {
        Clipboard::setString(copyable);
        tell(noHandlerText(scheme));
    }
    return false;
}
