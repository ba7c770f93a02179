#include "OpenInHandlers.h"

#include <QFileInfo>

namespace {

QList<OpenInHandlers::App> defaultApps() {
    return {
        {QStringLiteral("WPS Office"),
         {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
          QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("pdf"), QStringLiteral("txt"),
          QStringLiteral("csv")}},
        {QStringLiteral("文件全能王"), {}},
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

void OpenInHandlers::handOff(const QString& app, const QString& path) {
    std::lock_guard lock(m_mutex);
    m_handOffs.append({app, path});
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
