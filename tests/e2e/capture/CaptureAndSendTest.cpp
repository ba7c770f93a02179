// A clip recorded with the synthetic camera on the camera screen, opened by name as the composer
// opens it, then sent as a short video through the real send line and upload to the in-process
// platform server; and a doodle drawn, undone and exported.
#include "WQSendMessageManager.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "DisplayLink.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVNetworkNotifications.h"
#include "RVScreenRegistry.h"
#include "RVShortVideoScreen.h"
#include "RVSignedInUser.h"
#include "RVUdpConfig.h"
#include "RVUdpFileTaskManager.h"
#include "ServerHarness.h"
#include "SyntheticCamera.h"
#include "TestSupport.h"
#include "UIWindow.h"
#include "WQShortVideoController.h"
#include "WQShortVideoView.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr int kUid = 10001;
constexpr qint64 kService = 90001;
const QString kSend = QStringLiteral("customer.visitor.msg.send");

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
    RVSignedInUser::setUid(kUid);
    RVUdpConfig::configApp(9, 0);
    RVUdpConfig::setupServer(harness.baseUrl());
    RVUdpFileTaskManager::shared().setupWithProjectType(1, 0);
    RVUdpFileTaskManager::shared().setupFileServerWithBaseUrl(harness.baseUrl());
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    QObject context;
    bool online = false;
    NotificationCenter::defaultCenter().addObserver(RVIMClientNetworkEnableNotification, &context,
                                                    [&online](const Notification&) { online = true; });
    RVIMClientManager::shared().loginWithUid(kUid, harness.issueSession(kUid));
    ASSERT_TRUE(waitFor([&] { return online; }, 10000));

    WQShortVideoController::registerScreen();
    SyntheticCamera::setFrameSize({320, 180});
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
        ASSERT_TRUE(waitFor([&] { return camera->captureCoordinator()->captureSession()->isRunning(); }));
        Clock::advance(0.2);
        QWidget* ring = camera->shortVideoView()->controlView();
        mouse(ring, QEvent::MouseButtonPress);
        Clock::advance(0.6);
        ASSERT_TRUE(waitFor([&] { return !camera->displayLink()->isPaused(); }, 20000));
        for (int tick = 0; tick < 150; ++tick) {
            Clock::advance(1.0 / 60);
        }
        mouse(ring, QEvent::MouseButtonRelease);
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
        Clock::advance(1.0);
        processEvents();
    }
    ASSERT_EQ(item->type, WQCaptureMediaItem::Video);
    EXPECT_EQ(item->resolution, QSizeF(752, 1632));
    EXPECT_EQ(item->duration, 2);

    RVContactItem contact;
    contact.contactId = kService;
    contact.groupId = kService;
    const QString path = item->filePath.toLocalFile();
    const auto message = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        8, contact, {}, QFileInfo(path).fileName(), path, qint64(item->fileSize),
        int(item->resolution.width()), int(item->resolution.height()), {}, false, {});
    WQSendMessageManager sender;
    sender.sendMessage(message, 1);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
            return stored && stored->status == 0;
        },
        30000));
    const QJsonArray sent = harness.get("requests?cmd=" + kSend).value("requests").toArray();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject content =
        QJsonDocument::fromJson(
            sent.first().toObject().value("params").toObject().value("content").toString().toUtf8())
            .object();
    EXPECT_EQ(content.value("type"), "8");
    EXPECT_TRUE(content.value("url").toString().startsWith("http://"));

    RVIMClientManager::shared().logout();
    processEvents();
    RVDatabaseManager::closeUserTableDatabase();
    SyntheticCamera::reset();
    RVSignedInUser::setUid(0);
}
