// The crash-loop guard, its repair screen, remote-notification registration, the launch ad and the
// map search's failures.
#include "AnswerBounds.h"
#include "Clock.h"
#include "CrashReporter.h"
#include "HttpTestServer.h"
#include "MapSearch.h"
#include "RVBootingProtection.h"
#include "RVLaunchAdManager.h"
#include "RVProtectionController.h"
#include "RemoteNotifications.h"
#include "RemoteNotificationsDelegate.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

namespace {

// One process start: the settings file is read anew, the guard asked with the app's thresholds.
bool startProcess() {
    // As the tests below show, the arguments mean a report from a count of 3, the repair result
    // from a count of 4, and a window of 15 seconds.
    UserDefaults::resetStandard();
    return RVBootingProtection::factoryOnLaunchNeedToReport(3, 4, 15.0);
}

} // namespace

// Virtual time stands still between the five starts, so each start finds that the one before it
// ended inside the window and adds one to the count.
TEST(BootingProtection, CountsLaunchesThatEndInsideTheWindowAndReportsFromTheThirdOn) {
    TempHome home;
    VirtualTimeScope time;
    // The reported count is kept outside this test, so it is cleared before the table's first row
    // expects 0.
    CrashReporter::reset();
    struct Launch {
        bool repair;
        int count;
        int reported;
    };
    // The first start has no earlier launch; each later one follows a launch that ended at once.
    const Launch launches[] = {{false, 0, 0}, {false, 1, 0}, {false, 2, 0}, {false, 3, 3}, {true, 4, 4}};
    for (const Launch& launch : launches) {
        EXPECT_EQ(startProcess(), launch.repair) << launch.count;
        EXPECT_EQ(RVBootingProtection::crashOnLaunchCount(), launch.count);
        EXPECT_EQ(CrashReporter::reportedCrashOnLaunchCount(), launch.reported);
    }
    // This launch lives through the window: the next one starts from 0.
    Clock::advance(15.0);
    // Exactly 15.0 s already counts as having lived through the window, while the 14.9 s further
    // down does not. The two together pin the edge.
    EXPECT_FALSE(startProcess());
    EXPECT_EQ(RVBootingProtection::crashOnLaunchCount(), 0);
    // 14.9 s is still a crash on launch.
    Clock::advance(14.9);
    EXPECT_FALSE(startProcess());
    EXPECT_EQ(RVBootingProtection::crashOnLaunchCount(), 1);
}

