// A chat's pictures, GIF and video served by the in-process platform server, opened in the
// media browser the way a bubble opens it: the reduced copy first, the full size on request
// with its ring, the zoom rules, paging to the GIF and the video, and saving to the library.
#include "WQBrowserContainerController.h"
#include "WQBrowserContainerScreen.h"
#include "WQGifPreviewController.h"
#include "WQImagePreviewController.h"
#include "WQPageViewController.h"
#include "WQVideoPlaybackView.h"
#include "WQVideoPreviewController.h"
#include "WQZoomingScrollView.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "ImageLoader.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "PlatformServer.h"
#include "ProgressHUD.h"
#include "RVButton.h"
#include "RVImageDisplayMenuView.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVNetwork.h"
#include "RVScreenRegistry.h"
#include "RVSignedInUser.h"
#include "RVStoppedDownload.h"
#include "RVVideoPlayMenuView.h"
#include "RingLoadingView.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UIImageView.h"
#include "UIView.h"
#include "UIWindow.h"
#include "WQMessageUtility.h"
#include "WQNavigationControllerDelegate.h"
#include "WQTransitionHooks.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QImage drawn(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 24));
    for (int y = 0; y < size.height(); y += size.height() / 6) {
        painter.drawLine(0, y, size.width(), y + size.height() / 6);
    }
    return image;
}

class Chat : public UIViewController {
public:
    QList<UIImageView*> bubbles;

protected:
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), QColor("#F6F6F6"));
        for (int i = 0; i < 4; ++i) {
            auto* bubble = new UIImageView(view());
            bubble->setImage(drawn({160, 120}, QColor::fromHsv(i * 80, 160, 200)));
            bubble->setContentMode(UIViewContentMode::ScaleAspectFill);
            bubble->setGeometry(i % 2 ? 40 : 180, 120 + i * 130, 150, 112);
            bubbles.append(bubble);
        }
    }
};

struct Profile {
    const char* name;
    DeviceProfile (*make)();
};

// Printed by its name: CTest's name of the case holds what GoogleTest prints of the parameter,
// which would otherwise be its bytes, pointers among them, new in every build.
void PrintTo(const Profile& profile, std::ostream* out) {
    *out << profile.name;
}

class BrowseChatMedia : public ::testing::TestWithParam<Profile> {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(GetParam().make());
        RVSignedInUser::setUid(10001);
        ImageLoader::resetShared();
        RVNetwork::setupServer(harness.baseUrl());
        installAnimatedTransitionHooks();
        WQBrowserContainerController::registerScreen();
        photo_fixture::write(library.path());
        PhotoLibrary::shared().setRoot(library.path());
        const QDir served(harness.server().context().filesDir);
        QDir().mkpath(served.path());
        ASSERT_TRUE(drawn({4000, 3000}, QColor("#2874A6")).save(served.filePath("big.jpg"), "JPEG", 80));
        ASSERT_TRUE(drawn({1000, 3000}, QColor("#B9770E")).save(served.filePath("long.jpg"), "JPEG", 80));
        ASSERT_TRUE(QFile::copy(library.path() + "/DCIM/anim.gif", served.filePath("anim.gif")));
        ASSERT_TRUE(QFile::copy(library.path() + "/DCIM/clip.mkv", served.filePath("clip.mkv")));
        chat = new Chat;
        navigation = new RVNavigationController(chat);
        navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
        window.resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        processEvents();
    }
    void TearDown() override {
        navigation->setDelegate(nullptr);
        PhotoLibrary::shared().setRoot({});
        RVSignedInUser::setUid(0);
        RVNetwork::setupServer(QUrl());
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    std::shared_ptr<RVMessageItem> message(int type, const QString& name, QSize size) {
        auto item = std::make_shared<RVMessageItem>();
        item->msgType = type;
        item->fileurl = harness.baseUrl().resolved(QUrl("/files/" + name)).toString();
        item->filename = name;
        item->filesize = QFileInfo(QDir(harness.server().context().filesDir).filePath(name)).size();
        item->content = WQMessageUtility::imageJsonDataSizeWithWight(size.width(), size.height());
        return item;
    }
    // Waits in real time for the network, letting the test clock run the animations.
    static bool waitLoaded(const std::function<bool()>& done, int ms = 30000) {
        return waitForAtRealPace(done, ms);
    }
    QString shot(const QString& name) {
        return saveScreenshot(&window, QStringLiteral("e2e_browser_%1_%2").arg(name, GetParam().name));
    }

    TempHome home;
    VirtualTimeScope time;
    ServerHarness harness;
    QTemporaryDir library;
    UIWindow window;
    Chat* chat = nullptr;
    RVNavigationController* navigation = nullptr;
};

} // namespace

