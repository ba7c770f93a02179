// The desktop's handlers, as the client uses them with the real device sources: private XDG
// folders hold .desktop files whose command writes its arguments to a file, so a launch is seen
// without any real application.
#include "DesktopHandlers.h"
#include "DesktopUrlOpener.h"
#include "DeviceSources.h"
#include "DocumentInteractionController.h"
#include "MapsApp.h"
#include "OpenInHandlers.h"
#include "PrivateDesktopFolders.h"
#include "TestSupport.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Exercises the client's hand-offs (the open-in menu, links, settings and maps) against small
// applications installed in private folders, checking both the returned answer and what the
// launched command wrote. The suite installs its types and applications once and the tests share
// them, so a test that adds or removes one has to put things back. Installs and removals also
// rewrite the type index, and a test then waits until DesktopHandlers sees the change before
// relying on it. The fixture switches to the real sources, forgets earlier launches and collects
// notices for the test to compare.
const PrivateDesktopFolders& desktop() {
    return PrivateDesktopFolders::shared();
}
// Binding this reference runs shared() during static initialisation. GLib looks up the XDG folders
// once and keeps them, so the private ones have to be in place before its first use.
[[maybe_unused]] const PrivateDesktopFolders& kEarly = desktop(); // before main()

// GIO finds an application by type through the folder's mimeinfo.cache, which a package's
// installation writes (update-desktop-database); this writes it for the folder's .desktop files.
void updateMimeCache() {
    // Sorted by type, and filled from files listed by name, so the index comes out the same for
    // the same set of applications.
    QMap<QString, QStringList> byType;
    const QDir applications(desktop().path("data/applications"));
    for (const QString& id : applications.entryList({"*.desktop"}, QDir::Files, QDir::Name)) {
        QFile file(applications.filePath(id));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("MimeType=")) {
                // The key with its equals sign is 9 characters. "MimeType=x-scheme-handler/tel;"
                // leaves "x-scheme-handler/tel" and, after the last semicolon, an empty piece that
                // must not become a type.
                for (const QByteArray& type : line.mid(9).split(';')) {
                    if (!type.isEmpty()) {
                        byType[QString::fromUtf8(type)].append(id);
                    }
                }
            }
        }
    }
    QByteArray cache("[MIME Cache]\n");
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        // One line for each type, for example "x-scheme-handler/tel=lanxu-test-dialer.desktop;".
        // Several applications for one type share the line, separated by semicolons.
        cache += (it.key() + '=' + it.value().join(';') + ";\n").toUtf8();
    }
    writeFile(applications.filePath("mimeinfo.cache"), cache);
}

// An application found by its types, as a package installs it.
void installApp(const QString& id, const QString& name, const QString& mimeTypes, const QString& argument) {
    // The .desktop file is written first because the index is built from the files in the folder.
    // An empty type list adds nothing to the index, so such an application is found by its id
    // only.
    desktop().installApp(id, name, ("MimeType=" + mimeTypes + "\n").toUtf8(), argument);
    updateMimeCache();
}

void removeApp(const QString& id) {
    // Rebuilding after the removal keeps the index from naming an application that is gone.
    desktop().removeApp(id);
    updateMimeCache();
}

class DesktopHandlersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The second type is known to the desktop but no application here claims it, which gives
        // the empty open-in case.
        desktop().addTypes("lanxu-test", R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-lanxu-test"><comment>test document</comment>
    <glob pattern="*.lanxutest"/></mime-type>
  <mime-type type="application/x-lanxu-orphan"><comment>document nobody opens</comment>
    <glob pattern="*.lanxuorphan"/></mime-type>
</mime-info>
)");
        // %f hands over a local path and %u a URL, which is why this viewer is expected to receive
        // the plain file name.
        installApp("lanxu-test-viewer.desktop", "测试查看器", "application/x-lanxu-test;", "%f");
        installApp("lanxu-test-dialer.desktop", "Dialer", "x-scheme-handler/tel;", "%u");
        // Claims file: and a scheme of our own, so when those links are refused it is by the
        // client's choice and not for want of a handler.
        installApp("lanxu-test-files.desktop", "Files",
                   "x-scheme-handler/file;x-scheme-handler/x-lanxu-test;", "%u");
        installApp("lanxu-test-browser.desktop", "Browser", "x-scheme-handler/http;x-scheme-handler/https;",
                   "%u");
    }
    void SetUp() override {
        DeviceSources::setKind(DeviceSourceKind::Real);
        // A launch recorded by an earlier test would otherwise satisfy waitLaunched at once.
        desktop().forgetLaunches();
        UrlOpener::shared().reset();
        // The presenter holds this fixture's address, so TearDown replaces it before the fixture
        // is destroyed.
        UrlOpener::shared().setNoticePresenter([this](const QString& text) { notices << text; });
    }
    void TearDown() override {
        UrlOpener::shared().setNoticePresenter({});
        UrlOpener::shared().reset();
        OpenInHandlers::shared().reset();
        // Done after each test, so a settings test that stops early cannot leave the panel behind
        // for the next one.
        removeApp("gnome-privacy-panel.desktop");
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
    }
    static QString waitLaunched(const QString& id) { return desktop().waitLaunched(id); }

    QStringList notices;
};

