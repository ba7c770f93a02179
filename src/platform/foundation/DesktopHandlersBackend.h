#pragma once

#include "DesktopHandlers.h"

// The interface of the desktop module (liblanxu_desktop.so: GIO), which DesktopHandlers opens on
// its first call, so GIO and the libraries it pulls in are not loaded at start. Both sides are
// built from this header; the calls are DesktopHandlers' own.
class DesktopHandlersBackend {
public:
    [[nodiscard]] virtual std::optional<DesktopApp> defaultForScheme(const QString& scheme) = 0;
    [[nodiscard]] virtual QList<DesktopApp> appsForMimeType(const QString& mimeType) = 0;
    [[nodiscard]] virtual std::optional<DesktopApp> appWithId(const QString& id) = 0;
    virtual bool launch(const QString& appId, const QList<QUrl>& urls, QString* error) = 0;

protected:
    ~DesktopHandlersBackend() = default; // the module's one object lives as long as the process
};
