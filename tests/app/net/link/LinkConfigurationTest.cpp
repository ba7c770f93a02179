/*
 * Checks how an app type and environment become the identity that the link and the web views
 * present: project codes, user agents, device id, login record, and the uid with its cookie.
 * RVUdpConfig::configApp sets the app side of that identity, and the tests read the outcome
 * through ConfigApi::values, RVLoginHelper and RVIMClientManager. The configuration is
 * process-wide, so tests that try another app type put type 9 back at the end. Tests that touch
 * settings or the device id create a TempHome first.
 */
#include "AppConfig.h"
#include "ConfigApi.h"
#include "NotificationCenter.h"
#include "RVAppTypeCodes.h"
#include "RVIMClientManager.h"
#include "RVKeyChain.h"
#include "RVLoginHelper.h"
#include "RVNetworkNotifications.h"
#include "RVUdpConfig.h"
#include "StandInLinkServer.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

namespace {

// Spells out the expected layout by hand and borrows only the device name and version from
// RVLoginHelper, since those vary by machine and build. Empty fields keep their slashes: product
// tamrino, project 34, no session and no uid give TesselReqUAID/tamrino/34/DEVICE//IOS/VERSION/0/.
QString requestUserAgent(const QString& product, const QString& projectId, const QString& session,
                         const QString& uid) {
    // Passing all six values to one arg call substitutes them in a single pass, so a percent sign
    // and digit inside a value are not mistaken for a placeholder.
    return QStringLiteral("TesselReqUAID/%1/%2/%3/%4/IOS/%5/0/%6")
        .arg(product, projectId, RVLoginHelper::currentDeviceName(), session, RVLoginHelper::currentVersion(),
             uid);
}

// The second argument of configApp picks the environment, 0 for test and 1 for release. With
// nobody signed in, the uid field of the user agent is empty rather than 0.
TEST(LinkConfiguration, AppTypeNineConfiguresTheLinkAnonymously) {
    TempHome home;
    RVUdpConfig::configApp(9, 0);
    const auto values = ConfigApi::values();
    EXPECT_EQ(values.project, QStringLiteral("RV_TAMRINO"));
    EXPECT_EQ(values.env, QStringLiteral("test"));
    EXPECT_EQ(values.userAgent, requestUserAgent("tamrino", "34", "", ""));
    // The hello names this installation, as its login does.
    EXPECT_EQ(values.deviceId, RVKeyChain::gen_uuid());
    RVUdpConfig::configApp(9, 1);
    EXPECT_EQ(ConfigApi::values().env, QStringLiteral("release"));
}

// A client started again on its home asks for a login code before anyone signs in: the hello of
// every new connection names the installation, so the server leaves a device that signed in to
// the phone before its own codes.
TEST(LinkConfiguration, EachConnectionsHelloNamesTheInstallationBeforeAnySignIn) {
    TempHome home;
    StandInLinkServer server;
    RVUdpConfig::configApp(9, 0);
    RVUdpConfig::setupServer(server.baseUrl());
    ASSERT_TRUE(waitFor([&] { return !server.hellos().empty(); }));
    // front() needs a non-empty list, which is why the wait above is an ASSERT that ends the test
    // on failure.
    const QJsonObject hello = server.hellos().front();
    EXPECT_EQ(hello.value("deviceid").toString().toStdString(), RVKeyChain::gen_uuid().toStdString());
    // The uid travels as a JSON number, with 0 for nobody signed in.
    EXPECT_EQ(hello.value("uid").toInteger(), 0);
}

TEST(LinkConfiguration, AppTypesMapToTheirCodes) {
    TempHome home;
    struct Case {
        unsigned int appType;
        const char* project;
        const char* product;
        const char* projectId;
    };
    // Types 5 and 7 share their project and product codes and differ only in the project id, 30
    // against 23, so the id cannot be derived from the names. Types 1 and 2 have a project code
    // alone; 0 and 10 give three empty strings instead of an error.
    const Case cases[] = {{0, "", "", ""},
                          {1, "RV_SELLER", "", ""},
                          {2, "RV_CUSTOM", "", ""},
                          {4, "RV_PNL", "wex", "19"},
                          {5, "RV_BRQ", "brq", "30"},
                          {7, "RV_BRQ", "brq", "23"},
                          {9, "RV_TAMRINO", "tamrino", "34"},
                          {10, "", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType);
        const auto codes = RVAppTypeCodes::forAppType(c.appType);
        EXPECT_EQ(codes.projectCode, QLatin1String(c.project));
        EXPECT_EQ(codes.productCode, QLatin1String(c.product));
        EXPECT_EQ(codes.projectId, QLatin1String(c.projectId));
    }
    // Type 2 has neither product nor project id, so both fields are empty and three slashes stand
    // in a row before the device name.
    RVUdpConfig::configApp(2, 0);
    EXPECT_TRUE(
        RVLoginHelper::resetReqUseragentWithUid(0, {}).startsWith(QStringLiteral("TesselReqUAID///")));
    RVUdpConfig::configApp(9, 0);
}

TEST(LinkConfiguration, BuiltInCodesComeFromTheSettingsFileWhenItHasThem) {
    TempHome home;
    // The settings key is the field name, a dot and the app type, so projectId.9 takes the place
    // of the built-in 34.
    AppConfig::setOverride(QStringLiteral("projectId.9"), QStringLiteral("99"));
    EXPECT_EQ(RVAppTypeCodes::forAppType(9).projectId, QStringLiteral("99"));
    // Reloading drops the override. A lookup that kept its earlier answer would still give 99
    // here.
    AppConfig::reload();
    EXPECT_EQ(RVAppTypeCodes::forAppType(9).projectId, QStringLiteral("34"));
}

// The record draws on several sources: uid and session come from the arguments, the device id from
// RVKeyChain, the push token from UserDefaults and the project id from the configured app type.
TEST(LoginRecord, CarriesUidDeviceTokenPushAndProjectId) {
    TempHome home;
    RVUdpConfig::configApp(9, 0);
    UserDefaults::standard().setString(RVIMClientManager::kRemoteNotiTokenKey, QStringLiteral("0a0b"));
    const QJsonObject record = RVIMClientManager::loginRecordWithUid(123, QStringLiteral("S"));
    // Comparing with a QJsonValue checks the type too: the text "123" would not match.
    EXPECT_EQ(record.value(QStringLiteral("uid")), QJsonValue(123));
    EXPECT_EQ(record.value(QStringLiteral("deviceid")).toString(), RVKeyChain::gen_uuid());
    EXPECT_EQ(record.value(QStringLiteral("token")).toString(), QStringLiteral("S"));
    EXPECT_EQ(record.value(QStringLiteral("push")).toObject(),
              (QJsonObject{{QStringLiteral("token"), QStringLiteral("0a0b")},
                           {QStringLiteral("type"), QStringLiteral("apns")}}));
    EXPECT_EQ(record.value(QStringLiteral("projectid")).toString(), QStringLiteral("34"));

    // Without a stored push token, a session or a project id, the matching keys are left out
    // altogether rather than sent empty. The push object itself stays, holding its type alone.
    UserDefaults::standard().removeObjectForKey(RVIMClientManager::kRemoteNotiTokenKey);
    RVUdpConfig::configApp(2, 0);
    const QJsonObject bare = RVIMClientManager::loginRecordWithUid(123, QString());
    EXPECT_FALSE(bare.contains(QStringLiteral("projectid")));
    EXPECT_FALSE(bare.contains(QStringLiteral("token")));
    EXPECT_EQ(bare.value(QStringLiteral("push")).toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("apns")}}));
    RVUdpConfig::configApp(9, 0);
}

