#include "DesktopHandlers.h"

#include "DesktopHandlersBackend.h"
#include "ProgramModule.h"

namespace {

// Without the module no application is known, so nothing handles anything.
DesktopHandlersBackend* backend(QString* error = nullptr) {
    return program_module::open<DesktopHandlersBackend>(QStringLiteral("lanxu_desktop"), error);
}

} // namespace

std::optional<DesktopApp> DesktopHandlers::defaultForScheme(const QString& scheme) {
    if (scheme.isEmpty()) {
        return std::nullopt;
    }
    auto* handlers = backend();
    return handlers ? handlers->defaultForScheme(scheme) : std::nullopt;
}

QList<DesktopApp> DesktopHandlers::appsForMimeType(const QString& mimeType) {
    if (mimeType.isEmpty()) {
        return {};
    }
    auto* handlers = backend();
    return handlers ? handlers->appsForMimeType(mimeType) : QList<DesktopApp>();
}

std::optional<DesktopApp> DesktopHandlers::appWithId(const QString& id) {
    if (id.isEmpty()) {
        return std::nullopt;
    }
    auto* handlers = backend();
    return handlers ? handlers->appWithId(id) : std::nullopt;
}

bool DesktopHandlers::launch(const QString& appId, const QList<QUrl>& urls, QString* error) {
    QString missing;
    auto* handlers = backend(&missing);
    if (!handlers) {
        if (error) {
            *error = QStringLiteral("the desktop module is missing: %1").arg(missing);
        }
        return false;
    }
    return handlers->launch(appId, urls, error);
}
