// The media browser against the in-process platform server: its share sheet opens again after
// each way of closing it, a video page silences a playing voice (and is muted when the chat
// asks), and the pages next to the shown one wait until it has loaded.
#include "WQBrowserContainerController.h"
#include "WQBrowserContainerScreen.h"
#include "WQImagePreviewController.h"
#include "WQPageViewController.h"
#include "WQVideoPreviewController.h"
#include "WQZoomingScrollView.h"

#include "AudioSession.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "ImageLoader.h"
#include "PlatformServer.h"
#include "RVAudioItem.h"
#include "RVAudioPlayer.h"
#include "RVButton.h"
#include "RVImageDisplayMenuView.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVNetwork.h"
#include "RVScreenRegistry.h"
#include "RVSignedInUser.h"
#include "ScreenChecks.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UIView.h"
#include "UIWindow.h"
#include "WQMessageUtility.h"
#include "WQNavigationControllerDelegate.h"
#include "WQShareSheetView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace testing_support;

namespace {

// Holds the function that makes the profile, not a profile: the test list is built before main
// runs, and SetUp calls the function when its test begins.
struct Profile {
    const char* name;
    DeviceProfile (*make)();
};

// Printed by its name: the test's name as CTest lists it holds what GoogleTest prints of the
// parameter, which would otherwise be its bytes, a pointer among them, new in every build.
void PrintTo(const Profile& profile, std::ostream* out) {
    *out << profile.name;
}

// Each test runs once per profile. A plain view controller stands for the chat at the bottom of
// the navigation stack, open() pushes the browser over it, and the files come from a real server
// in this process. Clock moves by hand, so animations and long presses take no real time, while
// downloads do.
class BrowserSheetAndSound : public ::testing::TestWithParam<Profile> {
protected:
    // The profile is set first because the window takes its size from DeviceProfile::current(),
    // and the screen is registered here because open() creates it by name.
    void SetUp() override {
        DeviceProfile::setCurrent(GetParam().make());
        RVSignedInUser::setUid(10001);
        ImageLoader::resetShared();
        RVNetwork::setupServer(harness.baseUrl());
        WQBrowserContainerController::registerScreen();
        const QDir served(harness.server().context().filesDir);
        QDir().mkpath(served.path());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            // Noise keeps the file large, so a slowed download takes seconds.
            QImage picture(400, 300, QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    // The first letter of the name shifts the red channel, so the three pictures
                    // differ: at (10, 20) in a.jpg red is (70 + 260 + 97) % 256 = 171, in b.jpg
                    // 172, while green is 200 and blue 30 in both.
                    picture.setPixel(x, y,
                                     qRgb((x * 7 + y * 13 + name[0]) % 256, (x * y) % 256, (x ^ y) % 256));
                }
            }
            ASSERT_TRUE(picture.save(served.filePath(name), "JPEG", 95));
        }
        // VideoScreenHoldTest gets four seconds with sound from 100 and true, so 25 and false make
        // one second without sound.
        ASSERT_TRUE(test_media::writeVideo(served.filePath("clip.mp4"), QSize(320, 240), 25, false));
        chat = new UIViewController;
        navigation = new RVNavigationController(chat);
        navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
        window.resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        processEvents();
    }
    // Puts back what the whole process shares, so that the next test starts from the same state.
    // It runs before the fixture's members are destroyed, so a voice still playing from a file
    // under home is stopped while that file exists.
    void TearDown() override {
        RVAudioPlayer::stopAudio();
        navigation->setDelegate(nullptr);
        AudioSession::shared().reset();
        RVSignedInUser::setUid(0);
        RVNetwork::setupServer(QUrl());
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    // The name serves as guid, file name and last part of the URL: "a.jpg" becomes the path
    // /files/a.jpg, which is what filesAsked() reports later. No local file path is set, so the
    // page has to fetch the file from the server.
    std::shared_ptr<RVMessageItem> message(int type, const QString& name) {
        auto item = std::make_shared<RVMessageItem>();
        item->msgType = type;
        item->guid = name;
        item->fileurl = harness.baseUrl().resolved(QUrl("/files/" + name)).toString();
        item->filename = name;
        item->width = 400;
        item->height = 300;
        item->content = WQMessageUtility::imageJsonDataSizeWithWight(400, 300);
        return item;
    }
    // Names ending in .mp4 become messages of type 8, all others type 3. The screen is reached
    // through two types: WQBrowserContainerScreen takes the settings, and the controller is
    // returned for the checks. Muting and assets are set before the push, so the pages are made
    // with both known.
    WQBrowserContainerController* open(const QStringList& names, int initialIndex, bool muted = false) {
        QList<WQBrowserAssetSource> sources;
        for (const QString& name : names) {
            sources.append({message(name.endsWith(".mp4") ? 8 : 3, name), nullptr, {}});
        }
        UIViewController* screen = RVScreenRegistry::create("WQBrowserContainerController");
        auto* browser = dynamic_cast<WQBrowserContainerController*>(screen);
        auto* asScreen = dynamic_cast<WQBrowserContainerScreen*>(screen);
        asScreen->setMuted(muted);
        asScreen->setAssets(sources, initialIndex);
        navigation->pushViewController(screen, true);
        // One virtual second for the animated push, so that callers find the browser settled.
        Clock::advance(1);
        return browser;
    }
    // Gives false when the time runs out, so callers assert the result; without that a later check
    // would run on a page that has not loaded.
    static bool waitLoaded(const std::function<bool()>& done, int ms = 30000) {
        return waitForAtRealPace(done, ms);
    }
    // The paths of the files the server was asked for, oldest first.
    QStringList filesAsked() {
        QStringList paths;
        // Repeated requests are kept, so a picture fetched twice counts twice.
        for (const QJsonValue& entry : harness.get("requests?cmd=file.get").value("requests").toArray()) {
            paths.append(entry.toObject().value("params").toObject().value("path").toString());
        }
        return paths;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // window goes before the server, the virtual time and the home directory.
    TempHome home;
    VirtualTimeScope time;
    ServerHarness harness;
    UIWindow window;
    UIViewController* chat = nullptr;
    RVNavigationController* navigation = nullptr;
};

} // namespace

