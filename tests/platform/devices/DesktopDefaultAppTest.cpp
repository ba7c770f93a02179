// "Open in" offers the application that `gio open` would start: a default chosen only in the
// user's mimeapps.list, for an application in a folder that has no type index (mimeinfo.cache),
// whether or not its .desktop file names the type. Private XDG folders; the application's
// command writes its arguments to a file, so a launch is seen without any real application.
#include "DeviceSources.h"
#include "OpenInHandlers.h"
#include "PrivateDesktopFolders.h"
#include "TestSupport.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Set before main(). Two types of our own, each the default of an application that only
// mimeapps.list ties to it.
[[maybe_unused]] const bool kDesktop = [] {
    const PrivateDesktopFolders& desktop = PrivateDesktopFolders::shared();
    desktop.addTypes(QStringLiteral("lanxu-default"), R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-lanxu-report"><comment>report</comment>
    <glob pattern="*.lanxureport"/></mime-type>
  <mime-type type="application/x-lanxu-sheet"><comment>sheet</comment>
    <glob pattern="*.lanxusheet"/></mime-type>
</mime-info>
)");
    // One names the type it opens, one names none (as `xdg-mime default` leaves it).
    desktop.installApp("lanxu-report-viewer.desktop", "报告查看器", "MimeType=application/x-lanxu-report;\n");
    desktop.installApp("lanxu-sheet-viewer.desktop", "Sheets", "");
    writeFile(desktop.path("config/mimeapps.list"), "[Default Applications]\n"
                                                    "application/x-lanxu-report=lanxu-report-viewer.desktop\n"
                                                    "application/x-lanxu-sheet=lanxu-sheet-viewer.desktop\n");
    return true;
}();

TEST(DesktopDefaultApp, TheDefaultChosenOnlyInMimeappsListIsOfferedAndGetsTheFile) {
    DeviceSources::setKind(DeviceSourceKind::Real);
    ASSERT_FALSE(QFile::exists(PrivateDesktopFolders::shared().path("data/applications/mimeinfo.cache")));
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
        const QString file = PrivateDesktopFolders::shared().path(c.file);
        writeFile(file, "content");
        const QList<OpenInHandlers::App> apps = OpenInHandlers::shared().appsForFile(file);
        ASSERT_EQ(apps.size(), 1);
        EXPECT_EQ(apps.first().name, c.app);
        EXPECT_EQ(apps.first().desktopId, c.id);

        OpenInMenu menu(file);
        ASSERT_TRUE(menu.present());
        UIAlertController* sheet = menu.sheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->actions().size(), 2); // the default and "取消"
        EXPECT_EQ(sheet->actions().first()->title(), c.app);
        sheet->triggerAction(sheet->actions().first());
        EXPECT_EQ(PrivateDesktopFolders::shared().waitLaunched(c.id), file);
    }
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    OpenInHandlers::shared().reset();
}

} // namespace
