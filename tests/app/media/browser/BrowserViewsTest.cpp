// The browser's views on their own: zoom scales and double taps in a 375 x 667 view, the menu
// bars' texts and states, the zoom transition's guard against a zero height, and the video
// engine that plays files of this device only.
#include "HttpTestServer.h"
#include "PhotoLibraryFixture.h"
#include "RVButton.h"
#include "RVImageDisplayMenuView.h"
#include "RVVideoPlayMenuView.h"
#include "RVVideoSlider.h"
#include "WQAsset.h"
#include "WQQtVideoPlayerEngine.h"
#include "WQTranslationScaleTransitionAnimator.h"
#include "WQZoomingScrollView.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "MultimediaModule.h"
#include "NotificationCenter.h"
#include "RingLoadingView.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace {

// The view has the size of the iPhone 8 screen, 375 x 667, and the scales expected below are
// worked out from those two numbers. The current device profile outlives a test, so TearDown sets
// the iPhone X again for whatever runs next. The virtual time scope is the first member, so it is
// built before the view and destroyed after it.
class Zoom : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhone8());
        view.resize(375, 667);
        view.show();
    }
    void TearDown() override { DeviceProfile::setCurrent(DeviceProfile::iPhoneX()); }

    // Shows a picture of the size; a long one is stated as such by its resolution.
    void show(QSize size) {
        // The member holds the asset for as long as the test needs it, since the view is handed
        // only a plain pointer. Resolution and loading come before that hand-over, so the view
        // meets an asset that already has both, and the picture is then updated directly.
        asset = WQAsset::assetWithImage(QImage(size, QImage::Format_RGB32));
        asset->setOriginResolution(size);
        asset->loadUnderlyingAssetAndNotify();
        view.setAsset(asset.get());
        view.updateDisplayImageIfNeed();
    }

    VirtualTimeScope time;
    WQZoomingScrollView view;
    WQAssetPtr asset;
};

} // namespace

TEST_F(Zoom, ScalesFitThePictureAndAllowZoomingToItsPixels) {
    const struct {
        QSize size;
        double minimum;
        double maximum;
    } cases[] = {
        {{200, 100}, 1, 4},         {{3000, 2000}, 0.125, 8},
        {{375, 667}, 1, 4},         {{1000, 1000}, 0.375, 8.0 / 3},
        {{750, 6000}, 0.5, 8.9955}, {{300, 3000}, 0.8, 4.4978},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        // One view serves all the cases, so scales left over from the previous picture would fail
        // the next row.
        show(c.size);
        EXPECT_NEAR(view.minimumZoomScale(), c.minimum, 1e-4);
        EXPECT_NEAR(view.maximumZoomScale(), c.maximum, 1e-4);
        // A newly shown picture starts at its minimum scale.
        EXPECT_NEAR(view.zoomScale(), c.minimum, 1e-4);
    }
}

// The first tap scales until the free edge is filled: 667 / 2000 = 0.3335 for the height of the
// wide picture, 375 / 200 = 1.875 for the width of the small one. The 375 x 667 picture already
// fills both edges, so it goes half way between its limits: (1 + 4) / 2 = 2.5.
TEST_F(Zoom, DoubleTapFillsAnEdgeOrGoesHalfWayAndASecondReturns) {
    const struct {
        QSize size;
        double zoomed;
    } cases[] = {{{3000, 2000}, 667.0 / 2000}, {{200, 100}, 1.875}, {{375, 667}, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()));
        show(c.size);
        // Read before the tap, because this is the scale the second tap has to restore.
        const double minimum = view.zoomScale();
        view.handleDoubleTap(QPointF(c.size.width() / 2.0, c.size.height() / 2.0));
        // The zoom runs on virtual time, so the clock is moved on before the scale is read.
        Clock::advance(1);
        EXPECT_NEAR(view.zoomScale(), c.zoomed, 1e-3);
        // The second tap lands elsewhere on purpose: zooming out does not depend on the point.
        view.handleDoubleTap(QPointF(10, 10));
        Clock::advance(1);
        EXPECT_NEAR(view.zoomScale(), minimum, 1e-6);
    }
}

