#include "ShellFirstWebPage.h"

#include "PrivateDesktop.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceSources.h"
#include "RVWebViewController.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "WebContent.h"

#include <QDateTime>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QWindow>

using namespace testing_support;

namespace {

// Before anything opens the display.
const QString kDesktopError = PrivateDesktop::start();

// Where the window manager shows the window, as the X server has it: its frame's top-left corner.
QPoint placeOnScreen(WId window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    if (!xdotool.waitForFinished(kPatienceMs)) {
        return {-1, -1};
    }
    QPoint place(-1, -1);
    for (const QString& line : QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("X=")) {
            place.setX(line.mid(2).toInt());
        } else if (line.startsWith("Y=")) {
            place.setY(line.mid(2).toInt());
        }
    }
    return place;
}

// Whether the X server shows what the window draws: a composition that never came up leaves the
// screen as it was before the page.
bool shownOnScreen(QWidget* window) {
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size()) {
        return false;
    }
    qint64 different = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = shown.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b)) >
                24) {
                ++different;
            }
        }
    }
    return different * 100 < qint64(drawn.width()) * drawn.height();
}

} // namespace

void ShellFirstWebPage::SetUp() {
    if (!kDesktopError.isEmpty()) {
        GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
    }
    ShellFixture::SetUp();
    DeviceSources::setKind(DeviceSourceKind::Real);
}

void ShellFirstWebPage::TearDown() {
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    if (kDesktopError.isEmpty()) {
        ShellFixture::TearDown();
    }
}

// A page is an OpenGL child: a window that Qt made again for it would be a new native window, which
// the window manager places anew.
void ShellFirstWebPage::expectFirstPageKeepsTheWindowWhereTheUserPutIt(const QString& screenshot) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    UIWindow* window = delegate->window();
    const WId id = window->winId();
    ASSERT_TRUE(PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(id)}));
    ASSERT_TRUE(PrivateDesktop::xdotool({"windowmove", "--sync", QString::number(id), "240", "160"}));
    ASSERT_TRUE(advanceUntil([&] { return placeOnScreen(id) != QPoint(-1, -1); }));
    const QPoint placed = placeOnScreen(id);

    // A page of the platform server: its view is the window's first web content.
    auto* web = new RVWebViewController();
    web->setUrl(harness.baseUrl().resolved(QUrl("/mobile/H5/index.html")).toString());
    messagesStack()->pushViewController(web, false);
    // The engine starts in real time.
    ASSERT_TRUE(
        waitFor([&] { return web->webView() && web->webView()->title() == QStringLiteral("帮助中心"); },
                kWebPagePatienceMs))
        << "the page never loaded";
    advanceFor(1.0);
    EXPECT_EQ(window->winId(), id) << "the window was made again";
    EXPECT_EQ(placeOnScreen(window->winId()), placed) << "the window moved";
    EXPECT_TRUE(waitFor([&] { return shownOnScreen(window); })) << "the page is not on the screen";
    saveScreenshot(window, screenshot);
}

// The composition a page needs comes up as the window is shown.
void ShellFirstWebPage::expectPageMadeBeforeTheWindowIsShownJoinsItInPlace() {
    UIWindow window;
    WebContent::prepareWindow(&window);
    QWidget holder;
    holder.resize(window.size());
    const std::unique_ptr<WebContent> page = WebContent::create(&holder);
    ASSERT_TRUE(page);
    page->widget()->resize(holder.size());
    page->load(harness.baseUrl().resolved(QUrl("/mobile/H5/index.html")));
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const WId id = window.winId();

    holder.setParent(&window);
    holder.show();
    ASSERT_TRUE(waitFor([&] { return page->title() == QStringLiteral("帮助中心"); }, kWebPagePatienceMs))
        << "never loaded";
    EXPECT_TRUE(waitFor([&] { return shownOnScreen(&window); })) << "the page is not on the screen";
    EXPECT_EQ(window.winId(), id) << "the window was made again";
}
