#include "DesktopHandlers.h"

#include "DesktopAppCatalog.h"
#include "ProgramModule.h"

namespace {

const QString kModuleName = QStringLiteral("lanxu_gio");

// Without the module the desktop has no applications to offer (the loader logs why, once).
DesktopAppCatalog* catalog() {
    return program_module::open<DesktopAppCatalog>(kModuleName);
}

} // namespace

std::optional<DesktopApp> DesktopHandlers::defaultForScheme(const QString& scheme) {
    DesktopAppCatalog* apps = scheme.isEmpty() ? nullptr : catalog();
    return apps ? apps->defaultForScheme(scheme.toLower()) : std::nullopt;
}

QList<DesktopApp> DesktopHandlers::appsForMimeType(const QString& mimeType) {
    DesktopAppCatalog* apps = mimeType.isEmpty() ? nullptr : catalog();
    return apps ? apps->appsForMimeType(mimeType) : QList<DesktopApp>();
}

std::optional<DesktopApp> DesktopHandlers::appWithId(const QString& id) {
    DesktopAppCatalog* apps = id.isEmpty() ? nullptr : catalog();
    return apps ? apps->appWithId(id) : std::nullopt;
}

bool DesktopHandlers::launch(const QString& appId, const QList<QUrl>& urls, QString* error) {
    QString failure;
    bool started = false;
    if (DesktopAppCatalog* apps = program_module::open<DesktopAppCatalog>(kModuleName, &failure)) {
        started = apps->launch(appId, urls, failure);
    } else {
        failure = QStringLiteral("the desktop module is missing: ") + failure;
    }
    if (!started && error) {
        *error = failure;
    }
    return started;
}
