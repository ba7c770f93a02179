#include "AppConfig.h"
#include "AppState.h"
#include "DesktopUrlOpener.h"
#include "DeviceProfile.h"
#include "NotificationCenter.h"
#include "Permissions.h"
#include "SecureStore.h"
#include "TestSupport.h"
#include "UrlOpener.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using testing_support::TempHome;
using testing_support::waitFor;

TEST(DeviceProfile, NotchedDefaultAndTheSmallerPhone) {
    const auto x = DeviceProfile::named("x");
    EXPECT_EQ(x.screenSize(), QSize(375, 812));
    EXPECT_EQ(x.topBarHeight(), 88);
    EXPECT_EQ(x.bottomBarHeight(), 83);
    const auto eight = DeviceProfile::named("8");
    EXPECT_EQ(eight.screenSize(), QSize(375, 667));
    EXPECT_EQ(eight.topBarHeight(), 64);
    EXPECT_FALSE(eight.hasBottomInset());
}

TEST(AppState, TransitionsPostTheirNotificationsInOrder) {
    // From the state a process starts in, whatever an earlier case left behind.
    auto& state = AppState::shared();
    state.enterBackground();
    state.enterForeground();
    ASSERT_EQ(state.state(), AppState::State::Inactive);
    QObject observer;
    QStringList seen;
    auto& center = NotificationCenter::defaultCenter();
    for (const QString& name :
         {AppState::DidBecomeActiveNotification, AppState::WillResignActiveNotification,
          AppState::DidEnterBackgroundNotification, AppState::WillEnterForegroundNotification}) {
        center.addObserver(name, &observer, [&](const Notification& n) { seen << n.name; });
    }
    state.becomeActive();
    state.enterBackground();
    state.enterBackground(); // no second transition
    state.enterForeground();
    state.becomeActive();
    EXPECT_EQ(seen, QStringList(
                        {AppState::DidBecomeActiveNotification, AppState::WillResignActiveNotification,
                         AppState::DidEnterBackgroundNotification, AppState::WillEnterForegroundNotification,
                         AppState::DidBecomeActiveNotification}));
    center.removeObserver(&observer);
}

TEST(Permissions, RequestAnswersLaterWithTheScriptedOutcome) {
    auto& permissions = Permissions::shared();
    permissions.reset();
    permissions.setStatus(PermissionKind::Camera, AuthorizationStatus::NotDetermined);
    permissions.setRequestAnswer(PermissionKind::Camera, false);
    std::optional<bool> answer;
    permissions.request(PermissionKind::Camera, [&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(permissions.status(PermissionKind::Camera), AuthorizationStatus::Denied);
    permissions.reset();
}

// A number is dialled and copied as written: none is read as a host's address (10086 was
// 0.0.39.102, a landline with a leading 0 an octal one).
TEST(UrlOpener, ATelephoneAddressKeepsTheNumberAsWritten) {
    for (const QString& number :
         {QStringLiteral("10086"), QStringLiteral("4008208820"), QStringLiteral("01012345670"),
          QStringLiteral("13800000001"), QStringLiteral("400-820-8820"), QStringLiteral("+8610086")}) {
        SCOPED_TRACE(number.toStdString());
        for (const QString& scheme : {QStringLiteral("tel"), QStringLiteral("telprompt")}) {
            const QUrl url = UrlOpener::telephoneURL(scheme, number);
            EXPECT_TRUE(url.isValid());
            EXPECT_EQ(url.scheme(), scheme);
            EXPECT_EQ(DesktopUrlOpener::copyableText(url).toStdString(), number.toStdString());
            EXPECT_EQ(DesktopUrlOpener::desktopForm(url).toString().toStdString(),
                      "tel:" + number.toStdString());
        }
    }
    EXPECT_EQ(
        UrlOpener::telephoneURL(QStringLiteral("tel"), QStringLiteral("//10086")).toString().toStdString(),
        "tel:10086");
}

TEST(UrlOpener, RecordsOpenedURLsAndAnswersFromInstalledSchemes) {
    auto& opener = UrlOpener::shared();
    opener.reset();
    opener.setInstalledSchemes({"tel", "iosamap"});
    EXPECT_TRUE(opener.canOpenURL(QUrl("tel://13800000001")));
    EXPECT_FALSE(opener.canOpenURL(QUrl("baidumap://map")));
    EXPECT_TRUE(opener.openURL(QUrl("iosamap://navi")));
    EXPECT_FALSE(opener.openURL(QUrl("baidumap://map")));
    EXPECT_EQ(opener.openedURLs(), QList<QUrl>({QUrl("iosamap://navi")}));
    // The settings page opens only where the settings scheme is known.
    EXPECT_FALSE(opener.openSettings());
    opener.setInstalledSchemes({"app-settings"});
    EXPECT_TRUE(opener.openSettings());
    EXPECT_EQ(opener.openedURLs().last(), QUrl(UrlOpener::kSettingsURLString));

    // A reset leaves an opener as fresh as a new one, so no test inherits another's device.
    opener.reset();
    EXPECT_TRUE(opener.openedURLs().isEmpty());
    for (const char* url : {"baidumap://map", "qqmap://map", "https://a.b/", "itms-apps://x"}) {
        EXPECT_TRUE(opener.canOpenURL(QUrl(url))) << url;
    }
    EXPECT_FALSE(opener.canOpenURL(QUrl("weixin://x")));
}

TEST(SecureStore, ValuesPersistInAnOwnerOnlyFile) {
    TempHome home;
    SecureStore::setValue("deviceId", "abc-123");
    EXPECT_EQ(SecureStore::value("deviceId"), "abc-123");
    EXPECT_EQ(QFile::permissions(SecureStore::filePath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    SecureStore::remove("deviceId");
    EXPECT_TRUE(SecureStore::value("deviceId").isEmpty());
}

TEST(AppConfig, FileOverridesTheBuiltInDefault) {
    TempHome home;
    EXPECT_EQ(AppConfig::string("mapKey", "built-in"), "built-in");
    QFile file(AppConfig::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"mapKey", "deployed"}}).toJson());
    file.close();
    AppConfig::reload();
    EXPECT_EQ(AppConfig::string("mapKey", "built-in"), "deployed");
    EXPECT_EQ(AppConfig::string("other", "x"), "x");
}
