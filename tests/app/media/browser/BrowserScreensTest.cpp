// The media browser as a person uses it, on virtual time and with local pictures: the zoom in
// from a chat picture and back, the pages with their menu bars, paging to neighbours with
// their preloading, saving into the photo library, the share sheet and the video page on a
// player that runs on the test clock. Screenshots on both device profiles.
#include "FakeVideoPlayerEngine.h"
#include "HttpTestServer.h"
#include "PhotoLibraryFixture.h"
#include "RVButton.h"
#include "RVImageDisplayMenuView.h"
#include "RVStoppedDownload.h"
#include "RVVideoPlayMenuView.h"
#include "RVVideoSlider.h"
#include "WQBrowserContainerController.h"
#include "WQGifPreviewController.h"
#include "WQImagePreviewController.h"
#include "WQPageViewController.h"
#include "WQVideoPreviewController.h"
#include "WQZoomingScrollView.h"

#include "AppState.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "ImageLoader.h"
#include "PhotoLibrary.h"
#include "ProgressHUD.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVNetwork.h"
#include "RVSignedInUser.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UIScrollView.h"
#include "UIView.h"
#include "UIViewControllerAnimatedTransition.h"
#include "UIWindow.h"
#include "WQNavigationControllerDelegate.h"
#include "WQShareSheetView.h"
#include "WQTransitionHooks.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <ostream>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QImage drawn(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, std::max(4, size.width() / 60)));
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(8, 8, -8, -8));
    painter.drawLine(0, 0, size.width(), size.height());
    return image;
}

QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A chat-like screen with one picture where a bubble would be.
class ChatScreen : public UIViewController {
public:
    UIImageView* bubble = nullptr;

protected:
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), QColor("#F6F6F6"));
        bubble = new UIImageView(drawn({160, 120}, QColor("#C0392B")), view());
        bubble->setContentMode(UIViewContentMode::ScaleAspectFill);
        bubble->setGeometry(180, 300, 160, 120);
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

class BrowserScreens : public ::testing::TestWithParam<Profile> {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(GetParam().make());
        RVSignedInUser::setUid(10001);
        ImageLoader::resetShared();
        FakeVideoPlayerEngine::install();
        installAnimatedTransitionHooks();
        photo_fixture::write(library.path());
        PhotoLibrary::shared().setRoot(library.path());
        chat = new ChatScreen;
        navigation = new RVNavigationController(chat);
        navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
        window.resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        Clock::advance(1);
    }
    void TearDown() override {
        navigation->setDelegate(nullptr);
        WQVideoPlayerEngine::setMaker({});
        FakeVideoPlayerEngine::sticksAtEnd = false;
        FakeVideoPlayerEngine::lastFrameShortBy = 0;
        FakeVideoPlayerEngine::whenPaused = FakeVideoPlayerEngine::WhenPaused::StaysPaused;
        PhotoLibrary::shared().setRoot({});
        RVSignedInUser::setUid(0);
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    QString shot(const QString& name) {
        return saveScreenshot(&window, QStringLiteral("browser_%1_%2").arg(name, GetParam().name));
    }
    QString writeFile(const QString& name, const QByteArray& data) {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }
    // A picture, a GIF and a video from local files; the picture zooms from the chat bubble.
    QList<WQAssetPtr> makeAssets() {
        auto picture = WQAsset::assetWithImage(drawn({1200, 900}, QColor("#C0392B")));
        picture->setFromView(chat->bubble);
        auto gif = WQAsset::assetWithURL(QUrl::fromLocalFile(library.path() + "/DCIM/anim.gif"));
        auto video = WQAsset::assetWithvideoURL(QUrl::fromLocalFile(library.path() + "/DCIM/clip.mkv"));
        video->setLocalFilePath(library.path() + "/DCIM/clip.mkv");
        video->setPlaceholderImage(drawn({320, 180}, QColor("#2E86C1")));
        return {picture, gif, video};
    }
    WQBrowserContainerController* open(const QList<WQAssetPtr>& assets, int index) {
        auto* browser = new WQBrowserContainerController(assets, index);
        navigation->pushViewController(browser, true);
        return browser;
    }
    // The browser open on a video of that many seconds, a second after it started playing.
    WQVideoPreviewController* openVideo(double seconds) {
        FakeVideoPlayerEngine::nextDuration = seconds;
        auto* browser = open({makeAssets()[2]}, 0);
        Clock::advance(1);
        processEvents();
        return qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    }

    testing_support::TempHome home;
    VirtualTimeScope time;
    QTemporaryDir library;
    QTemporaryDir files;
    UIWindow window;
    ChatScreen* chat = nullptr;
    RVNavigationController* navigation = nullptr;
};

} // namespace