TEST(BootingProtection, RepairScreenRunsBothBlocksInOrderAndResetsTheCount) {
    TempHome home;
    VirtualTimeScope time;
    // The first start counts 0 and each later one adds 1, so five starts leave the count at 4,
    // where the repair screen is due.
    for (int i = 0; i < 5; ++i) {
        startProcess();
    }
    ASSERT_EQ(RVBootingProtection::crashOnLaunchCount(), 4);
    RVProtectionConfig config;
    config.wechatId = "lanxu_kf";
    config.phoneId = "400-000-0000";
    config.protectionIconName = "icon_common_logo";
    RVProtectionController repair;
    repair.setConfig(config);
    QStringList calls;
    repair.setBeginFixOperationBlock([&] { calls << "begin"; });
    repair.setComplicateFixOperationBlock([&] { calls << "finished"; });
    repair.view()->resize(375, 812);
    repair.view()->show();
    ASSERT_EQ(repair.fixButton()->text(), RVProtectionController::kFixButtonTitle);
    saveScreenshot(repair.view(), "sdk-repair-screen");
    // Both clicks go to the same button. Together they have to run the begin block and then the
    // finishing block, once each, and leave the count at 0 so that the next start is not sent to
    // repair again.
    QTest::mouseClick(repair.fixButton(), Qt::LeftButton);
    QTest::mouseClick(repair.fixButton(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList({"begin", "finished"}));
    EXPECT_EQ(RVBootingProtection::crashOnLaunchCount(), 0);
}

namespace {

// Keeps the answers in the order they come, so a test can tell "nothing yet" from "delivered" by
// the size of the lists.
struct TokenRecorder : RemoteNotificationsDelegate {
    QList<QVariant> tokens;
    QStringList failures;
    void didRegisterForRemoteNotificationsWithDeviceToken(const QVariant& token) override { tokens << token; }
    void didFailToRegisterForRemoteNotificationsWithError(const QString& error) override {
        failures << error;
    }
};

} // namespace

TEST(RemoteNotifications, TheAnswerReachesTheAppAfterRegistrationAndNeverInsideTheCall) {
    TokenRecorder app;
    auto& remote = RemoteNotifications::shared();
    // The object is shared by the whole process, so a registration or token left by another test
    // has to go first.
    remote.reset();
    remote.setDelegate(&app);
    // These two bytes are not valid UTF-8, so a token that was turned into a string on its way
    // would no longer compare equal below.
    remote.injectDeviceToken(QByteArray("\x01\xab", 2));
    processEvents();
    EXPECT_TRUE(app.tokens.isEmpty()); // not registered yet

    remote.registerForRemoteNotifications();
    // Still empty right after the call: the token that was waiting is handed over only when events
    // are processed.
    EXPECT_TRUE(app.tokens.isEmpty());
    processEvents();
    ASSERT_EQ(app.tokens.size(), 1);
    EXPECT_EQ(app.tokens.first().toByteArray(), QByteArray("\x01\xab", 2));

    // A failure after a success goes to the other callback and must not deliver the token a second
    // time.
    remote.injectRegistrationFailure("no network");
    processEvents();
    EXPECT_EQ(app.failures, QStringList{"no network"});
    EXPECT_EQ(app.tokens.size(), 1);
    // The recorder is destroyed when the test ends while the shared object lives on, hence the
    // reset here.
    remote.reset();
}

TEST(LaunchAd, KeepsOnlyAnAnswerThatIsAnObject) {
    TempHome home;
    auto& ads = RVLaunchAdManager::shared();
    const QVariantMap params = ads.reqParamer();
    // A number or a flag among the parameters fails here, and the message names its key.
    for (auto it = params.begin(); it != params.end(); ++it) {
        EXPECT_EQ(it.value().typeId(), QMetaType::QString) << qPrintable(it.key());
    }
    ads.loadAdData(
        QVariantMap{{"list", QVariantList{QVariantMap{{"img_url", "https://img.example/a.jpg"}}}}});
    // A string and an invalid variant are both answers that are not objects. Neither may replace
    // the map loaded before, so "list" has to be there after both.
    ads.loadAdData(QStringLiteral("broken"));
    ads.loadAdData(QVariant());
    EXPECT_TRUE(ads.adData().contains("list"));
}

TEST(MapSearch, AFailedRequestOrAReplyWithoutAnObjectGivesTheNetworkError) {
    // A server that answers every request with a page that is not JSON.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            // The request's content does not matter and is dropped. The reply's length of 9
            // matches "not json!", so the transfer itself succeeds and only the content is wrong.
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot json!");
            socket->disconnectFromHost();
        });
    });
    // Listening and closing again yields a port number on which nothing listens any more, so a
    // connection to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    for (const quint16 port : {server.serverPort(), refusedPort}) {
        SCOPED_TRACE(port);
        MapSearch::setServiceUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        MapSearch search;
        // Optionals tell a callback that has not run from one that reported a code, 0 included.
        std::optional<int> geocoded;
        std::optional<int> searched;
        search.reverseGeoCode({39.9, 116.4},
                              [&](int code, const MapReGeocode& address, const QList<MapPoiInfo>& pois) {
                                  geocoded = code;
                                  EXPECT_TRUE(address.city.isEmpty());
                                  EXPECT_TRUE(pois.isEmpty());
                              });
        search.poiSearchInCity(QStringLiteral("咖啡"), QStringLiteral("北京"), 20, 0,
                               [&](int code, const QList<MapPoiInfo>& pois) {
                                   searched = code;
                                   EXPECT_TRUE(pois.isEmpty());
                               });
        // The callbacks write to locals of this loop by reference, so both must have run before
        // the round ends.
        ASSERT_TRUE(waitFor([&] { return geocoded && searched; }));
        EXPECT_EQ(*geocoded, MapSearch::kNetworkError);
        EXPECT_EQ(*searched, MapSearch::kNetworkError);
    }
}