TEST_P(BrowseChatMedia, PicturesLoadReducedThenFullAndThePagesReachTheGifAndTheVideo) {
    const QList<std::shared_ptr<RVMessageItem>> messages = {
        message(3, "big.jpg", {4000, 3000}), message(3, "long.jpg", {1000, 3000}),
        message(3, "anim.gif", {48, 48}), message(8, "clip.mkv", {480, 270})};
    QList<WQBrowserAssetSource> sources;
    for (int i = 0; i < messages.size(); ++i) {
        sources.append({messages[i], chat->bubbles[i], {}});
    }
    UIViewController* screen = RVScreenRegistry::create("WQBrowserContainerController");
    auto* browser = dynamic_cast<WQBrowserContainerController*>(screen);
    ASSERT_NE(browser, nullptr);
    browser->setAssets(sources, 0);
    browser->setChatId(90001);
    navigation->pushViewController(screen, true);
    Clock::advance(1);

    // The 4000 x 3000 picture shows its reduced copy and offers the full size with its size.
    auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    const WQAssetPtr big = page->asset();
    ASSERT_TRUE(waitLoaded([&] { return big->hasUnderlyingAsset(); }));
    Clock::advance(0.1);
    EXPECT_EQ(big->underlyingImage().size(), QSize(960, 720));
    ASSERT_FALSE(page->menuControl()->downloadBtn()->isHidden());
    EXPECT_TRUE(page->menuControl()->downloadBtn()->currentTitle().startsWith(QStringLiteral("查看原图(")));
    shot("reduced");

    // Its tap fetches the full size with the ring.
    page->showMenuControl();
    QTest::mouseClick(page->menuControl()->downloadBtn(), Qt::LeftButton);
    EXPECT_TRUE(page->menuControl()->downloadBtn()->isHidden());
    EXPECT_TRUE(page->zoomScrollView()->loadingIndicator()->isVisible());
    shot("full_size_loading");
    ASSERT_TRUE(waitLoaded([&] { return big->showsOriginImage(); }));
    Clock::advance(0.1);
    EXPECT_EQ(page->zoomScrollView()->assetImageView()->image().size(), QSize(4000, 3000));
    EXPECT_FALSE(page->zoomScrollView()->loadingIndicator()->isVisible());
    shot("full_size");

    // The zoom rules on the full-size picture: fit the width, a double tap fills the height.
    WQZoomingScrollView* zoom = page->zoomScrollView();
    const double width = zoom->width();
    const double height = zoom->height();
    EXPECT_NEAR(zoom->minimumZoomScale(), std::min(width / 4000, height / 3000), 1e-9);
    EXPECT_NEAR(zoom->maximumZoomScale(), 1 / zoom->minimumZoomScale(), 1e-9);
    zoom->handleDoubleTap(QPointF(2000, 1500));
    Clock::advance(1);
    EXPECT_NEAR(zoom->zoomScale(), height / 3000, 1e-6);
    shot("zoomed");
    zoom->handleDoubleTap(QPointF(2000, 1500));
    Clock::advance(1);
    EXPECT_NEAR(zoom->zoomScale(), zoom->minimumZoomScale(), 1e-9);

    // The long picture loads its full size directly: no offer.
    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    auto* longPage = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(longPage, nullptr);
    ASSERT_TRUE(waitLoaded([&] { return longPage->asset()->hasUnderlyingAsset(); }));
    Clock::advance(0.1);
    EXPECT_TRUE(longPage->asset()->showsOriginImage());
    EXPECT_TRUE(longPage->menuControl()->downloadBtn()->isHidden());
    EXPECT_NEAR(longPage->zoomScrollView()->minimumZoomScale(), longPage->zoomScrollView()->width() / 1000.0,
                1e-9)
        << longPage->zoomScrollView()->width() << " " << longPage->zoomScrollView()->zoomScale();
    shot("long");

    // Saving writes the picture into the photo library.
    const int before = PhotoLibrary::shared().assets().size();
    longPage->showMenuControl();
    QTest::mouseClick(longPage->menuControl()->saveBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitLoaded([&] { return PhotoLibrary::shared().assets().size() == before + 1; }));
    EXPECT_EQ(QImage(PhotoLibrary::shared().assets().last().filePath).size(), QSize(1000, 3000));

    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    auto* gifPage = qobject_cast<WQGifPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(gifPage, nullptr);
    ASSERT_TRUE(waitLoaded([&] { return gifPage->asset()->hasUnderlyingAsset(); }));
    Clock::advance(0.1);
    EXPECT_FALSE(gifPage->asset()->imageData().isEmpty());
    shot("gif");

    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    auto* videoPage = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(videoPage, nullptr);
    // The video is downloaded beside the user's other videos, then played by QtMultimedia.
    ASSERT_TRUE(waitLoaded([&] { return videoPage->asset()->hasUnderlyingAsset(); }));
    EXPECT_TRUE(QFileInfo(videoPage->asset()->localFilePath()).isFile());
    auto* playback = qobject_cast<WQVideoPlaybackView*>(videoPage->assetPreviewView());
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(waitLoaded([&] { return !playback->currentFrame().isNull(); }, 30000));
    shot("video");
    // What a screen reader hears of the time follows the playing video.
    ASSERT_NE(videoPage->playControl(), nullptr);
    QAccessibleInterface* time =
        QAccessible::queryAccessibleInterface(videoPage->playControl()->currentTimeLabel());
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(waitLoaded([&] { return time->text(QAccessible::Name) != QStringLiteral("00:00"); }, 30000))
        << time->text(QAccessible::Name).toStdString();

    // Leaving zooms back onto the video's bubble.
    navigation->popViewController(true);
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(navigation->topViewController(), chat);
}

