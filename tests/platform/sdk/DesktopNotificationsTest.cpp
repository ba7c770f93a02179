// Desktop notifications through the freedesktop service on a private session bus.
#include "DesktopNotifications.h"
#include "DeviceSources.h"
#include "PrivateNotificationBus.h"
#include "TestSupport.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "UserNotificationCenter.h"
#include "UserNotificationCenterDelegate.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kBusError = PrivateNotificationBus::startSessionBus(); // before anything opens the bus

class TapRecorder : public UserNotificationCenterDelegate {
public:
    void didReceiveNotificationResponse(const QVariantMap& userInfo,
                                        std::function<void()> completion) override {
        taps.append(userInfo);
        completion();
    }
    QList<QVariantMap> taps;
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kBusError.isEmpty()) {
            GTEST_SKIP() << "no private session bus: " << kBusError.toStdString();
        }
        ASSERT_TRUE(PrivateNotificationBus::shared().isUp())
            << PrivateNotificationBus::shared().error().toStdString();
        PrivateNotificationBus::shared().clear();
        DeviceSources::setKind(DeviceSourceKind::Real);
        UserNotificationCenter::current().setDelegate(&recorder);
    }
    void TearDown() override {
        UserNotificationCenter::current().reset();
        DesktopNotifications::shared().reset();
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
    }
    TapRecorder recorder;
};

TEST_F(DesktopNotificationsTest, TheServiceGetsTheNotificationAndItsActivationIsATapThatRaisesTheWindow) {
    UIWindow window;
    window.makeKeyAndVisible();
    window.showMinimized();
    processEvents();

    const QVariantMap userInfo{
        {"aps", QVariantMap{{"rvPush", QVariantMap{{"pushUrl", "{\"page\":\"vesk://index\"}"}}}}}};
    const QString longText = QString(120, QChar(0x597D));
    DesktopNotifications::shared().show("客服", longText, userInfo);
    auto& bus = PrivateNotificationBus::shared();
    ASSERT_TRUE(waitFor([&] { return bus.calls().size() == 1; }));
    const auto call = bus.calls().first();
    EXPECT_EQ(call.summary, "客服");
    EXPECT_EQ(call.body.size(), 100);
    EXPECT_TRUE(call.body.endsWith(QChar(0x2026)));
    EXPECT_EQ(call.actions.value(0), "default");
    EXPECT_EQ(call.hints.value("category").toString(), "im.received");

    // Wait until the reply's id is known before the click, as a person would.
    processEvents(10);
    bus.invokeAction(call.id + 100, "default"); // someone else's notification
    bus.invokeAction(call.id, "other");
    processEvents(10);
    EXPECT_TRUE(recorder.taps.isEmpty());
    bus.invokeAction(call.id, "default");
    ASSERT_TRUE(waitFor([&] { return recorder.taps.size() == 1; }));
    EXPECT_EQ(recorder.taps.first(), userInfo);
    EXPECT_FALSE(window.isMinimized());
    // A second click on the same notification does nothing more.
    bus.invokeAction(call.id, "default");
    processEvents(10);
    EXPECT_EQ(recorder.taps.size(), 1);
}

TEST_F(DesktopNotificationsTest, WithTheStandInsNothingGoesToTheService) {
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    DesktopNotifications::shared().show("客服", "你好", {});
    processEvents(10);
    EXPECT_EQ(DesktopNotifications::shared().shown().size(), 1);
    EXPECT_TRUE(PrivateNotificationBus::shared().calls().isEmpty());
}

TEST_F(DesktopNotificationsTest, AMessagesMarkupReachesTheServiceAsText) {
    const QString hostile = QStringLiteral(
        "<img src=\"file:///etc/passwd\"/><a href=\"http://evil.example/phish\">点此领取</a> & <b>");
    const QString escaped = QStringLiteral("&lt;img src=\"file:///etc/passwd\"/&gt;&lt;a "
                                           "href=\"http://evil.example/phish\"&gt;点此领取&lt;/a&gt; "
                                           "&amp; &lt;b&gt;");
    struct Case {
        QStringList capabilities;
        QString body;
    };
    const Case cases[] = {
        {{"actions", "body", "body-markup", "body-hyperlinks", "body-images"}, escaped},
        {{"body", "body-markup"}, escaped},
        {{"actions", "body"}, hostile}, // a plain-text service shows the text as it is
        {{}, hostile},
    };
    auto& bus = PrivateNotificationBus::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities.join(',').toStdString());
        bus.clear();
        bus.setCapabilities(c.capabilities);
        DesktopNotifications::shared().show("<b>客服</b>", hostile, {});
        ASSERT_TRUE(waitFor([&] { return bus.calls().size() == 1; }));
        EXPECT_EQ(bus.calls().first().body, c.body);
        // The summary is never markup to a service, so it goes as it is.
        EXPECT_EQ(bus.calls().first().summary, "<b>客服</b>");
    }
}