TEST_F(DesktopHandlersTest, OpenInListsTheDesktopAppsForTheTypeAndThePickedOneGetsTheFile) {
    // The space and the Chinese characters show that the path arrives as one unaltered argument.
    const QString file = desktop().path("报告 1.lanxutest");
    writeFile(file, "content");
    const QList<OpenInHandlers::App> apps = OpenInHandlers::shared().appsForFile(file);
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps.first().name, "测试查看器");

    OpenInMenu menu(file);
    ASSERT_TRUE(menu.present());
    UIAlertController* sheet = menu.sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->actions().size(), 2); // the app and "取消"
    EXPECT_EQ(sheet->actions().first()->title(), "测试查看器");
    saveScreenshot(menu.window(), "desktop-open-in-x");
    sheet->triggerAction(sheet->actions().first());
    EXPECT_EQ(waitLaunched("lanxu-test-viewer.desktop"), file);
    EXPECT_EQ(menu.sentTo(), "测试查看器");
}

TEST_F(DesktopHandlersTest, AFileNoDesktopAppTakesPresentsNoMenu) {
    // The first has a type without an application; the second has no extension to match, and its
    // 0x01 bytes keep it from passing as plain text.
    for (const QString& name : {QStringLiteral("a.lanxuorphan"), QStringLiteral("no-extension")}) {
        const QString file = desktop().path(name);
        writeFile(file, QByteArray(64, '\x01'));
        EXPECT_TRUE(OpenInHandlers::shared().appsForFile(file).isEmpty()) << name.toStdString();
        DocumentInteractionController controller(QUrl::fromLocalFile(file));
        EXPECT_FALSE(controller.presentOpenInMenuFromRect({}, nullptr, false)) << name.toStdString();
    }
}

