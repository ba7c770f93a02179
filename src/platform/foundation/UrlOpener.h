#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>

// Hands URLs to other apps (dialler, map apps, store, settings). With the real device sources
// the desktop's handlers take them (DesktopUrlOpener); with the stand-ins it records what it is
// asked to open and canOpenURL answers from the list of schemes said to be installed. What is
// opened is recorded either way.
class UrlOpener {
public:
    inline static const QString kSettingsURLString = QStringLiteral("app-settings:");

    static UrlOpener& shared();

    [[nodiscard]] bool canOpenURL(const QUrl& url) const;
    // Records the URL; the completion (on the main thread, later) says whether it opened.
    bool openURL(const QUrl& url, std::function<void(bool success)> completion = {});
    // This app's page of the system settings, where the user gives back a refused permission.
    bool openSettings() { return openURL(QUrl(kSettingsURLString)); }

    // Shows the user a short text when a URL could not be handed over as asked (a number copied
    // instead of dialled). Installed by the app; main thread.
    void setNoticePresenter(std::function<void(const QString& text)> presenter);

    void setInstalledSchemes(const QSet<QString>& schemes);
    [[nodiscard]] QList<QUrl> openedURLs() const;
    // Back to a fresh opener: nothing opened, the default schemes installed.
    void reset();

    // What a fresh opener can open: the system's own schemes and the map apps of the demo device.
    [[nodiscard]] static QSet<QString> defaultSchemes();
    // The dialler's address of a number ("tel" or "telprompt"), with the number kept as written.
    [[nodiscard]] static QUrl telephoneURL(const QString& scheme, const QString& number);

private:
    void tell(const QString& text) const;

    mutable std::mutex m_mutex; // guards the members below
    QSet<QString> m_schemes = defaultSchemes();
    QList<QUrl> m_opened;
    std::function<void(const QString& text)> m_noticePresenter;
};

// The system pasteboard.
class Clipboard {
public:
    [[nodiscard]] static QString string();
    static void setString(const QString& text);
};
