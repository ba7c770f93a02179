// The first video a process opens, on the desktop a user has: a private X display with a window
// manager, a private sound server, Qt Multimedia's GStreamer backend. A process opens one video
// in the media browser the way a chat bubble does and waits for it to play; the test runs many
// such fresh processes, as the first video of a session is where it went wrong.
#include "WQBrowserContainerController.h"
#include "WQBrowserContainerScreen.h"
#include "WQVideoPreviewController.h"

#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "PrivateDesktop.h"
#include "PrivateSoundServer.h"
#include "RVButton.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVScreenRegistry.h"
#include "RVSignedInUser.h"
#include "RVVideoPlayMenuView.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "UIWindow.h"
#include "WQMessageUtility.h"
#include "WQNavigationControllerDelegate.h"
#include "WQTransitionHooks.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

// Set for the fresh processes: the video each opens.
const char* const kVideoVariable = "LANXU_FIRST_VIDEO_FILE";

bool isChild() {
    return !qEnvironmentVariableIsEmpty(kVideoVariable);
}

// The parent starts the desktop and the sound server; its children inherit both.
const QString kDesktopError = isChild() ? QString() : PrivateDesktop::start();

// Whether a stream plays into the private sound server.
bool soundServerPlays() {
    const auto streams = PrivateSoundServer::outputStreams();
    return streams && !streams->isEmpty();
}

// Every core of the machine but one spins while it lives.
class BusyCores {
public:
    BusyCores() {
        for (unsigned i = 1; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
            m_threads.emplace_back([this] {
                while (m_busy.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyCores() {
        m_busy = false;
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> m_busy{true};
    std::vector<std::thread> m_threads;
};

} // namespace

// One fresh process: the video of a sent message (its file on the device) opened from the chat,
// until it plays with sound or a generous time has passed.
TEST(FirstVideoOfAProcess, OpensAndPlays) {
    if (!isChild()) {
        GTEST_SKIP() << "run in fresh processes by FirstVideoOfAProcess.PlaysInEveryFreshProcess";
    }
    TempHome home;
    DeviceSources::setKind(DeviceSourceKind::Real);
    RVSignedInUser::setUid(10001);
    installAnimatedTransitionHooks();
    WQBrowserContainerController::registerScreen();
    UIWindow window;
    auto* chat = new UIViewController;
    auto* navigation = new RVNavigationController(chat);
    navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
    window.resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

    auto message = std::make_shared<RVMessageItem>();
    message->msgType = 8;
    message->guid = QStringLiteral("first-video");
    message->fileurl = QStringLiteral("http://127.0.0.1:9/files/clip.mp4");
    message->filename = QStringLiteral("clip.mp4");
    message->setFilepath(qEnvironmentVariable(kVideoVariable));
    message->content = WQMessageUtility::imageJsonDataSizeWithWight(320, 240);
    UIViewController* screen = RVScreenRegistry::create("WQBrowserContainerController");
    auto* browser = dynamic_cast<WQBrowserContainerController*>(screen);
    ASSERT_NE(browser, nullptr);
    browser->setAssets({{message, nullptr, {}}}, 0);
    navigation->pushViewController(screen, true);

    WQVideoPreviewController* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
        return page && page->player();
    })) << "no player";
    RVVideoPlayMenuView* menu = page->playControl();
    // The time moves and the sound server has the sound; a player that failed is dropped by the
    // page, which then waits for nothing more.
    const auto plays = [&] {
        return page->isPlaying() && menu->currentTimeLabel()->text() != QStringLiteral("00:00") &&
               soundServerPlays();
    };
    waitFor([&] { return !page->player() || plays(); }, 60000);
    EXPECT_TRUE(page->player()) << "the player failed";
    EXPECT_TRUE(plays()) << "time " << menu->currentTimeLabel()->text().toStdString() << " / "
                         << menu->totalTimeLabel()->text().toStdString() << ", button "
                         << menu->playBtn()->accessibleName().toStdString();
    navigation->setDelegate(nullptr);
}

// Fresh processes one after another, each opening one video, with the machine's other cores
// kept busy as a user's often are.
TEST(FirstVideoOfAProcess, PlaysInEveryFreshProcess) {
    if (isChild()) {
        GTEST_SKIP() << "a fresh process runs only OpensAndPlays";
    }
    if (!kDesktopError.isEmpty()) {
        GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
    }
    QString reason;
    if (!PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(test_media::writeVideo(video, QSize(320, 240), 75, true));

    const BusyCores load;
    // More by hand: LANXU_FIRST_VIDEO_RUNS=40.
    const int asked = qEnvironmentVariableIntValue("LANXU_FIRST_VIDEO_RUNS");
    const int runs = asked > 0 ? asked : 8;
    QStringList failures;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kVideoVariable), video);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=FirstVideoOfAProcess.OpensAndPlays")});
        ASSERT_TRUE(child.waitForStarted());
        waitFor([&] { return child.state() == QProcess::NotRunning; }, 120000);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            failures << QStringLiteral("run %1:\n%2").arg(run).arg(QString::fromLocal8Bit(child.readAll()));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}