// For each way of closing, the sheet is opened and closed that way, then opened by the button and
// by a long press in turn, with hideShareSheetHandle() between them. A page that kept a stale
// sheet after closing would fail at the next opening.
TEST_P(BrowserSheetAndSound, TheShareSheetOpensAgainAfterEachWayOfClosingIt) {
    WQBrowserContainerController* browser = open({"a.jpg"}, 0);
    auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitLoaded([&] { return page->asset()->hasUnderlyingAsset(); }));
    Clock::advance(0.1);

    // The menu hides by itself after some seconds, so it is shown again before each click on its
    // button.
    const auto openByMore = [&] {
        page->showMenuControl();
        QTest::mouseClick(page->menuControl()->moreBtn(), Qt::LeftButton);
    };
    // The virtual second between press and release is what makes this a long press; without it the
    // picture would get a plain click.
    const auto openByLongPress = [&] {
        QWidget* picture = page->zoomScrollView()->assetImageView();
        QTest::mousePress(picture, Qt::LeftButton, {}, picture->rect().center());
        Clock::advance(1.0);
        QTest::mouseRelease(picture, Qt::LeftButton, {}, picture->rect().center());
        processEvents();
    };
    // Compares the whole text, line break included, so the save item is found as "保存到\n手机". Gives
    // null when no button matches.
    const auto button = [](WQShareSheetView* sheet, const QString& text) -> QAbstractButton* {
        for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    };
    const struct {
        const char* way;
        std::function<void()> open;
        std::function<void(WQShareSheetView*)> close;
    } ways[] = {
        {"cancel", openByMore,
         [&](WQShareSheetView* sheet) {
             QTest::mouseClick(button(sheet, QStringLiteral("取消")), Qt::LeftButton);
         }},
        {"the dimmed part", openByLongPress,
         [](WQShareSheetView* sheet) {
             // Clicks the sheet's own widget near its top edge, halfway across, clear of the
             // buttons.
             QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 20));
         }},
        {"an item", openByMore,
         [&](WQShareSheetView* sheet) {
             QTest::mouseClick(button(sheet, QStringLiteral("保存到\n手机")), Qt::LeftButton);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.open();
        // Closing may delete the sheet. The QPointer then turns null, so the check after closing
        // can accept either a deleted sheet or a hidden one without touching freed memory.
        QPointer<WQShareSheetView> sheet = page->shareSheetView();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isShowing());
        // One picture per profile is enough, so it is taken on the first way alone. The
        // std::string makes this a comparison of text, not of pointers.
        if (std::string(way.way) == "cancel") {
            saveScreenshot(&window, QStringLiteral("e2e_browser_share_sheet_%1").arg(GetParam().name));
        }
        way.close(sheet);
        // Half a virtual second lets the closing animation end, and the events after it let the
        // sheet be cleaned up.
        Clock::advance(0.5);
        processEvents();
        EXPECT_EQ(page->shareSheetView(), nullptr);
        EXPECT_TRUE(!sheet || !sheet->isShowing());
        // Both ways open it again, once.
        openByMore();
        ASSERT_NE(page->shareSheetView(), nullptr);
        EXPECT_TRUE(page->shareSheetView()->isShowing());
        page->hideShareSheetHandle();
        // Checked with no time passing: the page has to forget its sheet at once, not when the
        // animation ends.
        EXPECT_EQ(page->shareSheetView(), nullptr);
        openByLongPress();
        ASSERT_NE(page->shareSheetView(), nullptr);
        EXPECT_TRUE(page->shareSheetView()->isShowing());
        page->hideShareSheetHandle();
        Clock::advance(0.5);
    }
}

