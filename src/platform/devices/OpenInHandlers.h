#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

// The apps installed on this device that take files through the "open in" menu, each with
// the extensions it accepts (none: every file), and the files handed to them so far.
class OpenInHandlers {
public:
    struct App {
        QString name;
        QStringList extensions; // lower case, without the dot
    };
    struct HandOff {
        QString app;
        QString path;
    };

    static OpenInHandlers& shared();

    void setApps(const QList<App>& apps);
    [[nodiscard]] QList<App> apps() const;
    // The apps that take a file of this name, in the order they were installed.
    [[nodiscard]] QList<App> appsForFile(const QString& path) const;
    void handOff(const QString& app, const QString& path);
    [[nodiscard]] QList<HandOff> handOffs() const;
    // The installed apps back to the defaults, nothing handed off.
    void reset();

private:
    OpenInHandlers();

    mutable std::mutex m_mutex; // guards both lists
    QList<App> m_apps;
    QList<HandOff> m_handOffs;
};
