#pragma once

#include "DesktopHandlers.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The interface of the desktop module (liblanxu_gio.so: GIO), which the program opens on the
// first question about the desktop's applications (DesktopHandlers). Both sides are built from
// this header; the module uses DesktopApp only, never DesktopHandlers' functions. Nothing is
// looked up for an empty scheme, type or id: those are answered before.
class DesktopAppCatalog {
public:
    virtual std::optional<DesktopApp> defaultForScheme(const QString& lowerCaseScheme) = 0;
    virtual QList<DesktopApp> appsForMimeType(const QString& mimeType) = 0;
    virtual std::optional<DesktopApp> appWithId(const QString& id) = 0;
    // False when the application could not be started, with the reason in error.
    virtual bool launch(const QString& appId, const QList<QUrl>& urls, QString& error) = 0;

protected:
    ~DesktopAppCatalog() = default; // the module's one object lives as long as the process
};