TEST_F(DesktopNotificationsTest, AShortenedBodyIsEscapedAfterItIsCut) {
    // Cutting after escaping could split an entity; the cut counts the user's characters.
    const QString text = QString(98, QChar(0x597D)) + "<&>";
    const QString body = DesktopNotifications::notificationBody(text, {"body-markup"});
    EXPECT_EQ(body, QString(98, QChar(0x597D)) + "&lt;" + QChar(0x2026));
}

TEST_F(DesktopNotificationsTest, ALongBodyIsCutBetweenCharactersAsTheUserSeesThem) {
    const QString face = QString::fromUcs4(U"\U0001F600"); // one surrogate pair
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one face
    struct Case {
        const char* name;
        QString text;
        QString body;
    };
    const Case cases[] = {
        {"a pair across the cut", QString(98, 'a') + face + "tail", QString(98, 'a') + QChar(0x2026)},
        {"a pair just before it", QString(97, 'a') + face + "tail", QString(97, 'a') + face + QChar(0x2026)},
        {"a joined sequence across it", QString(95, 'a') + family + "tail", QString(95, 'a') + QChar(0x2026)},
        {"plain text", QString(120, 'a'), QString(99, 'a') + QChar(0x2026)},
    };
    auto& bus = PrivateNotificationBus::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.clear();
        DesktopNotifications::shared().show("客服", c.text, {});
        ASSERT_TRUE(waitFor([&] { return bus.calls().size() == 1; }));
        EXPECT_EQ(bus.calls().first().body, c.body);
    }
}

TEST_F(DesktopNotificationsTest, NotificationsOfWhatWasSeenAreTakenBackAndNoOthers) {
    auto& notifications = DesktopNotifications::shared();
    auto& bus = PrivateNotificationBus::shared();
    const auto ofChat = [](qint64 chat) {
        return [chat](const QVariantMap& userInfo) { return userInfo.value("chatId").toLongLong() == chat; };
    };
    notifications.show("张三", "一", {{"chatId", 1}});
    notifications.show("李四", "二", {{"chatId", 2}});
    ASSERT_TRUE(waitFor([&] { return bus.calls().size() == 2; }));
    processEvents(10); // the service's ids are known

    notifications.withdraw(ofChat(1));
    ASSERT_TRUE(waitFor([&] { return bus.closed().size() == 1; }));
    EXPECT_EQ(bus.closed().first(), bus.calls().at(0).id);
    // Taken back once: a second time, or a click on it, does nothing.
    notifications.withdraw(ofChat(1));
    bus.invokeAction(bus.calls().at(0).id, "default");
    processEvents(10);
    EXPECT_EQ(bus.closed().size(), 1);
    EXPECT_TRUE(recorder.taps.isEmpty());

    // Taken back while still on its way: it never stays on the desktop.
    notifications.show("王五", "三", {{"chatId", 3}});
    notifications.withdraw(ofChat(3));
    processEvents(20);
    for (const auto& call : bus.calls()) {
        EXPECT_TRUE(call.body != "三" || bus.closed().contains(call.id));
    }

    // The other conversation's is still live.
    bus.invokeAction(bus.calls().at(1).id, "default");
    ASSERT_TRUE(waitFor([&] { return recorder.taps.size() == 1; }));
    EXPECT_EQ(recorder.taps.first().value("chatId").toLongLong(), 2);
}

} // namespace

// A notice for a process about to end: the service here is this process's own, whose calls are
// not handled while the notice waits, so it is a service that does not answer in time.
TEST_F(DesktopNotificationsTest, ANoticeBeforeExitWaitsForTheServiceOnlyAsLongAsItIsGiven) {
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(DesktopNotifications::shared().showBeforeExit("澜序通没有响应", "请稍后再试", 500));
    EXPECT_LT(waited.elapsed(), 5000);

    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    EXPECT_TRUE(DesktopNotifications::shared().showBeforeExit("澜序通没有响应", "请稍后再试", 500));
    ASSERT_EQ(DesktopNotifications::shared().shown().size(), 1);
    EXPECT_EQ(DesktopNotifications::shared().shown().first().title, "澜序通没有响应");
}