TEST_F(DesktopHandlersTest, LinksGoToTheSchemesHandlerOrAreCopiedWithANotice) {
    auto& opener = UrlOpener::shared();
    struct Case {
        QString url;
        bool opens;
        QString handler;  // the desktop file that receives it
        QString received; // what it receives, or what is copied
        QString notice;
    };
    const QList<Case> cases{
        {"tel://13800000001", true, "lanxu-test-dialer.desktop", "tel:13800000001", {}},
        {"telprompt:400-820-8820", true, "lanxu-test-dialer.desktop", "tel:400-820-8820", {}},
        {"https://www.example.com/a?b=1",
         true,
         "lanxu-test-browser.desktop",
         "https://www.example.com/a?b=1",
         {}},
        // The store's app pages are opened as their web pages.
        {"itms-apps://itunes.apple.com/cn/app/id548984223",
         true,
         "lanxu-test-browser.desktop",
         "https://apps.apple.com/cn/app/id548984223",
         {}},
        {"mailto:kefu@lanxutong.com", false, {}, "kefu@lanxutong.com", DesktopUrlOpener::kNoMailText},
        // Only the kinds of address the client opens reach the desktop, whatever handles them there.
        {"file:///etc/hostname", false, {}, {}, {}},
        {"x-lanxu-test:anything", false, {}, {}, {}},
        {"baidumap://map/direction", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        notices.clear();
        // Emptied for each case, so a refused link that copies nothing is told apart from one that
        // leaves the previous case's text.
        Clipboard::setString({});
        // Unset until the callback runs, which separates "not called yet" from "called with
        // false".
        std::optional<bool> completed;
        EXPECT_EQ(opener.canOpenURL(QUrl(c.url)), c.opens);
        EXPECT_EQ(opener.openURL(QUrl(c.url), [&](bool ok) { completed = ok; }), c.opens);
        ASSERT_TRUE(waitFor([&] { return completed.has_value(); }));
        EXPECT_EQ(*completed, c.opens);
        if (c.opens) {
            EXPECT_EQ(waitLaunched(c.handler), c.received);
            // The browser serves two cases; without this the second would read the first one's
            // address. "lanxu-test-browser.desktop" records its launch under "lanxu-test-browser".
            QFile::remove(desktop().path("launched/" + QFileInfo(c.handler).completeBaseName()));
        } else {
            EXPECT_EQ(Clipboard::string(), c.received);
            // Lets a queued notice arrive before the exact comparison, so an unexpected or
            // repeated one is caught.
            processEvents();
            EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        }
    }
    EXPECT_FALSE(QFile::exists(desktop().path("launched/lanxu-test-files")));
}

TEST_F(DesktopHandlersTest, WithoutADialerTheNumberIsCopiedAndTheUserTold) {
    removeApp("lanxu-test-dialer.desktop");
    // GIO notices the removal through its folder monitor.
    ASSERT_TRUE(waitFor([] { return !DesktopHandlers::defaultForScheme("tel"); }));
    // The copy is checked right after the call, while the notice is waited for. The number is
    // copied without its scheme.
    EXPECT_FALSE(UrlOpener::shared().openURL(QUrl("tel://13800000001")));
    EXPECT_EQ(Clipboard::string(), "13800000001");
    EXPECT_TRUE(waitFor([&] { return notices == QStringList{DesktopUrlOpener::kNoDialerText}; }));
    // Restores the shared dialer, and the wait below keeps the next test from meeting GIO's
    // earlier view.
    installApp("lanxu-test-dialer.desktop", "Dialer", "x-scheme-handler/tel;", "%u");
    EXPECT_TRUE(waitFor([] { return DesktopHandlers::defaultForScheme("tel").has_value(); }));
}

TEST_F(DesktopHandlersTest, SettingsOpenThePrivacyPanelOrExplainWhereToAllowTheDevice) {
    auto& opener = UrlOpener::shared();
    // Settings count as openable even with no panel installed; openSettings then returns false and
    // explains in a notice.
    EXPECT_TRUE(opener.canOpenURL(QUrl(UrlOpener::kSettingsURLString)));
    EXPECT_FALSE(opener.openSettings());
    EXPECT_TRUE(waitFor([&] { return notices == QStringList{DesktopUrlOpener::kNoPrivacySettingsText}; }));

    // No types and no argument: the panel is looked up by id, and only the existence of its launch
    // file is checked.
    installApp("gnome-privacy-panel.desktop", "Privacy", "", "");
    ASSERT_TRUE(
        waitFor([] { return DesktopHandlers::appWithId("gnome-privacy-panel.desktop").has_value(); }));
    notices.clear();
    EXPECT_TRUE(opener.openSettings());
    EXPECT_TRUE(waitFor([] { return QFile::exists(desktop().path("launched/gnome-privacy-panel")); }));
    processEvents();
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(DesktopHandlersTest, TheRouteGoesToAGeoHandlerOrElseToAWebMap) {
    // A published GCJ-02 point; both hand-offs take its WGS-84 position.
    const QList<MapItem> route{MapItem::mapItemForCurrentLocation(),
                               MapItem{false, {31.17530398364597, 121.531541859215}, "人民 广场"}};
    // The shift moves 31.175304,121.531542 to 31.177428,121.527211, rounded to six decimals. The
    // name follows in brackets with its space as %20, and the current-location start does not
    // appear.
    EXPECT_EQ(MapsApp::geoUrlForItems(route).toString(QUrl::FullyEncoded),
              "geo:31.177428,121.527211?q=31.177428,121.527211(%E4%BA%BA%E6%B0%91%20%E5%B9%BF%E5%9C%BA)");
    const QString web =
        "https://www.openstreetmap.org/?mlat=31.177428&mlon=121.527211#map=16/31.177428/121.527211";
    EXPECT_EQ(MapsApp::webMapUrlForItems(route).toString(QUrl::FullyEncoded), web);

    // No geo: handler here: the browser shows the web map, and the choice says so.
    EXPECT_FALSE(UrlOpener::shared().canOpenURL(QUrl("geo:0,0")));
    // The title follows the handler present at the time of asking, so it is checked again once a
    // geo application is installed.
    EXPECT_EQ(MapsApp::title(), MapsApp::kWebMapTitle);
    EXPECT_TRUE(MapsApp::openMapsWithItems(route, {true, true}));
    EXPECT_EQ(waitLaunched("lanxu-test-browser.desktop"), web);

    installApp("lanxu-test-maps.desktop", "Maps", "x-scheme-handler/geo;", "%u");
    ASSERT_TRUE(waitFor([] { return DesktopHandlers::defaultForScheme("geo").has_value(); }));
    EXPECT_TRUE(UrlOpener::shared().canOpenURL(QUrl("geo:0,0")));
    EXPECT_EQ(MapsApp::title(), "Maps"); // named by the application it opens
    EXPECT_TRUE(MapsApp::openMapsWithItems(route, {true, true}));
    EXPECT_EQ(waitLaunched("lanxu-test-maps.desktop"),
              MapsApp::geoUrlForItems(route).toString(QUrl::FullyEncoded));
    // TearDown does not remove this application, and left installed it would defeat the check
    // above that geo: has no handler.
    removeApp("lanxu-test-maps.desktop");
}

} // namespace