// A video whose file on the server has grown past the size its message states: its download
// stops and leaves nothing, the player that streamed it goes, and the page says why.
TEST_P(BrowseChatMedia, AVideoLargerThanItsMessageStatesStopsAndThePageSaysSo) {
    const QDir served(harness.server().context().filesDir);
    QFile clip(served.filePath("clip.mkv"));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray original = clip.readAll();
    writeFile(served.filePath("grown.mkv"), original + QByteArray(300'000, '\0'));
    const auto video = message(8, "grown.mkv", {480, 270});
    video->filesize = original.size();
    UIViewController* screen = RVScreenRegistry::create("WQBrowserContainerController");
    auto* browser = dynamic_cast<WQBrowserContainerController*>(screen);
    ASSERT_NE(browser, nullptr);
    browser->setAssets({{video, chat->bubbles[0], {}}}, 0);
    navigation->pushViewController(screen, true);
    Clock::advance(1);
    auto* page = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitLoaded([&] { return page->asset()->videoDownloadWasStopped() && !page->player(); }));
    const ProgressHUD* hud = ProgressHUD::HUDForView(page->view());
    ASSERT_NE(hud, nullptr);
    const QString said = hud->label()->text() + hud->detailsLabel()->text();
    // Why, and not "try again later": the same answer would stop it again.
    EXPECT_TRUE(said.contains(RVStoppedDownload::kLargerThanStatedText)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("请稍后重试"))) << said.toStdString();
    EXPECT_FALSE(page->asset()->hasUnderlyingAsset());
    EXPECT_FALSE(QFileInfo::exists(page->asset()->localFilePath()));
    EXPECT_TRUE(QDir(home.path() + "/tmp/Incomplete").entryList(QDir::Files).isEmpty());
    Clock::advance(0.3); // the overlay's fade-in
    shot("video_download_stopped");
}

