/*
 * Points the desktop's XDG folders at a temporary root, installs shell scripts there as
 * applications and reads back the arguments they record. The base name of an application's id
 * links its script to its record, both under launched/. OpenInMenu shows the "Open in" sheet over
 * a window's screen and is the interaction's own delegate, which is how it learns the chosen
 * application.
 */
#include "PrivateDesktopFolders.h"

#include "TestSupport.h"
#include "UIAlertController.h"
#include "UIViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace testing_support;

PrivateDesktopFolders& PrivateDesktopFolders::shared() {
    static PrivateDesktopFolders instance;
    return instance;
}

PrivateDesktopFolders::PrivateDesktopFolders() {
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
    // The system folders are replaced too, so applications installed on the machine do not mix
    // with those of the test.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(path("system-data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("system-config")));
    for (const char* folder :
         {"data/applications", "data/mime/packages", "system-data", "config", "system-config", "launched"}) {
        QDir().mkpath(path(folder));
    }
}

QString PrivateDesktopFolders::path(const QString& relative) const {
    return m_root.path() + '/' + relative;
}

void PrivateDesktopFolders::addTypes(const QString& name, const QByteArray& package) const {
    writeFile(path("data/mime/packages/" + name + ".xml"), package);
    // execute() blocks until the tool ends, so the rebuild is over when this returns.
    QProcess::execute(QStringLiteral("update-mime-database"), {path("data/mime")});
}

void PrivateDesktopFolders::installApp(const QString& id, const QString& name, const QByteArray& extraLines,
                                       const QString& argument) const {
    // Only the last suffix goes: "org.test.viewer.desktop" gives "org.test.viewer".
    const QString base = QFileInfo(id).completeBaseName();
    const QString script = path("launched/" + base + ".sh");
    // The arguments go to a .tmp file that is then renamed, so launched() finds either no record
    // or a whole one. The shell's printf repeats its format for each argument, which puts them one
    // a line.
    writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                          .arg(path("launched/" + base))
                          .toUtf8());
    // Exec names the script by its path, so it needs the execute permission.
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    writeFile(path("data/applications/" + id),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %3\n")
                      .arg(name, script, argument)
                      .toUtf8() +
                  extraLines);
}

void PrivateDesktopFolders::removeApp(const QString& id) const {
    QFile::remove(path("data/applications/" + id));
}

QString PrivateDesktopFolders::launched(const QString& id) const {
    QFile file(path("launched/" + QFileInfo(id).completeBaseName()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString PrivateDesktopFolders::waitLaunched(const QString& id) const {
    // The outcome of the wait is not needed: after a timeout the read below gives an empty string.
    waitFor([&] { return !launched(id).isEmpty(); });
    return launched(id);
}

void PrivateDesktopFolders::forgetLaunches() const {
    QDir folder(path("launched"));
    for (const QString& name : folder.entryList(QDir::Files)) {
        // The scripts stay, so installed applications can be launched again; only their records
        // go.
        if (!name.endsWith(QLatin1String(".sh"))) {
            folder.remove(name);
        }
    }
}

OpenInMenu::OpenInMenu(const QString& file)
    : m_screen(new UIViewController()), m_interaction(QUrl::fromLocalFile(file)) {
    m_window.setRootViewController(m_screen);
    m_window.makeKeyAndVisible();
    processEvents();
    m_interaction.setDelegate(this);
}

bool OpenInMenu::present() {
    const bool shown = m_interaction.presentOpenInMenuFromRect({}, m_screen->view(), false);
    processEvents();
    return shown;
}

UIAlertController* OpenInMenu::sheet() const {
    // Null both when nothing is presented and when what is presented is not an alert.
    return dynamic_cast<UIAlertController*>(m_screen->presentedViewController());
}

UIViewController*
OpenInMenu::documentInteractionControllerViewControllerForPreview(DocumentInteractionController*) {
    return m_screen;
}

void OpenInMenu::documentInteractionControllerWillBeginSendingToApplication(DocumentInteractionController*,
                                                                            const QString& application) {
    m_sentTo = application;
}