// Places a server puts off the globe are left out; those at its edges stay.
TEST(MapSearch, PlacesOffTheGlobeAreLeftOut) {
    HttpTestServer server;
    server.on(QStringLiteral("/map/search"), [](const HttpTestServer::Request&) {
        // 1e308 is still a finite number, so a check for infinity alone would let it through. 90.5
        // and 180.5 lie just past the limits of latitude and longitude, while -90 and 180 lie
        // exactly on them and stay.
        return HttpTestServer::Reply{200, {{"Content-Type", "application/json"}}, R"({"status":0,"pois":[
            {"uid":"far east","lat":31.2,"lng":1e308},{"uid":"far west","lat":31.2,"lng":-1e308},
            {"uid":"past the pole","lat":90.5,"lng":121.5},{"uid":"past the date line","lat":31.2,"lng":180.5},
            {"uid":"shop","lat":31.2,"lng":121.5},{"uid":"pole","lat":-90,"lng":180}]})"};
    });
    MapSearch::setServiceUrl(server.url(QStringLiteral("/")));
    MapSearch search;
    std::optional<QStringList> kept;
    search.poiSearchInCity(QStringLiteral("店"), QStringLiteral("上海"), 20, 0,
                           [&](int, const QList<MapPoiInfo>& pois) {
                               // Marks the callback as having run even when it is given no places,
                               // so the wait ends and the comparison below reports the difference.
                               kept.emplace();
                               for (const MapPoiInfo& place : pois) {
                                   *kept << place.uid;
                               }
                           });
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    EXPECT_EQ(*kept, (QStringList{"shop", "pole"}));
}

// An answer of as many places as its bound holds (places that name only their id, the smallest
// that still are places) is read into places on a worker, never on the window's thread, which
// keeps turning while it is read; every place arrives whole, in order.
TEST(MapSearch, AnAnswerOfVeryManyPlacesIsReadWhileTheWindowGoesOn) {
    QByteArray body = R"({"status":0,"pois":[)";
    int places = 0;
    // The loop stops within 256 bytes of the bound. One numbered entry is about twenty bytes and
    // the closing one fits in what is left, so the body comes close to the limit without passing
    // it.
    while (body.size() < AnswerBounds::kMaxBytes - 256) {
        body += (places > 0 ? "," : "") + QStringLiteral(R"({"uid":"%1"})").arg(places).toUtf8();
        ++places;
    }
    body += R"(,{"uid":"last","name":"咖啡店","address":"人民路1号","city":"上海","lat":31.2,"lng":121.5}]})";
    // Counts the full entry just added, so this is both the number passed to the search and the
    // number expected back.
    ++places;
    ASSERT_LE(body.size(), AnswerBounds::kMaxBytes);
    HttpTestServer server;
    server.on(QStringLiteral("/map/search"), [body](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {{"Content-Type", "application/json"}}, body};
    });
    MapSearch::setServiceUrl(server.url(QStringLiteral("/")));
    MapSearch search;
    // The search's own network manager signals when the reply has arrived, which the test can see
    // without help from the callback it is checking.
    auto* network = search.findChild<QNetworkAccessManager*>();
    ASSERT_NE(network, nullptr);
    bool received = false;
    QObject::connect(network, &QNetworkAccessManager::finished, &search, [&] { received = true; });
    std::optional<int> code;
    QList<MapPoiInfo> found;
    // No worker can read it until the window's thread has had the whole answer and turned on.
    HeldWorkers workers;
    search.poiSearchInCity(QStringLiteral("咖啡"), QStringLiteral("上海"), places, 0,
                           [&](int status, const QList<MapPoiInfo>& pois) {
                               code = status;
                               found = pois;
                           });
    ASSERT_TRUE(waitFor([&] { return received; }));
    // Gives a result that had been read on this thread the chance to be delivered. It would set
    // the code and fail the next line.
    processEvents();
    EXPECT_FALSE(code.has_value()) << "read on the window's thread";
    workers.release();
    ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
    EXPECT_EQ(*code, 0);
    ASSERT_EQ(found.size(), places);
    // The ids were written as running numbers from 0, so the second place is "1". The last place
    // has its fields filled, partly with Chinese text, to show that the end of the answer is
    // neither cut nor garbled.
    EXPECT_EQ(found[1].uid, QStringLiteral("1"));
    const MapPoiInfo& last = found.back();
    EXPECT_EQ(last.uid, QStringLiteral("last"));
    EXPECT_EQ(last.name, QStringLiteral("咖啡店"));
    EXPECT_EQ(last.address, QStringLiteral("人民路1号"));
    EXPECT_EQ(last.city, QStringLiteral("上海"));
    EXPECT_EQ(last.pt, (CLLocationCoordinate2D{31.2, 121.5}));
}
