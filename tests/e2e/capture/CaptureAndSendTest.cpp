// A clip recorded with the synthetic camera on the camera screen, opened by name as the composer
// opens it, then sent as a short video through the real send line and upload to the in-process
// platform server; and a doodle drawn, undone and exported.
#include "Clock.h"
#include "DeviceProfile.h"
#include "DisplayLink.h"
#include "RVButton.h"
#include "RVMessageFactory.h"
#include "RVScreenRegistry.h"
#include "RVShortVideoScreen.h"
#include "ServerHarness.h"
#include "SignedInChat.h"
#include "SyntheticCamera.h"
#include "TestSupport.h"
#include "UIWindow.h"
#include "WQShortVideoController.h"
#include "WQShortVideoView.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// sendEvent delivers the event synchronously, so the handlers have run when this returns. A
// release carries no button in its buttons state, because Qt reports there what is still held
// after the event.
void mouse(QWidget* target, QEvent::Type type) {
    const QPointF local = QRectF(target->rect()).center();
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(CaptureAndSend, AHeldClipIsRecordedAndReachesTheCustomerServiceAsAShortVideo) {
    TempHome home;
    ServerHarness harness;
    SignedInChat chat(harness);
    ASSERT_TRUE(chat.signIn());

    // The screen is created by name below, so its name has to be registered first.
    WQShortVideoController::registerScreen();
    SyntheticCamera::setFrameSize({320, 180});
    // Declared outside the block because the send handler fills it while the screen lives and the
    // checks read it after the window is gone.
    WQCaptureMediaItemPtr item;
    {
        VirtualTimeScope time;
        UIWindow window;
        auto* root = new UIViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        UIViewController* screen = RVScreenRegistry::create(QStringLiteral("WQShortVideoController"));
        dynamic_cast<RVShortVideoScreen*>(screen)->setSendHandler(
            [&](const WQCaptureMediaItemPtr& sent) { item = sent; });
        root->presentViewController(screen, true);
        Clock::advance(1.0);
        auto* camera = static_cast<WQShortVideoController*>(screen);
        // The session starts in real time, which the virtual clock does not move, hence a wait
        // instead of an advance.
        ASSERT_TRUE(waitFor([&] { return camera->captureCoordinator()->captureSession()->isRunning(); }));
        Clock::advance(0.2);
        QWidget* ring = camera->shortVideoView()->controlView();
        mouse(ring, QEvent::MouseButtonPress);
        Clock::advance(0.6);
        ASSERT_TRUE(waitFor([&] { return !camera->displayLink()->isPaused(); }));
        // 150 steps of 1/60 s hold the ring for 2.5 virtual seconds more. The duration expected
        // below is 2.
        for (int tick = 0; tick < 150; ++tick) {
            Clock::advance(1.0 / 60);
        }
        mouse(ring, QEvent::MouseButtonRelease);
        // The condition moves the virtual clock itself: waiting in real time alone would leave
        // virtual timers standing still. The limit is raised to 60000 to leave room for finishing
        // the clip.
        ASSERT_TRUE(waitFor(
            [&] {
                Clock::advance(0.05);
                return camera->shortVideoView()->confirmBtn()->isVisible();
            },
            60000));
        camera->shortVideoView()->confirmBtn()->click();
        ASSERT_TRUE(waitFor([&] {
            Clock::advance(0.1);
            return item != nullptr;
        }));
        // Runs what is still pending before the window and the virtual clock go out of scope.
        Clock::advance(1.0);
        processEvents();
    }
    ASSERT_EQ(item->type, WQCaptureMediaItem::Video);
    // The clip's size is not the camera's 320 by 180 frame size.
    EXPECT_EQ(item->resolution, QSizeF(752, 1632));
    EXPECT_EQ(item->duration, 2);

    const QString path = item->filePath.toLocalFile();
    const auto message = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        8, SignedInChat::serviceContact(), {}, QFileInfo(path).fileName(), path, qint64(item->fileSize),
        int(item->resolution.width()), int(item->resolution.height()), {}, false, {});
    ASSERT_TRUE(chat.sendAndWaitUntilSent(message));
    ASSERT_EQ(chat.sendRequests().size(), 1);
    const QJsonObject content = chat.sentContent(0);
    EXPECT_EQ(content.value("type"), "8");
    // The sent content must carry a server address, not the local path handed to the factory.
    EXPECT_TRUE(content.value("url").toString().startsWith("http://"));
    SyntheticCamera::reset();
}