TEST_P(BrowserSheetAndSound, AVideoPageSilencesAPlayingVoiceAndPlaysMutedWhenTheChatAsks) {
    const QString wav = home.path() + "/voice.wav";
    // Thirty seconds is long enough that the voice does not end by itself before the browser
    // opens.
    ASSERT_TRUE(test_media::writeTone(wav, "wav", 30.0));
    auto voice = std::make_shared<RVAudioItem>();
    voice->filepath = wav;
    voice->guid = QStringLiteral("voice-guid");
    voice->duration = 30;
    RVAudioPlayer::playAudioWithAudio(voice, {});
    // The voice has to be under way first, or the empty player id checked below would prove
    // nothing.
    ASSERT_TRUE(
        waitLoaded([] { return RVAudioPlayer::audioPlayerCurrentID() == QStringLiteral("voice-guid"); }));
    // Read while the voice plays and before the browser exists; this is the value expected again
    // after the pop.
    const AudioSession::Category before = AudioSession::shared().category();

    // The video page made next to the picture stops the voice at once, and switches the sound to
    // playback.
    WQBrowserContainerController* browser = open({"a.jpg", "clip.mp4"}, 0, true);
    // The picture is the page on screen, so the changes checked next come from the video page
    // beside it, which has not been shown yet.
    ASSERT_NE(qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl()), nullptr);
    EXPECT_TRUE(RVAudioPlayer::audioPlayerCurrentID().isEmpty());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::Playback);

    // Goes forward from index 0 to the clip at index 1.
    browser->pageViewController()->scrollToNeighbour(true);
    Clock::advance(1);
    auto* video = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->muted()) << "the chat's silent play";

    // Leaving the browser gives the sound back as it was.
    navigation->popViewController(true);
    Clock::advance(1);
    processEvents();
    // The result is not checked here, because the comparison below fails with both categories
    // printed.
    waitFor([&] { return AudioSession::shared().category() == before; });
    EXPECT_EQ(AudioSession::shared().category(), before);
}

TEST_P(BrowserSheetAndSound, NeighboursWaitUntilTheShownPageHasLoaded) {
    // Slow enough that the shown picture is on its way while the pages settle.
    harness.post("throttle", {{"bytes_per_second", 20000}});
    // Starts on the middle picture, so there is a neighbour on each side that could load too
    // early.
    WQBrowserContainerController* browser = open({"a.jpg", "b.jpg", "c.jpg"}, 1);
    auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return !filesAsked().isEmpty(); }));
    processEvents(10);
    EXPECT_EQ(filesAsked(), QStringList{"/files/b.jpg"}) << "only the page on screen loads first";
    // Shows that the check above was made while the picture was still loading; had it finished,
    // the neighbours would be free to start.
    ASSERT_FALSE(page->asset()->hasUnderlyingAsset());

    // Zero lifts the limit, so the rest loads at full speed.
    harness.post("throttle", {{"bytes_per_second", 0}});
    ASSERT_TRUE(waitLoaded([&] { return page->asset()->hasUnderlyingAsset(); }));
    ASSERT_TRUE(waitLoaded([&] { return filesAsked().size() == 3; }));
    // Drops b.jpg, which came first, and sorts the other two, as either neighbour may be asked for
    // first.
    QStringList neighbours = filesAsked().mid(1);
    neighbours.sort();
    EXPECT_EQ(neighbours, (QStringList{"/files/a.jpg", "/files/c.jpg"}));
}