TEST_F(Zoom, ThePictureStaysCentredWhileSmallerThanTheView) {
    show({200, 100});
    // The margins are (375 - 200) / 2 = 87.5 and (667 - 100) / 2 = 283.5, expected here as the
    // whole numbers 87 and 283.
    EXPECT_EQ(view.assetImageView()->geometry(), QRect(87, 283, 200, 100));
    show({375, 667});
    view.handleDoubleTap(QPointF(100, 100));
    Clock::advance(1);
    // At 2.5 the picture is larger than the view both ways, so no centring margin may remain. The
    // place of the tap shows in the scroll offset instead.
    EXPECT_EQ(view.assetImageView()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_GT(view.contentOffset().x(), 0);
}

TEST_F(Zoom, ProgressReachesTheRingOnlyForItsOwnAssetAndIsClamped) {
    show({200, 100});
    view.showLoadingIndicator();
    auto other = WQAsset::assetWithImage(QImage(2, 2, QImage::Format_RGB32));
    // The asset is cast to QObject first, so the variant carries a plain QObject pointer for the
    // receiver to compare.
    const auto post = [](WQAsset* a, double p) {
        NotificationCenter::defaultCenter().post(
            WQAssetLoadingPregressNotification,
            QVariantMap{{kAssetLoadedProgressKey, p},
                        {kLoadingAssetKey, QVariant::fromValue(static_cast<QObject*>(a))}});
    };
    // Notifications go through one shared centre, so the view also hears of other assets' loading
    // and must tell them apart by the asset in the message.
    post(other.get(), 0.5);
    EXPECT_EQ(view.loadingIndicator()->progress(), 0);
    post(asset.get(), 1.7);
    EXPECT_EQ(view.loadingIndicator()->progress(), 1);
    // This comes after the ring has reached 1, so a reading of 0 proves that the negative value
    // was clamped and not merely ignored.
    post(asset.get(), -0.2);
    EXPECT_EQ(view.loadingIndicator()->progress(), 0);
}

// The limit counts pixels, not sides: 3999 x 4000 is 15,996,000 and stays as it is, while 8000 x
// 2000 is exactly 16,000,000 and shrinks. The result of 3000 x 750 keeps the 4:1 shape.
TEST(ZoomCompression, OnlyPicturesOfSixteenMillionPointsOrMoreAreShrunk) {
    EXPECT_EQ(
        WQZoomingScrollView::compressIfNeededForSourceImage(QImage(3999, 4000, QImage::Format_RGB32)).size(),
        QSize(3999, 4000));
    EXPECT_EQ(
        WQZoomingScrollView::compressIfNeededForSourceImage(QImage(8000, 2000, QImage::Format_RGB32)).size(),
        QSize(3000, 750));
}

// The ratio is the first height over the second, 50 / 200 = 0.25. A zero divisor yields 1, meaning
// no scaling, even for 0 / 0, which would otherwise be not a number.
TEST(TransitionScale, AZeroHeightNeverGivesAnInfiniteScale) {
    EXPECT_EQ(WQTranslationScaleTransitionAnimator::heightRatio(100, 0), 1.0);
    EXPECT_EQ(WQTranslationScaleTransitionAnimator::heightRatio(0, 0), 1.0);
    EXPECT_EQ(WQTranslationScaleTransitionAnimator::heightRatio(50, 200), 0.25);
}

// Units step by 1024: 2048 bytes read 2.00KB and 3 x 1024 x 1024 read 3.00M, while plain bytes
// carry no decimals. A size of zero or below counts as unknown and leaves the title without
// brackets.
TEST(ImageMenu, TheFullSizeButtonNamesTheSize) {
    const struct {
        qint64 bytes;
        QString title;
    } cases[] = {{0, "查看原图"},
                 {-5, "查看原图"},
                 {512, "查看原图(512B)"},
                 {2048, "查看原图(2.00KB)"},
                 {3145728, "查看原图(3.00M)"}};
    RVImageDisplayMenuView menu;
    for (const auto& c : cases) {
        menu.updateDownloadBtnDisplay(true, c.bytes);
        EXPECT_EQ(menu.downloadBtn()->currentTitle(), c.title);
        // The menu itself is never shown, so isVisible would be false in either case; isHidden
        // tells whether the button was hidden explicitly.
        EXPECT_FALSE(menu.downloadBtn()->isHidden());
    }
    menu.updateDownloadBtnDisplay(false, 10);
    EXPECT_TRUE(menu.downloadBtn()->isHidden());
}

namespace {

// Stands in for the page behind the menu and keeps the reported values in order, so a test can
// check both what was sent and how often.
struct MenuRecorder : RVVideoPlayMenuViewDelegate {
    void playMenuDidClickPlayBtn(bool playing) override { plays.append(playing); }
    void playMenuSliderValueDidBegin() override { ++begins; }
    void playMenuDidPlayToTime(double seconds) override { times.append(seconds); }
    void playMenuSliderValueDidEnd() override { ++ends; }
    void playMenuDidClickListBtn() override {}
    void playMenuDidClickCloseBtn() override {}
    void playMenuDidClickMoreBtn() override {}
    QList<bool> plays;
    QList<double> times;
    int begins = 0;
    int ends = 0;
};

} // namespace

// Whole hours are dropped: 3725 seconds are 62 minutes and 5 seconds, and 62 modulo 60 leaves
// "02:05".
TEST(VideoMenu, TimesReadMinutesAndSecondsWithinTheHour) {
    const struct {
        int seconds;
        QString text;
    } cases[] = {{0, "00:00"}, {75, "01:15"}, {3725, "02:05"}, {59, "00:59"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RVVideoPlayMenuView::timeFormatted(c.seconds), c.text);
    }
}

TEST(VideoMenu, ShowsWhatThePageReportsAndHandsBackTheUsersActions) {
    RVVideoPlayMenuView menu;
    MenuRecorder recorder;
    menu.setDelegate(&recorder);
    menu.resize(375, RVVideoPlayMenuView::kHeight);
    menu.show();
    menu.videoPreparing();
    EXPECT_FALSE(menu.slider()->sliderEnabel());
    EXPECT_EQ(menu.currentTimeLabel()->text(), "00:00");
    EXPECT_EQ(menu.totalTimeLabel()->text(), "00:00");

    // The fraction is cut off, not rounded: 75.9 seconds read 01:15. Being ready also enables the
    // slider and puts the menu in the playing state.
    menu.videoReadyPlayWithTotalTime(75.9);
    EXPECT_EQ(menu.totalTimeLabel()->text(), "01:15");
    EXPECT_TRUE(menu.slider()->sliderEnabel());
    EXPECT_TRUE(menu.isPlayStatus());

    // The menu is already playing, so the first click reports false for a pause and the second
    // reports true.
    QTest::mouseClick(menu.playBtn(), Qt::LeftButton);
    QTest::mouseClick(menu.playBtn(), Qt::LeftButton);
    EXPECT_EQ(recorder.plays, (QList<bool>{false, true}));

    menu.videoReadyPlayWithTotalTime(60);
    // Setting the inner slider directly takes the path of a user's move. Half of the steps over a
    // total of 60 seconds must be reported as 30.
    menu.slider()->slider()->setValue(RVVideoSlider::kSteps / 2);
    ASSERT_FALSE(recorder.times.isEmpty());
    EXPECT_DOUBLE_EQ(recorder.times.last(), 30);
    // A value set by the page is not a drag.
    const auto moves = recorder.times.size();
    // If this update were reported back as a move, playback would keep seeking to its own
    // position.
    menu.videoDidUpldateCurrentTime(12);
    EXPECT_EQ(recorder.times.size(), moves);
    EXPECT_EQ(menu.currentTimeLabel()->text(), "00:12");
}

// A screen reader follows the playing time: the time label reads what it shows. (The change event
// itself is Qt's, sent only while a platform screen reader listens, which the offscreen platform
// never has.)
TEST(BrowserViewsTest, APlayingVideosTimeIsToldToAScreenReader) {
    RVVideoPlayMenuView menu;
    menu.resize(375, RVVideoPlayMenuView::kHeight);
    menu.show();
    testing_support::processEvents();
    // The interface is fetched before the time changes, so the later check shows that it reads the
    // label's present text. Qt owns the interface, so it is not deleted here.
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(menu.currentTimeLabel());
    ASSERT_TRUE(label);
    menu.videoReadyPlayWithTotalTime(90);
    menu.videoDidUpldateCurrentTime(65);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("01:05"));
}

// Handed an address, the multimedia backend would fetch it itself, past every bound the client's
// download keeps: the engine fails such an item without asking anything, and plays a file.
TEST(VideoEngine, PlaysAFileOfThisDeviceAndNeverAnAddress) {
    ASSERT_NE(MultimediaModule::backend(), nullptr) << MultimediaModule::missingText().toStdString();
    QTemporaryDir library;
    photo_fixture::write(library.path());
    HttpTestServer server;
    // The server offers the very clip that the second row plays from disk, so the address cannot
    // fail for want of a good file. The handler refers to the directory, which is declared before
    // the server and so outlives it.
    server.on(QStringLiteral("/clip.mkv"), [&library](const HttpTestServer::Request&) {
        QFile clip(library.path() + QStringLiteral("/DCIM/clip.mkv"));
        clip.open(QIODevice::ReadOnly);
        return HttpTestServer::Reply{200, {}, clip.readAll()};
    });
    const struct {
        const char* name;
        QUrl source;
        WQVideoPlayerEngine::ItemStatus status;
    } rows[] = {
        {"an address", server.url(QStringLiteral("/clip.mkv")), WQVideoPlayerEngine::ItemStatus::Failed},
        {"a file of this device", QUrl::fromLocalFile(library.path() + QStringLiteral("/DCIM/clip.mkv")),
         WQVideoPlayerEngine::ItemStatus::ReadyToPlay},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own engine, so the outcome of one source cannot pass for that of the
        // next.
        WQQtVideoPlayerEngine engine;
        engine.setMuted(true);
        engine.setSource(row.source);
        // Waits for any settled status, not the expected one, so a wrong outcome shows up at once
        // in the comparison below and not as a timeout.
        ASSERT_TRUE(waitFor([&] { return engine.status() != WQVideoPlayerEngine::ItemStatus::Unknown; }));
        EXPECT_EQ(engine.status(), row.status);
    }
    // A failed status alone could also follow a download attempt; the empty request list shows
    // that the address was refused before any contact.
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/clip.mkv")).empty());
}