namespace {

// What the messages tab does around a bubble's tap while it still moves a screen.
enum class TapMoment {
    // The chat is pushed and its bubble tapped at once: the browser waits for the push.
    WhileTheChatIsPushed,
    // The chat is being left: the browser waits for the pop, after which the bubble is off screen.
    WhileTheChatIsPopped,
    // The tap, then the chat popped before the browser's push ran.
    ThenTheChatIsPopped,
};

struct TapCase {
    const char* name;
    TapMoment moment;
    // Whether the browser is on screen afterwards (else the pop took it away again).
    bool browserShown;
};

} // namespace

// A tap on a bubble whose push waits for the tab's running push or pop: the bubble may have left
// the window by the time the zoom starts; the client lives and the browser either shows the
// picture or is not on screen.
TEST_P(BrowseChatMedia, ABubbleTappedWhileTheTabMovesAScreenNeverCrashesTheZoom) {
    for (const TapCase& tap : {TapCase{"pushed", TapMoment::WhileTheChatIsPushed, true},
                               TapCase{"popped", TapMoment::WhileTheChatIsPopped, true},
                               TapCase{"then_popped", TapMoment::ThenTheChatIsPopped, false}}) {
        SCOPED_TRACE(tap.name);
        QPointer<Chat> opened = new Chat;
        navigation->pushViewController(opened, tap.moment != TapMoment::WhileTheChatIsPopped);
        if (tap.moment == TapMoment::WhileTheChatIsPopped) {
            Clock::advance(1);
            ASSERT_EQ(navigation->topViewController(), opened.data());
            navigation->popViewController(true);
        }
        ASSERT_FALSE(opened->bubbles.isEmpty());
        auto* screen = RVScreenRegistry::create("WQBrowserContainerController");
        QPointer<WQBrowserContainerController> browser = dynamic_cast<WQBrowserContainerController*>(screen);
        ASSERT_NE(browser, nullptr);
        browser->setAssets({{message(3, "long.jpg", {1000, 3000}), opened->bubbles.first(), {}}}, 0);
        navigation->pushViewController(screen, true);
        if (tap.moment == TapMoment::ThenTheChatIsPopped) {
            navigation->popViewController(true);
        }
        Clock::advance(2);
        processEvents();
        Clock::advance(1);

        if (tap.browserShown) {
            ASSERT_TRUE(browser);
            ASSERT_EQ(navigation->topViewController(), browser.data());
            auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(waitLoaded([&] { return page->asset()->hasUnderlyingAsset(); }));
            Clock::advance(0.1);
            EXPECT_TRUE(browser->view()->isVisible());
            EXPECT_EQ(UIView::alpha(browser->view()), 1.0);
            EXPECT_FALSE(page->zoomScrollView()->assetImageView()->image().isNull());
            shot(QStringLiteral("tapped_%1").arg(tap.name));
        } else {
            EXPECT_TRUE(!browser || !browser->view()->isVisible());
        }
        navigation->popToViewController(chat, false);
        processEvents();
        ASSERT_EQ(navigation->topViewController(), chat);
    }

    // Leaving the browser after its chat went from under it: no bubble to zoom back onto.
    QPointer<Chat> opened = new Chat;
    navigation->pushViewController(opened, false);
    auto* screen = RVScreenRegistry::create("WQBrowserContainerController");
    QPointer<WQBrowserContainerController> browser = dynamic_cast<WQBrowserContainerController*>(screen);
    ASSERT_NE(browser, nullptr);
    browser->setAssets({{message(3, "long.jpg", {1000, 3000}), opened->bubbles.first(), {}}}, 0);
    navigation->pushViewController(screen, true);
    Clock::advance(1);
    ASSERT_EQ(navigation->topViewController(), browser.data());
    navigation->setViewControllers({chat, browser.data()}, false);
    ASSERT_TRUE(opened) << "the chat goes on the next turn, its bubble is still alive";
    navigation->popViewController(true);
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(navigation->topViewController(), chat);
    EXPECT_TRUE(chat->view()->isVisible());
    shot("left_after_the_chat_went");
}

INSTANTIATE_TEST_SUITE_P(Profiles, BrowseChatMedia,
                         ::testing::Values(Profile{"x", &DeviceProfile::iPhoneX},
                                           Profile{"8", &DeviceProfile::iPhone8}),
                         [](const auto& info) { return std::string(info.param.name); });
