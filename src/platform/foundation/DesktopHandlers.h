#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The desktop's registered applications (freedesktop .desktop files, through GIO): who handles a
// URL scheme, who opens a MIME type, and starting one of them with files or addresses.
struct DesktopApp {
    QString id;   // the desktop file id, "org.example.Viewer.desktop"
    QString name; // as the desktop shows it
};

class DesktopHandlers {
public:
    // The default handler of "tel", "mailto", "https", "geo", ...; nullopt when none.
    [[nodiscard]] static std::optional<DesktopApp> defaultForScheme(const QString& scheme);
    // Every application that opens the type, the desktop's default first.
    [[nodiscard]] static QList<DesktopApp> appsForMimeType(const QString& mimeType);
    // The application installed under this desktop file id.
    [[nodiscard]] static std::optional<DesktopApp> appWithId(const QString& id);
    // Starts the application with the URLs (local files as file URLs). False when it could not
    // be started, with the reason in error when given.
    static bool launch(const QString& appId, const QList<QUrl>& urls, QString* error = nullptr);
};
