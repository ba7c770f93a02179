// The web page when the web engine's module cannot be opened: the failure placeholder, never a
// crash. The module's loader keeps its first answer for the whole process, so no case of this
// program may open the real engine.
#include "DeviceProfile.h"
#include "ProgramModule.h"
#include "RVButton.h"
#include "RVPlaceholderView.h"
#include "RVScreenRegistry.h"
#include "RVWebPageScreen.h"
#include "RVWebProgressView.h"
#include "RVWebViewController.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIBarButtonItem.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIViewController.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "WQShareSheetView.h"
#include "WebContent.h"
#include "YFPlaceholderContainer.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

// Puts an unusable module where the web engine would be found first, then opens the web page under
// two device profiles and checks that it degrades to its failure text. SetUp plants the module and
// registers the screen, open() builds a window with the page pushed on a navigation stack, and
// placeholder() finds the failure view that the page then shows. The environment variable has to
// be set before the first WebContent call, because that call settles the answer for the process.
// The opened URLs that UrlOpener records are shared state, so they are cleared before and after
// the case.
class WebPageWithoutEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The build's modules are found last; a module of that name in the configured folder,
        // found first, stops the search.
        const QString empty = program_module::searchPaths(QStringLiteral("lanxu_empty_module")).last();
        // A failed copy ends SetUp here and GoogleTest skips the test body, so the case cannot go
        // on to open the real engine.
        ASSERT_TRUE(
            QFile::copy(empty, modules.filePath(QStringLiteral("lib%1.so").arg(WebContent::kModuleName))))
            << empty.toStdString();
        qputenv("LANXU_MODULE_DIR", modules.path().toUtf8());
        RVWebViewController::registerScreen();
        UrlOpener::shared().reset();
    }
    void TearDown() override {
        // The test body drops the window itself after each profile, so one is left here only when
        // an assertion ended the body early.
        if (window) {
            window->setRootViewController(nullptr);
        }
        window.reset();
        qunsetenv("LANXU_MODULE_DIR");
        RVScreenRegistry::unregisterScreen(QStringLiteral("RVWebViewController"));
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        UrlOpener::shared().reset();
    }

    RVWebViewController* open(const QString& url, bool shareEnable) {
        UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVWebViewController"), url);
        // The flag is set before the push, so the page already has it when it goes on screen.
        dynamic_cast<RVWebPageScreen*>(screen)->setIsShareEnable(shareEnable);
        window = std::make_unique<UIWindow>();
        // The page is pushed above a plain root controller. The fixture keeps only a raw pointer
        // to the stack, which is not cleared when the window goes.
        navigation = new UINavigationController(new UIViewController());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        navigation->pushViewController(screen, false);
        return qobject_cast<RVWebViewController*>(screen);
    }
    static RVPlaceholderView* placeholder(RVWebViewController* web) {
        YFPlaceholderContainer* container = yf_placeholderContainer(web->view());
        // Null means that no failure view is up yet, which lets waitFor poll this helper.
        return container ? container->findChild<RVPlaceholderView*>() : nullptr;
    }

    TempHome home;
    QTemporaryDir modules;
    std::unique_ptr<UIWindow> window;
    UINavigationController* navigation = nullptr;
};

TEST_F(WebPageWithoutEngine, ThePageShowsItsFailurePlaceholderAndItsRetryAndShareStaySafe) {
    QString error;
    // The engine is asked directly before any page opens, so a module that did load would show up
    // here and not only as a missing placeholder.
    EXPECT_EQ(WebContent::create(nullptr, &error), nullptr);
    EXPECT_EQ(WebContent::engineUserAgent(), QString());

    const QString address = QStringLiteral("http://127.0.0.1:9/mobile/H5/index.html#/pages/other/privacy");
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(device.name.toStdString());
        DeviceProfile::setCurrent(device);
        RVWebViewController* web = open(address, true);
        ASSERT_NE(web, nullptr);
        // This one is fatal because the checks below dereference the placeholder.
        ASSERT_TRUE(waitFor([&] { return placeholder(web) != nullptr; }));
        EXPECT_EQ(web->webView(), nullptr);
        EXPECT_EQ(placeholder(web)->titleLabel()->text(), RVWebViewController::kFailureText);
        EXPECT_EQ(web->topProgressView()->progress(), 0.0);
        EXPECT_EQ(web->request(), QUrl(address));
        processEvents();
        saveScreenshot(window.get(), QStringLiteral("web-page-no-engine-%1").arg(device.name));
        EXPECT_EQ(UIAccessibilityAudit::report(window.get()), QString());

        // The retry asks again and fails the same way.
        QTest::mouseClick(placeholder(web)->expandBtn(), Qt::LeftButton);
        processEvents();
        // The placeholder is looked up again after the click, so the checks do not rely on the
        // view that was there before the retry.
        ASSERT_NE(placeholder(web), nullptr);
        EXPECT_EQ(placeholder(web)->titleLabel()->text(), RVWebViewController::kFailureText);
        EXPECT_EQ(web->topProgressView()->progress(), 0.0);

        // With no page there is nothing to open in the browser.
        ASSERT_NE(web->navigationItem()->rightBarButtonItem(), nullptr);
        web->navigationItem()->rightBarButtonItem()->trigger();
        ASSERT_NE(web->shareSheetView(), nullptr);
        QAbstractButton* browser = nullptr;
        for (QAbstractButton* button : web->shareSheetView()->itemButtons()) {
            if (button->text() == QStringLiteral("在Safari中打开")) {
                browser = button;
            }
        }
        ASSERT_NE(browser, nullptr);
        QTest::mouseClick(browser, Qt::LeftButton);
        processEvents();
        EXPECT_TRUE(UrlOpener::shared().openedURLs().isEmpty());
        // The window goes before the next profile is set, so each page is built and torn down
        // under a single device.
        window.reset();
        processEvents();
    }
}
