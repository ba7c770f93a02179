#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

// The apps that take files through the "open in" menu, and the files handed to them so far.
// With the real device sources they are the desktop's applications for the file's MIME type,
// started through GIO; with the stand-ins, a list of apps each with the extensions it accepts
// (none: every file), to which a hand-off is only recorded.
class OpenInHandlers {
public:
    struct App {
        QString name;
        QStringList extensions; // lower case, without the dot
        QString desktopId;      // the desktop application's id; empty for a stand-in
    };
    struct HandOff {
        QString app;
        QString path;
    };

    static OpenInHandlers& shared();

    void setApps(const QList<App>& apps);
    [[nodiscard]] QList<App> apps() const;
    // The apps that take the file: the desktop's default first, or the stand-ins in the order
    // they were installed.
    [[nodiscard]] QList<App> appsForFile(const QString& path) const;
    // Records the hand-off and starts a desktop application with the file; false when it did
    // not start.
    bool handOff(const App& app, const QString& path);
    [[nodiscard]] QList<HandOff> handOffs() const;
    // The installed apps back to the defaults, nothing handed off.
    void reset();

private:
    OpenInHandlers();

    mutable std::mutex m_mutex; // guards both lists
    QList<App> m_apps;
    QList<HandOff> m_handOffs;
};