TEST_P(BrowserScreens, APictureZoomsInFromTheChatAndBackOut) {
    const auto assets = makeAssets();
    assets[0]->loadUnderlyingAssetAndNotify();
    processEvents();
    auto* browser = open(assets, 0);
    // The transition on the test clock: its start, its middle and its end.
    shot("zoom_in_0.0");
    Clock::advance(0.2);
    shot("zoom_in_0.2");
    EXPECT_EQ(UIView::alpha(chat->bubble), 0.0); // the real bubble hides while its copy moves
    Clock::advance(0.2);
    shot("zoom_in_0.4");
    Clock::advance(0.5);
    processEvents();
    ASSERT_EQ(navigation->topViewController(), browser);
    EXPECT_EQ(UIView::alpha(chat->bubble), 1.0);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->zoomScrollView()->assetImageView()->image().isNull());
    EXPECT_TRUE(page->menuControl()->isVisible());
    EXPECT_TRUE(page->menuControl()->downloadBtn()->isHidden()); // a local picture is full size
    shot("image_page");
    EXPECT_EQ(UIAccessibilityAudit::report(browser->view()).toStdString(), "");

    // The menu bar goes 5 s after the page showed (0.9 s ago).
    Clock::advance(3.9);
    EXPECT_TRUE(page->menuControl()->isVisible());
    Clock::advance(0.2);
    EXPECT_FALSE(page->menuControl()->isVisible());

    // A single tap leaves with the zoom out.
    page->zoomScrollViewDidSingleTaped(page->zoomScrollView());
    Clock::advance(0.16);
    shot("zoom_out_0.16");
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(navigation->topViewController(), chat);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(UIView::alpha(chat->bubble), 1.0);
}

TEST_P(BrowserScreens, SwipingShowsTheGifAndVideoPagesAndLoadsNeighboursAhead) {
    const auto assets = makeAssets();
    auto* browser = open(assets, 0);
    Clock::advance(1);
    processEvents();
    Clock::advance(0.1);
    processEvents();
    // The picture loaded, so its neighbour (the GIF) loads ahead; the video two away too.
    EXPECT_TRUE(waitFor([&] {
        processEvents();
        return assets[1]->hasUnderlyingAsset();
    }));
    EXPECT_TRUE(assets[2]->hasUnderlyingAsset());

    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    processEvents();
    ASSERT_EQ(browser->currentIndex(), 1);
    auto* gifPage = qobject_cast<WQGifPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(gifPage, nullptr);
    EXPECT_TRUE(gifPage->menuControl()->saveBtn()->isVisible());
    EXPECT_TRUE(gifPage->menuControl()->downloadBtn()->isHidden());
    shot("gif_page");

    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    processEvents();
    ASSERT_EQ(browser->currentIndex(), 2);
    auto* videoPage = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(videoPage, nullptr);
    ASSERT_NE(FakeVideoPlayerEngine::last, nullptr);
    EXPECT_TRUE(videoPage->isPlaying());
    EXPECT_EQ(FakeVideoPlayerEngine::last->source, QUrl::fromLocalFile(library.path() + "/DCIM/clip.mkv"));
    shot("video_page");
    EXPECT_EQ(UIAccessibilityAudit::report(browser->view()).toStdString(), "");

    // Past the last page there is nothing more.
    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    EXPECT_EQ(browser->currentIndex(), 2);
}

TEST_P(BrowserScreens, SavingWritesThePicturesOwnBytesIntoThePhotoLibrary) {
    const auto assets = makeAssets();
    auto* browser = open({assets[1]}, 0);
    Clock::advance(1);
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return assets[1]->hasUnderlyingAsset();
    }));
    const int before = PhotoLibrary::shared().assets().size();
    auto* page = qobject_cast<WQGifPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->menuControl()->saveBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return PhotoLibrary::shared().assets().size() == before + 1; }));
    const PhotoAsset saved = PhotoLibrary::shared().assets().last();
    EXPECT_EQ(fileBytes(saved.filePath), fileBytes(library.path() + "/DCIM/anim.gif"));
    processEvents();
    shot("saved");
}

TEST_P(BrowserScreens, ALongPressOpensTheShareSheetOnceItHasLoaded) {
    // A server that takes the connection and never answers keeps the picture loading.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto slow =
        WQAsset::assetWithURL(QUrl(QStringLiteral("http://127.0.0.1:%1/never.jpg").arg(silent.serverPort())));
    auto* browser = open({slow}, 0);
    Clock::advance(1);
    auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(slow->loadingInProgress());
    page->zoomScrollViewDidLongPressed(page->zoomScrollView());
    EXPECT_EQ(page->shareSheetView(), nullptr);

    const auto assets = makeAssets();
    auto* loaded = open({assets[0]}, 0);
    Clock::advance(1);
    processEvents();
    auto* picturePage = qobject_cast<WQImagePreviewController*>(loaded->currentPreviewCtl());
    picturePage->zoomScrollViewDidLongPressed(picturePage->zoomScrollView());
    picturePage->zoomScrollViewDidLongPressed(picturePage->zoomScrollView());
    ASSERT_NE(picturePage->shareSheetView(), nullptr);
    QStringList titles;
    for (auto* button : picturePage->shareSheetView()->itemButtons()) {
        titles << button->accessibleName() + button->text();
    }
    EXPECT_TRUE(titles.join('|').contains(QStringLiteral("涂鸦")));
    Clock::advance(1);
    shot("share_sheet");
}

TEST_P(BrowserScreens, TheVideoLoopsPausesAndResumesWhereTheUserLeftIt) {
    auto* page = openVideo(2.0);
    ASSERT_NE(page, nullptr);
    FakeVideoPlayerEngine* player = FakeVideoPlayerEngine::last;
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(page->isPlaying());
    EXPECT_EQ(page->playControl()->totalTimeLabel()->text(), "00:02");
    // The placeholder goes once the player plays.
    EXPECT_FALSE(page->placeholder()->isVisible());

    // At the end it starts again from the beginning, and the menu's time follows.
    Clock::advance(2.5);
    EXPECT_TRUE(page->isPlaying());
    EXPECT_GE(player->seeks, 1);
    EXPECT_LT(player->currentTime(), 2.0);
    EXPECT_EQ(page->playControl()->currentTimeLabel()->text(),
              RVVideoPlayMenuView::timeFormatted(int(player->currentTime())));
    // The menu goes 5 s after the page showed.
    EXPECT_TRUE(page->playControl()->isVisible());
    Clock::advance(2);
    EXPECT_FALSE(page->playControl()->isVisible());

    // The menu's button pauses and resumes at the same place.
    page->gestureDetectingView()->setFocus();
    QTest::mouseClick(page->gestureDetectingView(), Qt::LeftButton, {}, QPoint(100, 100));
    Clock::advance(0.5); // the single tap waits for a second tap
    ASSERT_TRUE(page->playControl()->isVisible());
    Clock::advance(0.5);
    QTest::mouseClick(page->playControl()->playBtn(), Qt::LeftButton);
    EXPECT_FALSE(page->isPlaying());
    const double pausedAt = player->currentTime();
    Clock::advance(1);
    QTest::mouseClick(page->playControl()->playBtn(), Qt::LeftButton);
    EXPECT_TRUE(page->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), pausedAt);

    // Background and back: it resumes where it was.
    Clock::advance(0.3);
    AppState::shared().becomeActive();
    AppState::shared().resignActive();
    EXPECT_FALSE(page->isPlaying());
    const double leftAt = player->currentTime();
    AppState::shared().becomeActive();
    Clock::advance(0.01);
    EXPECT_TRUE(page->isPlaying());
    EXPECT_NEAR(player->currentTime(), leftAt, 0.11);
    shot("video_playing");
}

// Paused from its menu, a looping video stays where it was paused while the menu hides by itself
// and the clip's end passes, whatever its player does by itself meanwhile: silent, holding no
// screen, its menu showing 播放 and the paused time. 播放 plays on from there and holds again.
TEST_P(BrowserScreens, APausedLoopingVideoStaysPausedWhateverItsPlayerDoes) {
    using WhenPaused = FakeVideoPlayerEngine::WhenPaused;
    const struct {
        const char* player;
        WhenPaused whenPaused;
    } cases[] = {{"stays paused", WhenPaused::StaysPaused},
                 {"runs on to its end", WhenPaused::RunsOnToItsEnd},
                 {"starts again", WhenPaused::StartsAgain},
                 {"says again it is ready", WhenPaused::SaysReadyAgain}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        FakeVideoPlayerEngine::whenPaused = c.whenPaused;
        auto* page = openVideo(3.0);
        ASSERT_NE(page, nullptr);
        QPointer<FakeVideoPlayerEngine> player = FakeVideoPlayerEngine::last;
        ASSERT_NE(player, nullptr);
        RVVideoPlayMenuView* menu = page->playControl();
        ASSERT_TRUE(page->isPlaying());
        ASSERT_TRUE(menu->isVisible());

        QTest::mouseClick(menu->playBtn(), Qt::LeftButton);
        const double pausedAt = player->currentTime();
        const QString shownAt = menu->currentTimeLabel()->text();
        const int seeks = player->seeks;
        // Past the menu's own hiding and the clip's end, a tenth of a second at a time.
        QString fault;
        for (double t = 0; t < WQVideoPreviewController::kMenuHideSeconds + 3 && fault.isEmpty(); t += 0.1) {
            Clock::advance(0.1);
            if (player->isPlaying() || page->isPlaying()) {
                fault = QStringLiteral("plays");
            } else if (AppState::shared().idleTimerDisabled()) {
                fault = QStringLiteral("holds the screen");
            } else if (menu->playBtn()->accessibleName() != QStringLiteral("播放")) {
                fault = QStringLiteral("the button offers to pause");
            } else if (menu->currentTimeLabel()->text() != shownAt) {
                fault = QStringLiteral("shows ") + menu->currentTimeLabel()->text();
            }
            if (!fault.isEmpty()) {
                fault += QStringLiteral(" %1 s after the pause").arg(t + 0.1, 0, 'f', 1);
            }
        }
        EXPECT_EQ(fault.toStdString(), "");
        EXPECT_EQ(player->seeks, seeks);
        EXPECT_FALSE(menu->isVisible()) << "the menu never hid";

        QTest::mouseClick(page->gestureDetectingView(), Qt::LeftButton, {}, QPoint(100, 100));
        Clock::advance(0.5); // the single tap waits for a second tap
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(menu->playBtn(), Qt::LeftButton);
        Clock::advance(0.01);
        EXPECT_TRUE(page->isPlaying());
        EXPECT_TRUE(AppState::shared().idleTimerDisabled());
        EXPECT_EQ(menu->playBtn()->accessibleName().toStdString(), "暂停");
        EXPECT_NEAR(player->currentTime(), pausedAt, 0.02) << "it did not play on from the pause";

        navigation->popViewController(false);
        Clock::advance(1);
        processEvents();
    }
}

// A click on the progress bar beside the handle seeks to that point and playing goes on, with
// the button still showing it plays.
TEST_P(BrowserScreens, AClickOnTheProgressBarSeeksThereAndKeepsPlaying) {
    auto* page = openVideo(10.0);
    ASSERT_NE(page, nullptr);
    FakeVideoPlayerEngine* player = FakeVideoPlayerEngine::last;
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(page->isPlaying());
    ASSERT_TRUE(page->playControl()->isVisible());

    QSlider* bar = page->playControl()->slider()->slider();
    const int track = bar->width() - RVVideoSlider::kHandleWidth;
    const QPoint at(RVVideoSlider::kHandleWidth / 2 + int(track * 0.75), bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    Clock::advance(0.05);
    processEvents();
    EXPECT_TRUE(page->isPlaying());
    EXPECT_TRUE(page->playControl()->isPlayStatus());
    EXPECT_GE(player->currentTime(), 7.0);
    EXPECT_LT(player->currentTime(), 8.0);
    Clock::advance(0.5);
    EXPECT_TRUE(page->isPlaying());
    EXPECT_GT(player->currentTime(), 7.4);
    shot("video_seeked");
}

INSTANTIATE_TEST_SUITE_P(Profiles, BrowserScreens,
                         ::testing::Values(Profile{"x", &DeviceProfile::iPhoneX},
                                           Profile{"8", &DeviceProfile::iPhone8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BrowserScreens, APageKeepsTheScreenAwakeUntilItGoesOrIsLeftUntouched) {
    const auto assets = makeAssets();
    ASSERT_FALSE(AppState::shared().idleTimerDisabled());
    auto* browser = open(assets, 0);
    Clock::advance(1);
    processEvents();
    auto* page = browser->currentPreviewCtl();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->keepsScreenAwake());
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());

    // Five minutes without a touch let the screen lock again.
    Clock::advance(WQPreviewController::kIdleSeconds - 1);
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
    Clock::advance(2);
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());

    // Leaving a page lets it lock too.
    navigation->popViewController(false);
    processEvents();
    open(assets, 0);
    Clock::advance(1);
    processEvents();
    ASSERT_TRUE(AppState::shared().idleTimerDisabled());
    navigation->popViewController(false);
    Clock::advance(1);
    processEvents();
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
}

TEST_P(BrowserScreens, APlayingVideoKeepsTheScreenAwakePastTheIdleTime) {
    auto* page = openVideo(2.0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isPlaying()); // looping
    Clock::advance(WQPreviewController::kIdleSeconds * 2);
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());

    page->pause();
    Clock::advance(WQPreviewController::kIdleSeconds + 1);
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
}

TEST_P(BrowserScreens, AVideoPageKeepsTheScreenAwakeExactlyWhileItsVideoPlays) {
    auto* page = openVideo(2.0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isPlaying());
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
    QSignalSpy changes(&AppState::shared(), &AppState::idleTimerDisabledChanged);

    // Round the loop: held all the way.
    Clock::advance(2.5);
    ASSERT_TRUE(page->isPlaying());
    EXPECT_TRUE(changes.isEmpty());

    // A pause lets the screen lock at once, a play holds it again.
    page->pause();
    Clock::advance(0.01);
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    EXPECT_FALSE(page->keepsScreenAwake());
    page->play();
    Clock::advance(0.01);
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());

    // A page that does not loop lets go at the end.
    page->setLoopPlay(false);
    Clock::advance(2.5);
    ASSERT_FALSE(page->isPlaying());
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
}

// A player that sits on its last frame, still playing, without saying it ended, has ended: it
// is paused (its sound stream closes), the screen may lock, and a looping page plays it again.
TEST_P(BrowserScreens, AVideoThatSitsOnItsLastFrameHasEndedAndHoldsNothing) {
    FakeVideoPlayerEngine::sticksAtEnd = true;
    auto* page = openVideo(2.0);
    ASSERT_NE(page, nullptr);
    FakeVideoPlayerEngine* player = FakeVideoPlayerEngine::last;
    ASSERT_TRUE(page->isPlaying());
    page->setLoopPlay(false);
    for (int step = 0; step < 30 && player->currentTime() < 2.0; ++step) {
        Clock::advance(0.1);
    }
    ASSERT_EQ(player->currentTime(), 2.0) << "at its end, and sitting there";
    EXPECT_TRUE(player->isPlaying());
    Clock::advance(WQVideoPreviewController::kStuckAtEndSeconds + 0.2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    EXPECT_FALSE(page->playControl()->isPlayStatus()) << "the button offers to play again";
    EXPECT_EQ(page->playControl()->currentTimeLabel()->text(), "00:00");
    shot("video_sat_on_its_end");

    // Looping: round again, held while it plays.
    page->setLoopPlay(true);
    const int seeks = player->seeks;
    page->play();
    Clock::advance(2.0 + WQVideoPreviewController::kStuckAtEndSeconds + 0.2);
    EXPECT_GT(player->seeks, seeks);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_LT(player->currentTime(), 2.0);
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
}

// A file that states a longer duration than its picture has (its sound runs on): the player sits
// on the last frame short of the end, still playing, and says nothing. That is its end: the
// screen is not held by a picture that stands still, and a loop starts again with its time.
TEST_P(BrowserScreens, AVideoWhosePictureEndsShortOfItsStatedLengthEndsThereAndLoopsWithItsTime) {
    FakeVideoPlayerEngine::sticksAtEnd = true;
    FakeVideoPlayerEngine::lastFrameShortBy = 0.5;
    auto* page = openVideo(2.9);
    ASSERT_NE(page, nullptr);
    FakeVideoPlayerEngine* player = FakeVideoPlayerEngine::last;
    const QLabel* current = page->playControl()->currentTimeLabel();
    ASSERT_TRUE(page->isPlaying());
    for (int step = 0; step < 30 && player->currentTime() < 2.4 - 1e-9; ++step) {
        Clock::advance(0.1);
    }
    ASSERT_DOUBLE_EQ(player->currentTime(), 2.4) << "on its last frame, and sitting there";
    EXPECT_EQ(current->text() + " / " + page->playControl()->totalTimeLabel()->text(), "00:02 / 00:02");

    // Round the loop: the time starts again and follows the play.
    const int seeks = player->seeks;
    Clock::advance(WQVideoPreviewController::kStuckAtEndSeconds + 0.2);
    EXPECT_GT(player->seeks, seeks) << "it sat on its last frame for good";
    ASSERT_TRUE(page->isPlaying());
    EXPECT_LT(player->currentTime(), 1.0);
    Clock::advance(1.0);
    EXPECT_EQ(current->text(), RVVideoPlayMenuView::timeFormatted(int(player->currentTime())));
    EXPECT_EQ(current->text(), "00:01");
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());

    // Without the loop it stops there, and the screen may lock.
    page->setLoopPlay(false);
    Clock::advance(1.5 + WQVideoPreviewController::kStuckAtEndSeconds + 0.2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    EXPECT_EQ(current->text(), "00:00");
}

// A received video whose download stops for being larger than its message states ends as a
// failed player does (the player gone, the menu back to preparing, no ring) and the page says why.
TEST_P(BrowserScreens, AVideoWhoseDownloadIsStoppedDropsItsPlayerAndSaysSo) {
    HttpTestServer files;
    files.on(QStringLiteral("/clip.mp4"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, QByteArray(300'000, 'v')};
    });
    RVMessageItem message;
    message.msgType = stored(RVMessageKind::ShortVideo);
    message.fileurl = files.url(QStringLiteral("/clip.mp4")).toString();
    message.filesize = 1000;
    auto video = WQAsset::assetWithMessage(message);
    video->setPlaceholderImage(drawn({320, 180}, QColor("#2E86C1")));
    auto* browser = open({video}, 0);
    Clock::advance(1);
    processEvents();
    auto* page = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return video->videoDownloadWasStopped() && page->player() == nullptr; }));
    const ProgressHUD* hud = ProgressHUD::HUDForView(page->view());
    ASSERT_NE(hud, nullptr);
    const QString said = hud->label()->text() + hud->detailsLabel()->text();
    // Why, and not "try again later": the same answer would stop it again.
    EXPECT_TRUE(said.contains(RVStoppedDownload::kLargerThanStatedText)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("请稍后重试"))) << said.toStdString();
    EXPECT_FALSE(page->bufferingIndicator()->isVisible());
    EXPECT_FALSE(page->playControl()->isPlayStatus());
    EXPECT_FALSE(QFile::exists(video->localFilePath()));
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    Clock::advance(0.3); // the overlay's fade-in
    processEvents();
    shot("video_download_stopped");
}