// The share sheet from the keyboard: it is a dialog that takes the focus on its first item, with
// the ring, and keeps Tab inside; 保存到手机 closes it, saves, and the focus goes back to the
// button that opened the sheet while 保存成功 is said.
TEST_P(BrowserSheetAndSound, TheShareSheetTakesTheFocusAndSavingGivesItBack) {
    WQBrowserContainerController* browser = open({"a.jpg"}, 0);
    auto* page = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitLoaded([&] { return page->asset()->hasUnderlyingAsset(); }));
    Clock::advance(0.1);
    // Qt reports a focus widget only in an active window, and the checks below rely on it.
    QApplication::setActiveWindow(&window);
    page->showMenuControl();
    RVButton* more = page->menuControl()->moreBtn();
    // The focus starts on the button, so that Return opens the sheet and there is a known place
    // for the focus to go back to.
    UIKeyboardNavigation::shared().focus({more, -1});
    // The label as a screen reader would get it, role included, such as "Button '保存到手机'"; it has
    // no line break, unlike the text on the button.
    const auto focused = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    // Sends the key to the widget with the focus, as a keyboard would, or to the active window
    // when no widget has it.
    const auto key = [](Qt::Key k) {
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), k);
        processEvents();
    };

    // Made just before the key press, so it records what opening the sheet causes: one visit, with
    // no stop on the way to the first item.
    ScreenReaderFocus reader;
    key(Qt::Key_Return);
    WQShareSheetView* sheet = page->shareSheetView();
    ASSERT_NE(sheet, nullptr);
    const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(sheet);
    EXPECT_EQ(element->role(), QAccessible::Dialog);
    EXPECT_EQ(element->text(QAccessible::Name), "分享");
    ASSERT_TRUE(sheet->isAncestorOf(QApplication::focusWidget())) << focused().toStdString();
    EXPECT_EQ(reader.visits().size(), 1) << reader.visits().join(", ").toStdString();
    const QWidget* ring = UIKeyboardNavigation::shared().focusRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    saveScreenshot(&window, QStringLiteral("e2e_browser_share_sheet_focus_%1").arg(GetParam().name));
    QStringList walked;
    // The focus is checked after every Tab, so a single step outside the sheet is caught even if
    // the next one comes back.
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        walked << focused();
        EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget())) << "Tab left the sheet";
    }
    EXPECT_TRUE(walked.contains("Button '保存到手机'")) << walked.join(", ").toStdString();

    // Made before the save starts, so that its announcement cannot be missed.
    ScreenReaderAlerts alerts;
    // The walk above may have ended on any item, so this goes on until the save item has the focus
    // and presses nothing if it is there already. The limit of six keeps a missing item from
    // looping for ever.
    for (int i = 0; i < 6 && focused() != "Button '保存到手机'"; ++i) {
        key(Qt::Key_Tab);
    }
    key(Qt::Key_Return);
    EXPECT_EQ(page->shareSheetView(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), more) << "the focus is on " << focused().toStdString();
    // Waited for in real time only: the menu that holds the focus hides after five virtual
    // seconds, however long the save takes.
    ASSERT_TRUE(waitFor([&] { return alerts.said().join("|").contains("保存成功"); }))
        << alerts.said().join(" | ").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), more) << "the focus is on " << focused().toStdString();
    saveScreenshot(&window, QStringLiteral("e2e_browser_share_sheet_saved_%1").arg(GetParam().name));

    // Escape is the sheet's cancel, and gives the focus back too.
    key(Qt::Key_Return);
    ASSERT_NE(page->shareSheetView(), nullptr);
    key(Qt::Key_Escape);
    EXPECT_EQ(page->shareSheetView(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), more) << "the focus is on " << focused().toStdString();
}

// The last argument names each case by its profile, giving test names that end in /x and /8.
// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Profiles, BrowserSheetAndSound,
                         ::testing::Values(Profile{"x", &DeviceProfile::iPhoneX},
                                           Profile{"8", &DeviceProfile::iPhone8}),
                         [](const auto& info) { return std::string(info.param.name); });