// The link thread reads the identity while the main thread signs users in and out: it must
// never see one user's uid with no cookie, or a cookie with no uid, or the cookie of another.
TEST(LinkConfiguration, SigningInAndOutChangesUidAndCookieTogether) {
    TempHome home;
    RVUdpConfig::configApp(9, 0);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // Only the reader thread touches this list until join, so it needs no lock, unlike the two
    // atomics shared while both threads run.
    QStringList torn;
    std::thread reader([&] {
        while (!done) {
            const ConfigApi::Values values = ConfigApi::values();
            const QString expected =
                values.uid == 0 ? QString() : QStringLiteral("session_id=S%1").arg(values.uid);
            // The cookie can be worked out from the uid, 10001 going with session_id=S10001, so a
            // single snapshot is enough to spot a mix. Keeping five samples stops a failure from
            // flooding the output.
            if (values.cookie != expected && torn.size() < 5) {
                torn << QStringLiteral("uid %1 with cookie '%2'").arg(values.uid).arg(values.cookie);
            }
            ++reads;
        }
    });
    QObject context;
    int loggedOut = 0;
    NotificationCenter::defaultCenter().addObserver(RVUserDidUDPExistSuccessNotification, &context,
                                                    [&](const Notification&) { ++loggedOut; });
    auto& manager = RVIMClientManager::shared();
    int rounds = 0;
    // Runs until there have been at least 400 rounds and 1000 reads, so a reader that is scheduled
    // late still overlaps with the sign-ins.
    for (; rounds < 400 || reads < 1000; ++rounds) {
        // Alternating between 10001 and 10002 lets a cookie left over from the previous user show
        // up as a mismatch.
        const int uid = 10001 + rounds % 2;
        manager.loginWithUid(uid, QStringLiteral("S%1").arg(uid));
        manager.logout();
    }
    // The reader loops until this is set, so join would never return without it.
    done = true;
    reader.join();
    // Without a connection each logout is answered at once; the answers must not reach the next test.
    EXPECT_TRUE(waitFor([&] { return loggedOut == rounds; }));
    EXPECT_EQ(torn, QStringList());
    EXPECT_EQ(ConfigApi::values().uid, 0u);
    EXPECT_TRUE(ConfigApi::values().cookie.isEmpty());
}

