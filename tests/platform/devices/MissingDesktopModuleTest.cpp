// The desktop's applications on a machine where the desktop module cannot be opened. This
// program does not link GIO, and loads a GIO that has none of GIO's calls before anything asks
// for the module: the module then fails to open as it would beside an unfit GIO. The loader
// keeps that answer for the whole process.
#include "DesktopHandlers.h"
#include "DesktopUrlOpener.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(MissingDesktopModule, TheDesktopOffersNoHandlersLaunchingSaysWhyAndTheReasonIsLoggedOnce) {
    testing_support::CapturedLog log;
    ASSERT_NE(dlopen(UNFIT_GIO, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();

    EXPECT_FALSE(DesktopHandlers::defaultForScheme(QStringLiteral("https")).has_value());
    EXPECT_TRUE(DesktopHandlers::appsForMimeType(QStringLiteral("text/plain")).isEmpty());
    EXPECT_FALSE(DesktopHandlers::appWithId(QStringLiteral("org.example.Viewer.desktop")).has_value());
    QString error;
    EXPECT_FALSE(DesktopHandlers::launch(QStringLiteral("org.example.Viewer.desktop"),
                                         {QUrl(QStringLiteral("https://example.com"))}, &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("the desktop module is missing: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("gio"))) << error.toStdString();

    // What the client asks of the desktop: nothing opens, and a number is copied instead.
    EXPECT_FALSE(DesktopUrlOpener::canOpenURL(QUrl(QStringLiteral("https://example.com"))));
    QStringList notices;
    EXPECT_FALSE(DesktopUrlOpener::openURL(QUrl(QStringLiteral("tel:10086")),
                                           [&](const QString& text) { notices << text; }));
    EXPECT_EQ(notices, QStringList{DesktopUrlOpener::kNoDialerText});

    int moduleLines = 0;
    for (const QString& line : log.lines()) {
        moduleLines += line.contains(QLatin1String("lanxu_gio")) ? 1 : 0;
    }
    EXPECT_EQ(moduleLines, 1) << log.lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace
