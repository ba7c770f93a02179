// Customer service sends one message of every kind (picture, GIF, video, voice, file, a picture
// sent as a file, location) through the platform server; the chat shows each bubble with the
// real pixels of its source, on this device and, from the server's record alone, on a second one.
#include "ShellFixture.h"

#include "ProfiledShellFixture.h"

#include "AppDelegate.h"

#include "AudioSession.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "FileOpenWatch.h"
#include "ImageLoader.h"
#include "LocalImageServer.h"
#include "MediaProbe.h"
#include "PlatformServer.h"
#include "ProgressHUD.h"
#include "RVAccountManager.h"
#include "RVAudioPlayer.h"
#include "RVButton.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVImageDisplayMenuView.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVStoppedDownload.h"
#include "ScreenChecks.h"
#include "ServerContext.h"
#include "TestMedia.h"
#include "UIAccessibilityAudit.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "WQAssetsDataSource.h"
#include "WQBaseMessageCell.h"
#include "WQBrowserContainerController.h"
#include "WQImagePreviewController.h"
#include "WQMT_BaseChatController.h"
#include "WQMediaPreviewFetcher.h"
#include "WQMessageOfFileCell.h"
#include "WQMessageOfImageCell.h"
#include "WQMessageOfMapCell.h"
#include "WQMessageOfVideoCell.h"
#include "WQMessageUtility.h"
#include "WQPageViewController.h"
#include "WQStaticMapURL.h"
#include "WQStretchableImageView.h"
#include "WQVideoPreviewController.h"

#include "HttpTestServer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>

#include <optional>

using namespace testing_support;

namespace {

using Message = std::shared_ptr<RVMessageItem>;

constexpr double kLongitude = 121.473701;
constexpr double kLatitude = 31.230416;

// Four solid quarters: sampled at their middles, any wrong picture, a grey box or a mirrored
// one fails.
QImage quarters(QSize size, const QColor (&colours)[4]) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, colours[0]);
    painter.fillRect(w, 0, size.width() - w, h, colours[1]);
    painter.fillRect(0, h, w, size.height() - h, colours[2]);
    painter.fillRect(w, h, size.width() - w, size.height() - h, colours[3]);
    return image;
}

// The source as an aspect-filling view of that size shows it.
QImage filled(const QImage& source, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    const QImage scaled = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
    return out;
}

// The mean channel difference between the view's grab and the source drawn into it, over a grid
// of points inside its inner part: rounded corners, the middle lines where quarters meet and,
// with skipCentre, a play icon or pin left out.
double differenceFromSource(QWidget* view, const QImage& source, bool skipCentre = false) {
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = filled(source, shown.size());
    double total = 0;
    int samples = 0;
    for (const double fx : {0.2, 0.3, 0.4, 0.6, 0.7, 0.8}) {
        for (const double fy : {0.2, 0.3, 0.4, 0.6, 0.7, 0.8}) {
            if (skipCentre && std::abs(fx - 0.5) < 0.2 && std::abs(fy - 0.5) < 0.2) {
                continue;
            }
            const QPoint at(int(fx * shown.width()), int(fy * shown.height()));
            const QColor a = shown.pixelColor(at);
            const QColor b = expected.pixelColor(at);
            total +=
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            samples += 3;
        }
    }
    return samples > 0 ? total / samples : 255;
}

class ChatMediaEndToEnd : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        const QDir files(harness.server().context().filesDir);
        QDir().mkpath(files.path());
        const QColor photoColours[4] = {QColor("#C0392B"), QColor("#2E86C1"), QColor("#F1C40F"),
                                        QColor("#27AE60")};
        photo = quarters({800, 600}, photoColours);
        ASSERT_TRUE(photo.save(files.filePath("photo.jpg"), "JPEG", 92));
        const QColor shotColours[4] = {QColor("#8E44AD"), QColor("#16A085"), QColor("#D35400"),
                                       QColor("#2C3E50")};
        screenshot = quarters({600, 600}, shotColours);
        ASSERT_TRUE(screenshot.save(files.filePath("screen.png"), "PNG"));
        QFile gif(files.filePath("anim.gif"));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(makeGif({QColor("#E74C3C"), QColor("#E74C3C")}, 20, 120));
        gif.close();
        ASSERT_TRUE(test_media::writeVideo(files.filePath("clip.mp4"), QSize(320, 240), 25, false));
        firstFrame = MediaProbe::orientedFrame(files.filePath("clip.mp4"), 0);
        ASSERT_FALSE(firstFrame.isNull());
        ASSERT_TRUE(test_media::writeTone(files.filePath("voice.wav"), "wav", 2.0));
        QFile pdf(files.filePath("report.pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write(QByteArray("%PDF-1.4\n") + QByteArray(2048, ' '));
    }
    void TearDown() override {
        RVAudioPlayer::stopAudio();
        ShellFixture::TearDown();
        AudioSession::shared().reset();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    // A message of that kind from customer service; its guid under the kind.
    void pushKind(const char* kind, QJsonObject body) {
        body.insert("uid", kUid);
        body.insert("from", kService);
        const QJsonObject answer = harness.post("push", body);
        ASSERT_FALSE(answer.value("guid").toString().isEmpty()) << kind;
        guids.insert(QString::fromLatin1(kind), answer.value("guid").toString());
    }

    // One of each kind from customer service; their guids by kind.
    void pushEveryKind() {
        const auto push = [this](const char* kind, const QJsonObject& body) { pushKind(kind, body); };
        push("picture", {{"type", 3}, {"file", "photo.jpg"}});
        push("gif", {{"type", 3}, {"file", "anim.gif"}});
        push("video", {{"type", 8}, {"file", "clip.mp4"}});
        push("voice", {{"type", 5}, {"file", "voice.wav"}});
        push("file", {{"type", 6}, {"file", "report.pdf"}, {"filename", "季度报告.pdf"}});
        push("picture file", {{"type", 6}, {"file", "screen.png"}, {"filename", "截图.png"}});
        push("location", {{"type", 4},
                          {"content", "人民广场"},
                          {"filename", "上海市黄浦区人民大道"},
                          {"longitude", kLongitude},
                          {"latitude", kLatitude}});
    }

    WQBaseMessageCell* cellOf(const QString& kind) {
        const int row = screen->conversation()->indexOfGuid(guids.value(kind));
        if (row < 0) {
            return nullptr;
        }
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                           UITableViewScrollPosition::Middle, false);
        processEvents();
        return qobject_cast<WQBaseMessageCell*>(
            screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }

    // Waits until the view of that kind's bubble shows pixels this close to its source.
    bool showsSource(const QString& kind, const std::function<QWidget*(WQBaseMessageCell*)>& view,
                     const QImage& source, bool skipCentre = false, double tolerance = 18) {
        double last = 255;
        const bool shown = advanceUntil(
            [&] {
                WQBaseMessageCell* cell = cellOf(kind);
                QWidget* target = cell ? view(cell) : nullptr;
                last = target ? differenceFromSource(target, source, skipCentre) : 255;
                return last < tolerance;
            },
            30);
        EXPECT_TRUE(shown) << kind.toStdString() << ": mean difference " << last;
        return shown;
    }

    QImage mapPicture() {
        const QUrl url = WQStaticMapURL::urlForCoordinate(kLongitude, kLatitude);
        return QImage::fromData(harness.http("GET", url.path() + "?" + url.query()).body);
    }

    // Every bubble on this device: pictures, poster and map with their real pixels, the file's
    // name, and the voice plays once it is downloaded.
    void expectEveryBubbleShown(const QString& profile) {
        const auto imageView = [](WQBaseMessageCell* cell) { return cell->messageOfImageCellImageView(); };
        showsSource("picture", imageView, photo);
        const QColor gifColours[4] = {QColor("#E74C3C"), QColor("#E74C3C"), QColor("#E74C3C"),
                                      QColor("#E74C3C")};
        showsSource("gif", imageView, quarters({120, 120}, gifColours));
        showsSource("video", imageView, firstFrame, true, 24);
        showsSource(
            "picture file",
            [](WQBaseMessageCell* cell) { return qobject_cast<WQMessageOfFileCell*>(cell)->typeImageView(); },
            screenshot);
        const QImage map = mapPicture();
        ASSERT_FALSE(map.isNull());
        showsSource(
            "location",
            [](WQBaseMessageCell* cell) {
                return qobject_cast<WQMessageOfMapCell*>(cell)->contentImageView();
            },
            map, true);
        WQBaseMessageCell* file = cellOf("file");
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->messageBackgroudView()->accessibleName().contains(QStringLiteral("季度报告.pdf")));
        saveScreenshot(window(), "e2e_chat_media_" + profile);

        WQBaseMessageCell* voice = cellOf("voice");
        ASSERT_NE(voice, nullptr);
        QTest::mouseClick(voice->messageBackgroudView(), Qt::LeftButton, {},
                          voice->messageBackgroudView()->rect().center());
        EXPECT_TRUE(advanceUntil(
            [&] { return RVAudioPlayer::audioPlayerCurrentID() == guids.value("voice"); }, 30, 0.05));
        RVAudioPlayer::stopAudio();
    }

    void openServiceChat() {
        screen = openChatWith(kService);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(advanceUntil(
            [&] {
                return std::all_of(guids.begin(), guids.end(), [this](const QString& guid) {
                    return screen->conversation()->indexOfGuid(guid) >= 0;
                });
            },
            30));
    }

    // Ends this device's process and account as a phone put away would.
    void putDeviceAway() {
        endProcess();
        RVIMClientManager::shared().logout();
        RVAccountManager::exitAccount();
        RVMessageParserManager::shared().waitUntilIdle();
        processEvents();
        RVDatabaseManager::sharedManager().closeCommonDB();
        ImageLoader::resetShared();
    }

    [[nodiscard]] QWidget* window() const { return screen->navigationController()->view()->window(); }

    // Taps that kind's bubble and waits for the browser it opens to have come in.
    WQBrowserContainerController* openBrowserAt(const QString& kind) {
        WQBaseMessageCell* cell = cellOf(kind);
        EXPECT_NE(cell, nullptr) << kind.toStdString();
        if (!cell) {
            return nullptr;
        }
        QTest::mouseClick(cell->messageBackgroudView(), Qt::LeftButton, {},
                          cell->messageBackgroudView()->rect().center());
        UINavigationController* stack = screen->navigationController();
        WQBrowserContainerController* browser = nullptr;
        EXPECT_TRUE(advanceUntil([&] {
            browser = qobject_cast<WQBrowserContainerController*>(stack->topViewController());
            return browser && browser->currentPreviewCtl() && !stack->isTransitioning();
        })) << "the tap on "
            << kind.toStdString() << " opened no browser";
        return browser;
    }
    void backToChat() {
        UINavigationController* stack = screen->navigationController();
        ASSERT_TRUE(advanceUntil([&] { return !stack->isTransitioning(); }));
        stack->popToViewController(screen, false);
        ASSERT_TRUE(advanceUntil([&] { return stack->topViewController() == screen; }));
    }
    // Pages on to the neighbour and waits until that page is on screen with its load ended.
    static WQPreviewController* pageOn(WQBrowserContainerController* browser, bool forward) {
        const qint64 before = browser->currentIndex();
        browser->pageViewController()->scrollToNeighbour(forward);
        WQPreviewController* page = nullptr;
        EXPECT_TRUE(advanceUntil([&] {
            page = browser->currentPreviewCtl();
            return browser->currentIndex() != before && page && page->asset() &&
                   !page->asset()->loadingInProgress();
        }));
        return page;
    }
    QByteArray servedFile(const QString& name) {
        QFile file(QDir(harness.server().context().filesDir).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QImage photo;
    QImage screenshot;
    QImage firstFrame;
    QHash<QString, QString> guids;
    WQMT_BaseChatController* screen = nullptr;
};

} // namespace

TEST_F(ChatMediaEndToEnd, EveryKindShowsItsRealPixelsHereAndOnASecondDevice) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    ASSERT_NO_FATAL_FAILURE(launchOnMessagesTab(0.6));
    ASSERT_NO_FATAL_FAILURE(openServiceChat());
    // Pushed while the chat is open: each arrives over the link.
    guids.clear();
    pushEveryKind();
    ASSERT_TRUE(advanceUntil(
        [&] {
            return std::all_of(guids.begin(), guids.end(), [this](const QString& guid) {
                return screen->conversation()->indexOfGuid(guid) >= 0;
            });
        },
        30));
    expectEveryBubbleShown("x");

    // The same account from a second home: nothing local, the history from the server.
    putDeviceAway();
    TempHome secondHome;
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    AppDelegate::configureServer(harness.baseUrl());
    ASSERT_NO_FATAL_FAILURE(launchOnMessagesTab(0.6));
    ASSERT_NO_FATAL_FAILURE(openServiceChat());
    expectEveryBubbleShown("8");
}

// On each phone: a picture between two videos, opened by Return on its row, has the viewer give
// the focus to the picture on screen (not to a control of a page laid out beside it), and
// Shift+F10 there opens the picture's menu.
class ChatMediaKeyboard : public ChatMediaEndToEnd, public ::testing::WithParamInterface<DeviceProfile> {
protected:
    // On the profile, a picture between two videos in the chat, opened by Return on its row; its
    // page in the viewer once the viewer has come, else null.
    WQImagePreviewController* openPictureByReturn() {
        DeviceProfile::setCurrent(GetParam());
        launchOnMessagesTab(0.6);
        guids.clear();
        for (const auto& [kind, type, file] :
             {std::tuple{"video before", 8, "clip.mp4"}, std::tuple{"picture", 3, "photo.jpg"},
              std::tuple{"video after", 8, "clip.mp4"}}) {
            const QJsonObject answer =
                harness.post("push", {{"uid", kUid}, {"from", kService}, {"type", type}, {"file", file}});
            guids.insert(QString::fromLatin1(kind), answer.value("guid").toString());
        }
        openServiceChat();
        if (!screen) {
            return nullptr;
        }
        settle(1);
        QApplication::setActiveWindow(window());
        UITableView* table = screen->messageTableView();
        const IndexPath row =
            IndexPath::forRow(screen->conversation()->indexOfGuid(guids.value("picture")), 0);
        table->scrollToRowAtIndexPath(row, UITableViewScrollPosition::Middle, false);
        processEvents();
        UIKeyboardNavigation::shared().focus({table->cellForRowAtIndexPath(row), -1});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        UINavigationController* stack = screen->navigationController();
        WQImagePreviewController* page = nullptr;
        advanceUntil([&] {
            auto* browser = qobject_cast<WQBrowserContainerController*>(stack->topViewController());
            page = browser ? qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl()) : nullptr;
            return page && !stack->isTransitioning();
        });
        return page;
    }
    [[nodiscard]] QString device() const { return GetParam().screenHeight == 812 ? "x" : "8"; }
    // The element with the keyboard's focus, as "Role 'name'".
    [[nodiscard]] static std::string focusedLabel() {
        return UIAccessibilityAudit::label(
                   UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()))
            .toStdString();
    }
};

INSTANTIATE_TEST_SUITE_P(Devices, ChatMediaKeyboard,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

TEST_P(ChatMediaKeyboard, APictureOpenedByReturnHasTheFocusAndShiftF10OpensItsMenu) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    WQImagePreviewController* page = openPictureByReturn();
    ASSERT_NE(page, nullptr) << "Return on the picture opened no viewer";
    EXPECT_TRUE(advanceUntil([&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && page->view()->isAncestorOf(focused);
    })) << "the focus is on "
        << focusedLabel();
    EXPECT_EQ(QApplication::activeWindow(), window()) << "a view of the viewer showed as a window of its own";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    const QRect shown = QRect(focused->mapTo(window(), QPoint(0, 0)), focused->size()) & window()->rect();
    EXPECT_FALSE(shown.isEmpty() || focused->visibleRegion().isEmpty()) << focusedLabel();
    EXPECT_EQ(focusedLabel(), "Button '关闭大图'");
    EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
    saveScreenshot(window(), QStringLiteral("e2e-chat-viewer-focus-%1").arg(device()));

    // The menu is a loaded picture's, as a long press's is: on a busy machine the load may not
    // have ended yet.
    ASSERT_TRUE(advanceUntil([&] { return page->asset() && !page->asset()->loadingInProgress(); }))
        << "the picture never loaded";
    QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(advanceUntil([&] { return page->shareSheetView() && page->shareSheetView()->isVisible(); }))
        << "Shift+F10 opened no menu";
    settle(0.5);
    const QStringList send = elementsSaying(window(), QStringLiteral("发送给"));
    EXPECT_TRUE(!send.isEmpty() && send.first().startsWith(QStringLiteral("Button '发送给")))
        << send.join(", ").toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-chat-viewer-menu-%1").arg(device()));
}

// Tab through the viewer slowly enough that its bar's 5 s run out on the way: each stop is heard
// once (the picture's 关闭大图 one stop, not two) and a button of the bar (查看原图, 保存, 更多)
// shows as long as it has the focus; once the focus has left the bar, the bar hides as before.
TEST_P(ChatMediaKeyboard, TheViewersBarShowsWhileOneOfItsButtonsHasTheFocus) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    WQImagePreviewController* page = openPictureByReturn();
    ASSERT_NE(page, nullptr) << "Return on the picture opened no viewer";
    RVImageDisplayMenuView* bar = page->menuControl();
    ASSERT_NE(bar, nullptr);
    const auto onScreen = [this] {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->isVisible() && !focused->visibleRegion().isEmpty() &&
               window()->rect().contains(QRect(focused->mapTo(window(), QPoint(0, 0)), focused->size()));
    };
    const std::string picture = "Button '关闭大图'";
    ASSERT_TRUE(advanceUntil([&] { return focusedLabel() == picture; })) << focusedLabel();
    // The bar as the page shows it, for its 5 s.
    page->showMenuControl();
    advanceFor(WQZoomingPreviewController::kMenuHideSeconds - 0.5);
    QStringList walked;
    for (int step = 0; step < 6; ++step) {
        AccessibleEvents events;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        processEvents();
        const std::string arrived = focusedLabel();
        walked << QString::fromStdString(arrived);
        EXPECT_EQ(events.focused().join(QStringLiteral(", ")).toStdString(), arrived) << "heard on the way";
        if (arrived == picture) {
            break;
        }
        // Each button of the bar held past the time the bar hides by itself.
        advanceFor(WQZoomingPreviewController::kMenuHideSeconds + 1);
        EXPECT_EQ(focusedLabel(), arrived) << "the focus left by itself";
        EXPECT_TRUE(onScreen()) << arrived << " has the focus out of sight";
        if (arrived == "Button '保存'") {
            saveScreenshot(window(), QStringLiteral("e2e-chat-viewer-bar-focus-%1").arg(device()));
        }
    }
    EXPECT_EQ(walked.join(QStringLiteral(", ")).toStdString(),
              "Button '查看原图(10.64KB)', Button '保存', Button '更多', Button '关闭大图'");
    EXPECT_TRUE(
        advanceUntil([&] { return !bar->isVisible(); }, WQZoomingPreviewController::kMenuHideSeconds + 2))
        << "the bar stays once the focus has left it";
    saveScreenshot(window(), QStringLiteral("e2e-chat-viewer-bar-gone-%1").arg(device()));
}

// Once the viewer's bar has hidden by itself, Tab brings it back and walks it (查看原图, 保存, 更多,
// then the picture), each stop heard once, and Shift+Tab from the picture comes to 更多. The sheet
// 更多 opens keeps the bar, however long it stays, and Escape from it gives the focus back to 更多.
TEST_P(ChatMediaKeyboard, ATabBringsTheHiddenBarBackAndEscapeFromItsSheetReturnsToMore) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    WQImagePreviewController* page = openPictureByReturn();
    ASSERT_NE(page, nullptr) << "Return on the picture opened no viewer";
    RVImageDisplayMenuView* bar = page->menuControl();
    ASSERT_NE(bar, nullptr);
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        processEvents();
    };
    const std::string picture = "Button '关闭大图'";
    ASSERT_TRUE(advanceUntil([&] { return focusedLabel() == picture; })) << focusedLabel();
    ASSERT_TRUE(
        advanceUntil([&] { return !bar->isVisible(); }, WQZoomingPreviewController::kMenuHideSeconds + 2))
        << "the bar never hid";

    QStringList walked;
    for (int step = 0; step < 4; ++step) {
        AccessibleEvents events;
        press(Qt::Key_Tab);
        const std::string arrived = focusedLabel();
        walked << QString::fromStdString(arrived);
        EXPECT_EQ(events.focused().join(QStringLiteral(", ")).toStdString(), arrived) << "heard on the way";
        if (step == 0) {
            EXPECT_TRUE(bar->isVisible()) << "the Tab left the bar hidden";
            saveScreenshot(window(), QStringLiteral("e2e-chat-viewer-bar-back-%1").arg(device()));
        }
    }
    EXPECT_EQ(walked.join(QStringLiteral(", ")).toStdString(),
              "Button '查看原图(10.64KB)', Button '保存', Button '更多', Button '关闭大图'");

    ASSERT_TRUE(
        advanceUntil([&] { return !bar->isVisible(); }, WQZoomingPreviewController::kMenuHideSeconds + 2))
        << "the bar stays once the focus has left it";
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedLabel(), "Button '更多'");
    EXPECT_TRUE(bar->isVisible());
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return page->shareSheetView() && page->shareSheetView()->isVisible(); }))
        << "Return on 更多 opened no sheet";
    advanceFor(WQZoomingPreviewController::kMenuHideSeconds + 1);
    EXPECT_TRUE(bar->isVisible()) << "the bar hid under the sheet";
    press(Qt::Key_Escape);
    ASSERT_TRUE(advanceUntil([&] { return !page->shareSheetView(); })) << "Escape left the sheet open";
    EXPECT_TRUE(advanceUntil([&] { return focusedLabel() == "Button '更多'"; })) << focusedLabel();
    EXPECT_TRUE(bar->isVisible());
    saveScreenshot(window(), QStringLiteral("e2e-chat-viewer-back-on-more-%1").arg(device()));
}

// A server beside the platform's that messages name: a video's poster there never ends, a
// picture's reduced copy there is whole. Opening the chat asks it nothing; the tap that opens the
// video fetches its poster, which is stopped (nothing of it kept) and not asked again by the next
// opening; "点击加载" fetches the picture's. At that next opening every preview the chat showed,
// the platform server's too, comes from the cache (pictures put there in their place show), not
// from another fetch.
TEST_F(ChatMediaEndToEnd, PreviewsElsewhereWaitForATapAndNoneIsFetchedAgainAtTheNextOpening) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    HttpTestServer elsewhere;
    ASSERT_NO_FATAL_FAILURE(launchOnMessagesTab(0.6));
    guids.clear();
    pushKind("video", {{"type", 8}, {"file", "clip.mp4"}});
    pushKind("picture", {{"type", 3}, {"file", "photo.jpg"}});
    pushKind("far video",
             {{"type", 8},
              {"content", QJsonObject{{"url", elsewhere.url("/files/far.mp4").toString()}, {"size", 1000}}}});
    pushKind("far picture", {{"type", 3},
                             {"content", QJsonObject{{"url", elsewhere.url("/files/far.jpg").toString()},
                                                     {"size", 200000},
                                                     {"width", 800},
                                                     {"height", 600}}}});
    ASSERT_NO_FATAL_FAILURE(openServiceChat());
    const auto stored = [this](const char* kind) {
        return RVMessageDBHelper::selectMessageWithGuid(guids.value(QString::fromLatin1(kind)));
    };
    const auto posterOf = [](const Message& video) {
        const QStringList size = WQMessageUtility::calculateCellVideoSizeWithMessage(*video);
        return QUrl(WQMessageOfVideoCell::serverPosterURL(video->fileurl, int(size.value(0).toFloat()),
                                                          int(size.value(1).toFloat())));
    };
    const auto reducedCopyOf = [](const Message& picture) {
        return QUrl(WQMessageUtility::resizeImageSizeWithImageUrl(picture->fileurl, 1));
    };
    const Message farVideo = stored("far video");
    const Message farPicture = stored("far picture");
    ASSERT_TRUE(farVideo && farPicture);
    const QUrl farPoster = posterOf(farVideo);
    const QUrl farCopy = reducedCopyOf(farPicture);
    elsewhere.on(farPoster.path(), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, "p", -1, false, 1LL << 40, 0, true};
    });
    QFile photoFile(QDir(harness.server().context().filesDir).filePath("photo.jpg"));
    ASSERT_TRUE(photoFile.open(QIODevice::ReadOnly));
    elsewhere.on(farCopy.path(), [bytes = photoFile.readAll()](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, bytes};
    });

    const auto imageView = [](WQBaseMessageCell* cell) { return cell->messageOfImageCellImageView(); };
    showsSource("video", imageView, firstFrame, true, 24);
    showsSource("picture", imageView, photo);
    const auto offersToLoad = [&] {
        auto* cell = qobject_cast<WQMessageOfImageCell*>(cellOf("far picture"));
        return cell && cell->loadFailLabelIfMade() && cell->loadFailLabelIfMade()->isVisible();
    };
    ASSERT_TRUE(advanceUntil(offersToLoad));
    EXPECT_TRUE(elsewhere.requestsFor(farPoster.path()).empty()) << "fetched by opening the chat";
    EXPECT_TRUE(elsewhere.requestsFor(farCopy.path()).empty()) << "fetched by opening the chat";

    WQBaseMessageCell* farVideoCell = cellOf("far video");
    ASSERT_NE(farVideoCell, nullptr);
    QTest::mouseClick(farVideoCell->messageBackgroudView(), Qt::LeftButton, {},
                      farVideoCell->messageBackgroudView()->rect().center());
    ASSERT_TRUE(advanceUntil([&] { return !elsewhere.requestsFor(farPoster.path()).empty(); }, 30));
    // An opening joins the fetch under way, or finds it stopped: either way it learns the end.
    std::optional<WQMediaPreviewFetcher::Outcome> outcome;
    WQMediaPreviewFetcher::shared().fetch(
        farPoster, WQMediaPreviewFetcher::Kind::Poster, 1000, false, nullptr,
        [&outcome](WQMediaPreviewFetcher::Outcome answer) { outcome = answer; });
    ASSERT_TRUE(advanceUntil([&] { return outcome.has_value(); }, 30));
    EXPECT_EQ(*outcome, WQMediaPreviewFetcher::Outcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(WQMediaPreviewFetcher::cachePath(farPoster)));
    UINavigationController* stack = screen->navigationController();
    ASSERT_TRUE(advanceUntil([&] { return !stack->isTransitioning(); }));
    stack->popToViewController(screen, false);
    ASSERT_TRUE(advanceUntil([&] { return stack->topViewController() == screen; }));

    auto* farPictureCell = qobject_cast<WQMessageOfImageCell*>(cellOf("far picture"));
    ASSERT_NE(farPictureCell, nullptr);
    QTest::mouseClick(farPictureCell->loadFailLabelIfMade(), Qt::LeftButton);
    showsSource("far picture", imageView, photo);
    ASSERT_TRUE(advanceUntil([&] { return !stack->isTransitioning(); }));
    stack->popToViewController(screen, false);
    saveScreenshot(window(), "e2e_chat_previews_elsewhere");

    // In the cache, each preview a bubble takes from there (a picture's finest copy kept, which
    // the viewer may have fetched meanwhile) is swapped for a green one; the pictures in memory go.
    const auto keptCopyOf = [](const Message& picture) {
        return QUrl(picture->sdCacheURL([](const QString& candidate) {
            return ImageLoader::shared().diskImageExistsForURL(QUrl(candidate));
        }));
    };
    QImage green(320, 240, QImage::Format_RGB32);
    green.fill(QColor("#1E8449"));
    for (const QUrl& url :
         {posterOf(stored("video")), keptCopyOf(stored("picture")), keptCopyOf(farPicture)}) {
        const QString path = WQMediaPreviewFetcher::cachePath(url);
        ASSERT_TRUE(QFileInfo::exists(path)) << url.toString().toStdString();
        ASSERT_TRUE(green.save(path, "PNG"));
    }
    ImageLoader::shared().clearMemory();
    stack->popToRootViewController(false);
    ASSERT_TRUE(advanceUntil([&] { return !stack->isTransitioning(); }));
    ASSERT_NO_FATAL_FAILURE(openServiceChat());
    showsSource("video", imageView, green, true, 24);
    showsSource("picture", imageView, green);
    showsSource("far picture", imageView, green);
    EXPECT_EQ(elsewhere.requestsFor(farPoster.path()).size(), 1u) << "the stopped poster was asked again";
    EXPECT_EQ(elsewhere.requestsFor(farCopy.path()).size(), 1u);
}

// Messages name media at another address whose answers run to 20 MiB and on. The tap on a
// picture file fetches that picture alone, within what its message states; its neighbours there
// in the browser ask nothing (not their full size, reduced copy or video) and their pages offer
// "点击加载" instead, as their bubbles do.
TEST_F(ChatMediaEndToEnd, ATapFetchesOnlyThatMediumAndItsNeighboursElsewhereWaitForTheirOwn) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    HttpTestServer elsewhere;
    ASSERT_NO_FATAL_FAILURE(launchOnMessagesTab(0.6));
    guids.clear();
    const QByteArray photoBytes = servedFile("photo.jpg");
    const auto farContent = [&elsewhere](const QString& path, qint64 size, QSize shown) {
        return QJsonObject{{"url", elsewhere.url(path).toString()},
                           {"size", QString::number(size)},
                           {"width", QString::number(shown.width())},
                           {"height", QString::number(shown.height())}};
    };
    constexpr qint64 kTwentyMiB = 20LL << 20;
    pushKind("far picture", {{"type", 3}, {"content", farContent("/far/one.jpg", kTwentyMiB, {4000, 3000})}});
    QJsonObject fileContent = farContent("/tapped/shot.jpg", photoBytes.size(), {800, 600});
    fileContent.insert("filename", QStringLiteral("截图.jpg"));
    pushKind("far picture file",
             {{"type", 6}, {"filename", QStringLiteral("截图.jpg")}, {"content", fileContent}});
    pushKind("far video", {{"type", 8}, {"content", farContent("/far/two.mp4", kTwentyMiB, {320, 240})}});
    ASSERT_NO_FATAL_FAILURE(openServiceChat());
    const auto serve = [&elsewhere](const QString& path, const QByteArray& bytes) {
        elsewhere.on(path, [bytes](const HttpTestServer::Request&) {
            return HttpTestServer::Reply{200, {}, bytes};
        });
    };
    const auto serveTwentyMiB = [&elsewhere](const QString& path) {
        elsewhere.on(path, [](const HttpTestServer::Request&) {
            return HttpTestServer::Reply{200, {}, "p", -1, false, kTwentyMiB};
        });
    };
    // The picture file's small copy for its bubble, its reduced copy and full size for the browser.
    const QString tapped = elsewhere.url("/tapped/shot.jpg").toString();
    for (const QString& copy : {tapped, WQMessageUtility::resizeImageSizeWithImageUrl(tapped, 1),
                                WQAsset::reducedURL(QUrl(tapped)).toString()}) {
        serve(QUrl(copy).path(), photoBytes);
    }
    for (const QString& path : {QStringLiteral("/far/one.jpg"), QStringLiteral("/far/one.jpg_960x960.jpg"),
                                QStringLiteral("/far/two.mp4")}) {
        serveTwentyMiB(path);
    }

    WQBrowserContainerController* browser = openBrowserAt("far picture file");
    ASSERT_NE(browser, nullptr);
    const WQAssetsDataSource& assets = browser->assetsDataSource();
    ASSERT_EQ(assets.numberOfAssets(), 3);
    ASSERT_EQ(browser->currentIndex(), 1);
    // Shown, the picture lets its neighbours load ahead: each ends at once, waiting for a tap.
    ASSERT_TRUE(advanceUntil(
        [&] {
            return assets.assetAtIndex(1)->hasUnderlyingAsset() && assets.assetAtIndex(0)->waitsForTap() &&
                   assets.assetAtIndex(2)->waitsForTap();
        },
        30));
    QStringList asked;
    for (const auto& request : elsewhere.requests()) {
        EXPECT_TRUE(request.path.startsWith("/tapped/")) << request.path.toStdString() << " was asked";
        EXPECT_FALSE(asked.contains(request.path)) << request.path.toStdString() << " was asked twice";
        asked << request.path;
    }
    EXPECT_LT(elsewhere.bytesWritten(), kTwentyMiB);

    for (const bool forward : {true, false, false}) {
        WQPreviewController* page = pageOn(browser, forward);
        ASSERT_NE(page, nullptr);
        if (page->asset() == assets.assetAtIndex(1)) {
            continue;
        }
        ASSERT_TRUE(
            advanceUntil([&] { return page->tapToLoadButton() && page->tapToLoadButton()->isVisible(); }));
        saveScreenshot(window(), forward ? "e2e_chat_far_video_waits" : "e2e_chat_far_picture_waits");
    }
    for (const auto& request : elsewhere.requests()) {
        EXPECT_TRUE(request.path.startsWith("/tapped/"))
            << request.path.toStdString() << " was asked by paging";
    }
}

// A tapped video elsewhere is fetched once, by the client's own download within what its
// message states; the player plays that download and never asks the address itself. One whose
// answer runs past its stated size is stopped there and says so, with nothing kept.
TEST_F(ChatMediaEndToEnd, ATappedVideoPlaysFromItsOwnDownloadTheOnlyRequestForItsAddress) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    HttpTestServer elsewhere;
    ASSERT_NO_FATAL_FAILURE(launchOnMessagesTab(0.6));
    guids.clear();
    const QByteArray clip = servedFile("clip.mp4");
    ASSERT_FALSE(clip.isEmpty());
    const auto videoAt = [&elsewhere](const QString& path, qint64 size) {
        return QJsonObject{{"url", elsewhere.url(path).toString()},
                           {"size", QString::number(size)},
                           {"width", "320"},
                           {"height", "240"}};
    };
    pushKind("stated short", {{"type", 8}, {"content", videoAt("/v/short.mp4", 1000)}});
    pushKind("playable", {{"type", 8}, {"content", videoAt("/v/clip.mp4", clip.size())}});
    ASSERT_NO_FATAL_FAILURE(openServiceChat());
    elsewhere.on("/v/short.mp4", [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, "v", -1, false, 20LL << 20};
    });
    elsewhere.on("/v/clip.mp4", [clip](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, clip};
    });

    const int closedBefore = elsewhere.closedConnections();
    WQBrowserContainerController* browser = openBrowserAt("stated short");
    ASSERT_NE(browser, nullptr);
    auto* page = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    const WQAssetPtr shortVideo = page->asset();
    ASSERT_TRUE(advanceUntil([&] { return shortVideo->videoDownloadWasStopped(); }, 30));
    ASSERT_TRUE(advanceUntil([&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(page->view());
        return hud && (hud->label()->text() + hud->detailsLabel()->text())
                          .contains(RVStoppedDownload::kLargerThanStatedText);
    }));
    EXPECT_TRUE(advanceUntil([&] { return elsewhere.closedConnections() > closedBefore; }));
    EXPECT_EQ(elsewhere.requestsFor("/v/short.mp4").size(), 1u);
    EXPECT_EQ(page->player(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(shortVideo->localFilePath()));
    EXPECT_LT(elsewhere.bytesWritten(), 20LL << 20);
    ASSERT_NO_FATAL_FAILURE(backToChat());

    browser = openBrowserAt("playable");
    ASSERT_NE(browser, nullptr);
    page = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->isPlaying(); }, 30))
        << "the downloaded video did not play: downloaded " << page->asset()->hasUnderlyingAsset()
        << ", a player " << (page->player() != nullptr);
    EXPECT_EQ(elsewhere.requestsFor("/v/clip.mp4").size(), 1u) << "the player fetched the address too";
    EXPECT_EQ(QFileInfo(page->asset()->localFilePath()).size(), clip.size());
    saveScreenshot(window(), "e2e_chat_far_video_plays");
}

// Messages that name files of this device (a picture, a picture sent as a file, a video): the
// chat, the browser opened on each and paged through, its save and the video page open none of
// them, while a read by the test itself is seen.
TEST_F(ChatMediaEndToEnd, NoFileAMessageNamesIsOpened) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    const QString picture = QDir(home.path()).filePath("canary.jpg");
    const QString video = QDir(home.path()).filePath("canary.mp4");
    ASSERT_TRUE(photo.save(picture, "JPEG"));
    ASSERT_TRUE(QFile::copy(QDir(harness.server().context().filesDir).filePath("clip.mp4"), video));
    FileOpenWatch canaries({picture, video});
    ASSERT_TRUE(canaries.isWatching());
    ASSERT_NO_FATAL_FAILURE(launchOnMessagesTab(0.6));
    guids.clear();
    const auto naming = [](const QString& path, qint64 size) {
        return QJsonObject{{"url", QUrl::fromLocalFile(path).toString()},
                           {"size", QString::number(size)},
                           {"width", "800"},
                           {"height", "600"}};
    };
    pushKind("file picture", {{"type", 3}, {"content", naming(picture, QFileInfo(picture).size())}});
    QJsonObject asFile = naming(picture, QFileInfo(picture).size());
    asFile.insert("filename", QStringLiteral("截图.jpg"));
    pushKind("file picture file",
             {{"type", 6}, {"filename", QStringLiteral("截图.jpg")}, {"content", asFile}});
    pushKind("file video", {{"type", 8}, {"content", naming(video, QFileInfo(video).size())}});
    ASSERT_NO_FATAL_FAILURE(openServiceChat());
    settle(1);

    // A picture bubble whose picture failed takes the tap as "点击加载": its page is reached by
    // paging from the picture file's.
    WQBrowserContainerController* browser = openBrowserAt("file picture file");
    ASSERT_NE(browser, nullptr);
    auto* picturePage = qobject_cast<WQImagePreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(picturePage, nullptr);
    ASSERT_TRUE(advanceUntil(
        [&] { return !picturePage->asset()->loadingInProgress() && picturePage->menuControl(); }));
    EXPECT_FALSE(picturePage->asset()->hasUnderlyingAsset());
    QTest::mouseClick(picturePage->menuControl()->saveBtn(), Qt::LeftButton);
    EXPECT_TRUE(advanceUntil([&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(picturePage->view());
        return hud &&
               (hud->label()->text() + hud->detailsLabel()->text()).contains(QStringLiteral("保存失败"));
    })) << "saving a picture nobody could load did not fail";
    for (const bool forward : {false, true, true}) {
        WQPreviewController* page = pageOn(browser, forward);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->asset()->hasUnderlyingAsset());
        EXPECT_FALSE(page->tapToLoadButton() && page->tapToLoadButton()->isVisible())
            << "no tap could load it";
        if (auto* videoPage = qobject_cast<WQVideoPreviewController*>(page)) {
            EXPECT_EQ(videoPage->player(), nullptr);
        }
    }
    ASSERT_NO_FATAL_FAILURE(backToChat());

    browser = openBrowserAt("file video");
    ASSERT_NE(browser, nullptr);
    auto* videoPage = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
    ASSERT_NE(videoPage, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return !videoPage->asset()->loadingInProgress(); }));
    settle(1);
    EXPECT_EQ(videoPage->player(), nullptr);
    EXPECT_FALSE(videoPage->isPlaying());

    EXPECT_EQ(canaries.opens(), 0);
    QFile reread(video);
    ASSERT_TRUE(reread.open(QIODevice::ReadOnly));
    EXPECT_EQ(canaries.opens(video), 1) << "the watch sees an open";
}
