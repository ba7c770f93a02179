#include "OpenInHandlers.h"

#include "DesktopHandlers.h"
#include "DeviceSources.h"
#include "Log.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace {

QList<OpenInHandlers::App> defaultApps() {
    return {
        {QStringLiteral("WPS Office"),
         {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
          QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("pdf"), QStringLiteral("txt"),
          QStringLiteral("csv")},
         {}},
        {QStringLiteral("文件全能王"), {}, {}},
    };
}

} // namespace

OpenInHandlers& OpenInHandlers::shared() {
    static OpenInHandlers handlers;
    return handlers;
}

OpenInHandlers::OpenInHandlers() : m_apps(defaultApps()) {}

void OpenInHandlers::setApps(const QList<App>& apps) {
    std::lock_guard lock(m_mutex);
    m_apps = apps;
}

QList<OpenInHandlers::App> OpenInHandlers::apps() const {
    std::lock_guard lock(m_mutex);
    return m_apps;
}

QList<OpenInHandlers::App> OpenInHandlers::appsForFile(const QString& path) const {
    if (DeviceSources::useReal()) {
        QList<App> takers;
        const QString type = QMimeDatabase().mimeTypeForFile(path).name();
        for (const DesktopApp& app : DesktopHandlers::appsForMimeType(type)) {
            takers.append(App{app.name, {}, app.id});
        }
        return takers;
    }
    const QString extension = QFileInfo(path).suffix().toLower();
    QList<App> takers;
    std::lock_guard lock(m_mutex);
    for (const App& app : m_apps) {
        if (app.extensions.isEmpty() || app.extensions.contains(extension)) {
            takers.append(app);
        }
    }
    return takers;
}

bool OpenInHandlers::handOff(const App& app, const QString& path) {
    {
        std::lock_guard lock(m_mutex);
        m_handOffs.append({app.name, path});
    }
    if (app.desktopId.isEmpty()) {
        return true;
    }
    QString error;
    if (DesktopHandlers::launch(app.desktopId, {QUrl::fromLocalFile(path)}, &error)) {
        return true;
    }
    logWarning(QStringLiteral("%1 did not start: %2").arg(app.desktopId, error));
    return false;
}

QList<OpenInHandlers::HandOff> OpenInHandlers::handOffs() const {
    std::lock_guard lock(m_mutex);
    return m_handOffs;
}

void OpenInHandlers::reset() {
    std::lock_guard lock(m_mutex);
    m_apps = defaultApps();
    m_handOffs.clear();
}
