#include "LaunchOptions.h"

#include "AppConfig.h"
#include "AppDelegate.h"
#include "AppState.h"
#include "DesktopNotifications.h"
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "Dispatch.h"
#include "EmbeddedServer.h"
#include "FirstFrameGateOpener.h"
#include "FirstFrameReporter.h"
#include "HeapWarmup.h"
#include "LaunchImages.h"
#include "Log.h"
#include "MemoryRelease.h"
#include "Paths.h"
#include "PlatformServer.h"
#include "RVBootingProtection.h"
#include "RVDatabaseManager.h"
#include "RVLoggerManager.h"
#include "RVUnstoredMessagesNotice.h"
#include "SingleInstance.h"
#include "SystemFont.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "WebContent.h"
#include "WebEngineAccessibility.h"
#include "WebEngineSandbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// How long a second start beside a client that does not answer waits for the notification
// service to take its notice.
constexpr int kNoticeMs = 2000;

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    // The main thread takes some 4.5 MB of fresh memory up to the first frame (at one pixel a
    // point, backing store included).
    heap_warmup::warmInBackground(6 * 1024 * 1024);
    memory_release::limitKeptFreeMemory();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QString error;
    const auto options = LaunchOptions::parse(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (options->help) {
        std::printf("%s", LaunchOptions::helpText().toUtf8().constData());
        return 0;
    }
    system_font::prepareInBackground();
    if (options->offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (web_engine_sandbox::prepare(geteuid() == 0)) {
        std::fprintf(stderr, "lanxu: running as root, web pages open without the browser sandbox\n");
    }
    web_engine_accessibility::prepare();
    WebContent::prepareApplication();
    QApplication::setApplicationName(QStringLiteral("lanxu"));
    QApplication::setOrganizationName(QStringLiteral("lanxutong"));
    QApplication::setApplicationVersion(QStringLiteral(LANXU_VERSION));
    Paths::setHome(options->home);
    // Read on a worker while the application is made; the first to ask waits for it.
    dispatch::globalAsync([] { (void)UserDefaults::standard(); });

    QApplication app(argc, argv);
    const auto configured =
        DeviceSources::parse(AppConfig::string(QStringLiteral("devices"), QStringLiteral("real")));
    DeviceSources::setKind(options->devices.value_or(configured.value_or(DeviceSourceKind::Real)));
    // Before anything of the home is opened or written: a second client would fight the first
    // for the link and write the same store.
    SingleInstance instance(Paths::home());
    switch (instance.claim(arguments.mid(1))) {
    case SingleInstance::Claim::First:
        if (!instance.lockWarning().isEmpty()) {
            std::fprintf(stderr, "lanxu: %s\n", qPrintable(instance.lockWarning()));
        }
        if (!instance.homeWarning().isEmpty()) {
            // What the home holds is shown; what comes is kept where there is room, or fetched again.
            std::fprintf(stderr, "lanxu: %s; starting with what the home holds\n",
                         qPrintable(instance.homeWarning()));
        }
        break;
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::NotAnswered:
        // Started from the desktop, there is no terminal to read the line below.
        DesktopNotifications::shared().showBeforeExit(QStringLiteral("澜序通没有响应"),
                                                      QStringLiteral("已打开的澜序通没有响应，请稍后再试"),
                                                      kNoticeMs);
        std::fprintf(stderr, "lanxu: %s\n", qPrintable(instance.error()));
        return 1;
    case SingleInstance::Claim::Failed:
        std::fprintf(stderr, "lanxu: %s\n", qPrintable(instance.error()));
        return 1;
    }
    // Answers from the link and the web, and what they set off, come after the first frame.
    dispatch::holdUntilFirstFrame();
    system_font::install();
    // Opened on a worker while the launch goes on. Not before the application exists: a damaged
    // file replaced on opening is announced on the main loop.
    dispatch::globalAsync([] { (void)RVDatabaseManager::sharedManager().commonDatabase(); });
    const QString launchImages = Paths::caches() + QStringLiteral("/launch-images.txt");
    LaunchImages::prepareInBackground(launchImages);
    DeviceProfile::setCurrent(DeviceProfile::named(options->device));
    RVLoggerManager::startServer();
    if (!instance.lockWarning().isEmpty()) {
        logWarning(instance.lockWarning());
    }

    std::unique_ptr<EmbeddedServer> embedded;
    QUrl serverUrl = options->server;
    if (serverUrl.isEmpty()) {
        QString startError;
        embedded = EmbeddedServer::start(Paths::home() + QStringLiteral("/server-data"),
                                         EmbeddedServer::messageBoxes(), &startError);
        if (!embedded) {
            std::fprintf(stderr, "lanxu: cannot start the platform server: %s\n", qPrintable(startError));
            return 1;
        }
        embedded->whenStopped([](const QString& reason) {
            std::fprintf(stderr, "lanxu: the platform server stopped: %s\n", qPrintable(reason));
            QCoreApplication::exit(1);
        });
        serverUrl = embedded->server()->baseUrl();
    }
    logInfo(QStringLiteral("platform server %1").arg(serverUrl.toString()));

    AppDelegate::configureServer(serverUrl);
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    AppState::shared().becomeActive();
    if (instance.homeFull()) {
        // Once, as when a message finds no room; over the first screen, once that is drawn.
        dispatch::afterFirstFrame([] { RVUnstoredMessagesNotice::report(); });
    }
    UIWindow& window = *delegate.window();
    FirstFrameGateOpener gateOpener(&window);
    dispatch::afterFirstFrame([launchImages] { LaunchImages::keep(launchImages); });
    std::unique_ptr<FirstFrameReporter> firstFrame;
    if (options->firstFrame) {
        // Nothing is painted before the event loop runs.
        firstFrame = std::make_unique<FirstFrameReporter>(&window, [&sinceMain] {
            std::printf("first frame %.1f ms\n", double(sinceMain.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            // Quitting at the first frame is the measurement, not a launch that crashed: the
            // crash-loop guard must not count it, or repeated runs end on the repair screen.
            RVBootingProtection::resetCrashOnLaunchCount();
            QCoreApplication::quit();
        });
    }
    QObject::connect(&instance, &SingleInstance::anotherStart, &window, [&window](const QStringList& more) {
        logInfo(QStringLiteral("another start on this home (%1)").arg(more.join(QLatin1Char(' ')).left(200)));
        window.bringToFront();
    });

    QTimer screenshotTimer;
    if (!options->screenshot.isEmpty()) {
        const QString path = options->screenshot;
        const QString suffix = QFileInfo(path).suffix();
        const QByteArray format = suffix.isEmpty() ? QByteArray("PNG") : suffix.toLatin1();
        // Written aside and renamed: whoever reads the file never finds half a picture.
        const auto keepPicture = [&window, path, format] {
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && window.grab().save(&file, format.constData())) {
                file.commit();
            }
        };
        QObject::connect(&screenshotTimer, &QTimer::timeout, &window, keepPicture);
        screenshotTimer.start(1000);
        QTimer::singleShot(200, &window, keepPicture);
    }
    return app.exec();
}