// Opened on a picture of the platform server, the browser loads the neighbours that server holds
// and asks nothing of those elsewhere: their pages offer "点击加载" (a button, by tap or by the
// keyboard's Return), which fetches that one medium once; the video then plays from its download.
TEST_P(BrowserScreens, ANeighbourElsewhereWaitsForItsOwnTapOnItsPage) {
    HttpTestServer own;
    HttpTestServer elsewhere;
    RVNetwork::setupServer(own.url(QStringLiteral("/")));
    const QByteArray nearPicture = jpegOf(drawn({800, 600}, QColor("#C0392B")));
    const QByteArray farPicture = jpegOf(drawn({800, 600}, QColor("#2E86C1")));
    own.on(QStringLiteral("/files/near.jpg"), [nearPicture](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, nearPicture};
    });
    elsewhere.on(QStringLiteral("/far.jpg"), [farPicture](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, farPicture};
    });
    elsewhere.on(QStringLiteral("/far.mp4"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, QByteArray(3000, 'v')};
    });
    const auto fromMessage = [](int type, const QUrl& url, qint64 size) {
        RVMessageItem item;
        item.msgType = type;
        item.fileurl = url.toString();
        item.filesize = size;
        item.content = WQMessageUtility::imageJsonDataSizeWithWight(800, 600);
        return WQAsset::assetWithMessage(item);
    };
    const QList<WQAssetPtr> assets{
        fromMessage(3, own.url(QStringLiteral("/files/near.jpg")), nearPicture.size()),
        fromMessage(3, elsewhere.url(QStringLiteral("/far.jpg")), farPicture.size()),
        fromMessage(int(stored(RVMessageKind::ShortVideo)), elsewhere.url(QStringLiteral("/far.mp4")), 3000),
    };
    auto* browser = open(assets, 0);
    ASSERT_TRUE(waitForAtRealPace([&] {
        return assets[0]->hasUnderlyingAsset() && assets[1]->waitsForTap() && assets[2]->waitsForTap();
    })) << "the neighbours were not looked at";
    EXPECT_TRUE(elsewhere.requestsFor(QStringLiteral("/far.jpg")).empty());
    EXPECT_TRUE(elsewhere.requestsFor(QStringLiteral("/far.mp4")).empty());

    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    processEvents();
    auto* picturePage = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(picturePage, nullptr);
    RVButton* load = picturePage->tapToLoadButton();
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->isVisible());
    EXPECT_EQ(load->accessibleName(), QStringLiteral("点击加载"));
    EXPECT_EQ(UIAccessibilityAudit::report(browser->view()).toStdString(), "");
    EXPECT_TRUE(UIKeyboardNavigation::focusOrder(&window).contains(UIKeyboardNavigation::Target{load, -1}));
    shot("tap_to_load");
    EXPECT_TRUE(elsewhere.requestsFor(QStringLiteral("/far.jpg")).empty()) << "fetched by paging to it";
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_FALSE(load->isVisible());
    ASSERT_TRUE(waitForAtRealPace([&] { return assets[1]->hasUnderlyingAsset(); }));
    const QColor shown = assets[1]->underlyingImage().pixelColor(600, 150); // off the drawn lines
    EXPECT_NEAR(shown.red(), 0x2E, 24);
    EXPECT_NEAR(shown.blue(), 0xC1, 24);
    EXPECT_EQ(elsewhere.requestsFor(QStringLiteral("/far.jpg")).size(), 1u);

    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    processEvents();
    auto* videoPage = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(videoPage, nullptr);
    ASSERT_NE(videoPage->tapToLoadButton(), nullptr);
    EXPECT_TRUE(videoPage->tapToLoadButton()->isVisible());
    EXPECT_EQ(videoPage->player(), nullptr) << "a player was handed the address";
    QApplication::setActiveWindow(&window);
    UIKeyboardNavigation::shared().focus({videoPage->tapToLoadButton(), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForAtRealPace([&] { return videoPage->isPlaying(); }));
    ASSERT_NE(FakeVideoPlayerEngine::last, nullptr);
    EXPECT_EQ(FakeVideoPlayerEngine::last->source, QUrl::fromLocalFile(assets[2]->localFilePath()));
    EXPECT_EQ(elsewhere.requestsFor(QStringLiteral("/far.mp4")).size(), 1u);
    EXPECT_FALSE(videoPage->tapToLoadButton()->isVisible());
    shot("tapped_video");
    RVNetwork::setupServer(QUrl());
}
