/*
 * Makes a temporary home the user's home while one object lives. The constructor saves HOME and
 * XDG_CONFIG_HOME, points both into the given folder, and only then turns the device sources real
 * and resets the library root. The destructor turns the sources synthetic, restores both variables
 * and resets the root again.
 */
#pragma once

#include "DeviceSources.h"
#include "PhotoLibrary.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The user's own Pictures folder, named by the temporary home's user-dirs.dirs, read as the
// photo library.
class DesktopPictures {
public:
    explicit DesktopPictures(const QString& home)
        : m_savedHome(qgetenv("HOME")), m_savedConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
        testing_support::writeFile(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
        path = home + "/Pictures";
        QDir().mkpath(path);
        DeviceSources::setKind(DeviceSourceKind::Real);
        PhotoLibrary::shared().setRoot({});
    }
    ~DesktopPictures() {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        qputenv("HOME", m_savedHome);
        // A variable that was not set reads as a null array, so it is unset again, not left
        // defined as empty.
        m_savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", m_savedConfig);
        PhotoLibrary::shared().setRoot({});
    }
    DesktopPictures(const DesktopPictures&) = delete;
    DesktopPictures& operator=(const DesktopPictures&) = delete;

    QString path;

private:
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};
