// "Open in" offers the application that `gio open` would start: a default chosen only in the
// user's mimeapps.list, for an application in a folder that has no type index (mimeinfo.cache),
// whether or not its .desktop file names the type. Private XDG folders; the application's
// command writes its arguments to a file, so a launch is seen without any real application.
#include "DeviceSources.h"
#include "DocumentInteractionController.h"
#include "OpenInHandlers.h"
#include "TestSupport.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Set before main(), before GLib reads and caches the XDG folders of the process. Two types of
// our own, each the default of an application that only mimeapps.list ties to it.
struct DesktopFolders {
    QTemporaryDir root;
    DesktopFolders() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path("system-data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("system-config")));
        for (const char* folder : {"data/applications", "system-data", "system-config", "launched"}) {
            QDir().mkpath(path(folder));
        }
        writeText(path("data/mime/packages/lanxu-default.xml"),
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-lanxu-report"><comment>report</comment>
    <glob pattern="*.lanxureport"/></mime-type>
  <mime-type type="application/x-lanxu-sheet"><comment>sheet</comment>
    <glob pattern="*.lanxusheet"/></mime-type>
</mime-info>
)");
        QProcess::execute(QStringLiteral("update-mime-database"), {path("data/mime")});
        // One names the type it opens, one names none (as `xdg-mime default` leaves it).
        installApp("lanxu-report-viewer.desktop", "报告查看器", "MimeType=application/x-lanxu-report;\n");
        installApp("lanxu-sheet-viewer.desktop", "Sheets", "");
        writeText(path("config/mimeapps.list"), "[Default Applications]\n"
                                                "application/x-lanxu-report=lanxu-report-viewer.desktop\n"
                                                "application/x-lanxu-sheet=lanxu-sheet-viewer.desktop\n");
    }
    [[nodiscard]] QString path(const QString& relative) const { return root.path() + '/' + relative; }
    void installApp(const QString& id, const QString& name, const QByteArray& typeLine) const {
        const QString base = QFileInfo(id).completeBaseName();
        const QString script = path("launched/" + base + ".sh");
        writeText(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                              .arg(path("launched/" + base))
                              .toUtf8());
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        writeText(path("data/applications/" + id),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\n")
                          .arg(name, script)
                          .toUtf8() +
                      typeLine);
    }
};

DesktopFolders& folders() {
    static DesktopFolders instance;
    return instance;
}
[[maybe_unused]] const DesktopFolders& kEarly = folders();

class Host : public DocumentInteractionControllerDelegate {
public:
    explicit Host(UIViewController* controller) : m_controller(controller) {}
    UIViewController*
    documentInteractionControllerViewControllerForPreview(DocumentInteractionController*) override {
        return m_controller;
    }

private:
    UIViewController* m_controller;
};

TEST(DesktopDefaultApp, TheDefaultChosenOnlyInMimeappsListIsOfferedAndGetsTheFile) {
    DeviceSources::setKind(DeviceSourceKind::Real);
    ASSERT_FALSE(QFile::exists(folders().path("data/applications/mimeinfo.cache")));
    struct Case {
        QString file;
        QString app;
        QString id;
    };
    const QList<Case> cases{
        {QStringLiteral("季度 报告.lanxureport"), QStringLiteral("报告查看器"),
         "lanxu-report-viewer.desktop"},
        {QStringLiteral("sheet.lanxusheet"), QStringLiteral("Sheets"), "lanxu-sheet-viewer.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString file = folders().path(c.file);
        writeText(file, "content");
        const QList<OpenInHandlers::App> apps = OpenInHandlers::shared().appsForFile(file);
        ASSERT_EQ(apps.size(), 1);
        EXPECT_EQ(apps.first().name, c.app);
        EXPECT_EQ(apps.first().desktopId, c.id);

        UIWindow window;
        auto* controller = new UIViewController();
        window.setRootViewController(controller);
        window.makeKeyAndVisible();
        processEvents();
        Host host(controller);
        DocumentInteractionController interaction(QUrl::fromLocalFile(file));
        interaction.setDelegate(&host);
        ASSERT_TRUE(interaction.presentOpenInMenuFromRect({}, controller->view(), false));
        processEvents();
        auto* sheet = dynamic_cast<UIAlertController*>(controller->presentedViewController());
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->actions().size(), 2); // the default and "取消"
        EXPECT_EQ(sheet->actions().first()->title(), c.app);
        sheet->triggerAction(sheet->actions().first());
        QFile launched(folders().path("launched/" + QFileInfo(c.id).completeBaseName()));
        ASSERT_TRUE(waitFor([&] { return launched.exists(); }, 10000));
        ASSERT_TRUE(launched.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(launched.readAll()).trimmed(), file);
    }
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    OpenInHandlers::shared().reset();
}

} // namespace