TEST(DeviceId, IsALowerCaseUuidKeptAcrossCalls) {
    TempHome home;
    const QString first = RVKeyChain::gen_uuid();
    // 32 hex digits and four hyphens make 36; the braces QUuid adds by default would make it 38.
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toLower());
    EXPECT_EQ(RVKeyChain::gen_uuid(), first);
}

TEST(DeviceName, MapsMachineIdentifiersAndPassesUnknownOnesThrough) {
    const std::pair<const char*, const char*> cases[] = {{"x86_64", "iPad Simulator"},
                                                         {"iPhone10,6", "iPhone X"},
                                                         {"iPad4,4", "iPad Mini"},
                                                         {"iPhone12,1", "iPhone12,1"},
                                                         {"", ""}};
    for (const auto& [machine, name] : cases) {
        EXPECT_EQ(RVLoginHelper::deviceNameForMachine(QLatin1String(machine)), QLatin1String(name))
            << machine;
    }
}

// The platform's engine string is fetched once and cached, and the login fields are appended to it
// for each user. The test swaps the source between calls to tell a cached answer from a fresh one.
TEST(WebUserAgent, AppendsTheLoginFieldsOnceAndNeverStoresTheSessionId) {
    TempHome home;
    RVUdpConfig::configApp(9, 0);
    RVLoginHelper::setPlatformUserAgentSource(
        [](std::function<void(const QString&)> answer) { answer(QStringLiteral("Mozilla/5.0 Engine")); });
    QString fresh;
    RVLoginHelper::resetUseragentWithUid(7, QStringLiteral("secret-session"),
                                         [&](const QString& ua) { fresh = ua; });
    // mid(14) cuts the 14 characters of "TesselReqUAID/" from the request form, as both user
    // agents share the fields after their prefix.
    EXPECT_EQ(fresh, QStringLiteral("Mozilla/5.0 Engine/TesselUAID/") +
                         requestUserAgent("tamrino", "34", "secret-session", "7").mid(14));
    // The complete string, session included, can be read through UserDefaults, yet the settings
    // file examined below must not contain it.
    EXPECT_EQ(UserDefaults::standard().objectForKey(RVLoginHelper::kUserAgentDefaultKey).toString(), fresh);

    // The cached part is reused at once, and the new fields replace the old ones.
    RVLoginHelper::setPlatformUserAgentSource(
        [](std::function<void(const QString&)>) { FAIL() << "cache not used"; });
    QString again;
    RVLoginHelper::resetUseragentWithUid(8, QStringLiteral("other"), [&](const QString& ua) { again = ua; });
    EXPECT_TRUE(again.startsWith(QStringLiteral("Mozilla/5.0 Engine/TesselUAID/tamrino/34/")));
    EXPECT_TRUE(again.endsWith(QStringLiteral("/other/IOS/") + RVLoginHelper::currentVersion() +
                               QStringLiteral("/0/8")));
    // Appending to the previous full string instead of the cached engine part would give two
    // prefixes here.
    EXPECT_EQ(again.count(QStringLiteral("/TesselUAID")), 1);

    QFile settings(UserDefaults::standard().filePath());
    // The absence checks below would pass on an unread file, so a failed open has to end the test.
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray onDisk = settings.readAll();
    EXPECT_FALSE(onDisk.contains("secret-session"));
    EXPECT_FALSE(onDisk.contains("other"));

    RVLoginHelper::clearUseragentCache();
    EXPECT_TRUE(UserDefaults::standard().stringForKey(RVLoginHelper::kUserAgentCacheKey).isEmpty());

    // An engine that answers nothing leaves no cache and hands back nothing.
    RVLoginHelper::setPlatformUserAgentSource(
        [](std::function<void(const QString&)> answer) { answer(QString()); });
    // A start value that is not empty proves that the callback ran and handed back an empty
    // string.
    QString none = QStringLiteral("unset");
    RVLoginHelper::resetUseragentWithUid(8, QStringLiteral("other"), [&](const QString& ua) { none = ua; });
    EXPECT_TRUE(none.isEmpty());
    // The source outlives the test, so an empty function takes the stub out again.
    RVLoginHelper::setPlatformUserAgentSource({});
}

} // namespace
