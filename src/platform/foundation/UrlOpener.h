#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>

// Hands URLs to other apps (dialler, map apps, store, settings). Here it records what it is
// asked to open; canOpenURL answers from the list of schemes said to be installed.
class UrlOpener {
public:
    inline static const QString kSettingsURLString = QStringLiteral("app-settings:");

    static UrlOpener& shared();

    [[nodiscard]] bool canOpenURL(const QUrl& url) const;
    // Records the URL; the completion (on the main thread, later) says whether it opened.
    bool openURL(const QUrl& url, std::function<void(bool success)> completion = {});
    // This app's page of the system settings, where the user gives back a refused permission.
    bool openSettings() { return openURL(QUrl(kSettingsURLString)); }

    void setInstalledSchemes(const QSet<QString>& schemes);
    [[nodiscard]] QList<QUrl> openedURLs() const;
    // Back to a fresh opener: nothing opened, the default schemes installed.
    void reset();

    // What a fresh opener can open: the system's own schemes and the map apps of the demo device.
    [[nodiscard]] static QSet<QString> defaultSchemes();

private:
    mutable std::mutex m_mutex; // guards both members
    QSet<QString> m_schemes = defaultSchemes();
    QList<QUrl> m_opened;
};

// The system pasteboard.
class Clipboard {
public:
    [[nodiscard]] static QString string();
    static void setString(const QString& text);
};
