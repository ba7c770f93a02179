/*
 * Checks the static map route in two ways. The StaticMapDrawing tests put a painter of their own
 * behind the route, one that counts its calls and stops at a gate, so that they can look at the
 * server while drawings are under way and then let them finish. The StaticMapTest tests go through
 * the full harness and look at real PNG pictures, the request log and the status of refused
 * queries. Painter and test run on different threads, so the counters they share are atomic.
 */
#include "StaticMapRoutes.h"
#include "DrawnPictures.h"
#include "HttpServer.h"
#include "PictureWorkshop.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "WorkerGate.h"

#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace testing_support;

namespace {

// The path with a key and mcode the server accepts; tests append the rest of the query, starting
// with an ampersand.
const QString kGood = QStringLiteral("/staticimage/v2?ak=Pq3nXs8DuMw5Lk2RbY7cVt4HzG9jEa6F&mcode=61730548");

QImage mapAt(ServerHarness& harness, const QString& query) {
    const auto result = harness.http("GET", kGood + query);
    EXPECT_EQ(result.status, 200) << query.toStdString();
    EXPECT_EQ(result.header("content-type"), "image/png");
    return QImage::fromData(result.body, "PNG");
}

// A bare server with the static map route and a ping, whose maps are drawn by a painter that
// holds each drawing until the test opens its gate.
class StaticMapDrawing : public ::testing::Test {
protected:
    // The server needs a handler for WebSocket connections; this one drops each socket it is
    // given, as these tests use plain HTTP.
    StaticMapDrawing() : http(QStringLiteral("/link"), [](std::unique_ptr<QWebSocket>) {}) {
        http.route(HttpRequest::Method::Get, QStringLiteral("/ping"),
                   [](const HttpRequest&, const HttpReply& reply) {
                       reply.json({{"pong", true}});
                   });
        maps = installStaticMapRoutes(http, context, [this](const StaticMapQuery& map) {
            ++draws;
            // The value after this drawing joined, taken in the same atomic step, so two workers
            // that start together get different numbers.
            const int now = ++running;
            // Raises most to now unless it is already as high. A failed exchange reloads seen:
            // with now 3 and seen 1, if another worker stores 2 first, seen becomes 2 and the
            // exchange is tried again. The highest count is therefore not lost to a race.
            for (int seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);) {
            }
            const bool opened = gate.pass();
            --running;
            // The longitude is written with three decimals, so 116.404 gives "map 116.404" and a
            // test can tell whose map it received. A pass that fails gives another text, which the
            // body checks catch.
            return QByteArray(opened ? "map " : "held too long ") + QByteArray::number(map.longitude, 'f', 3);
        });
        // Port 0 lets the system pick a free port, which each client then connects to.
        port = http.listen(QHostAddress::LocalHost, 0);
    }
    // Runs before the members are destroyed. The server waits for its workers at its end, so a
    // drawing still held at the gate, as after a failed ASSERT, would hold that up.
    ~StaticMapDrawing() override { gate.open(); }

    static QByteArray get(const QString& target) {
        return RawHttpClient::request("GET", target.toUtf8(), {{"Host", "127.0.0.1"}});
    }
    static QString largeMap(const QString& longitude) {
        return kGood + "&center=" + longitude + ",39.915&width=1024&height=1024&zoom=15";
    }
    // A connection that has asked for the map; its answer is still to come.
    std::unique_ptr<RawHttpClient> asking(const QString& longitude) {
        auto client = std::make_unique<RawHttpClient>(port);
        client->send(get(largeMap(longitude)));
        return client;
    }
    // Counts logged requests, not drawings, so a request that shares another's drawing is seen
    // here too.
    [[nodiscard]] qsizetype mapsAsked() const {
        return context.requests.entries(QStringLiteral("staticimage")).size();
    }

    // Declared before the server: the workers it waits for at its end use them.
    WorkerGate gate;
    std::atomic<int> draws{0};
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    ServerContext context;
    HttpServer http;
    DrawnPictures* maps = nullptr;
    quint16 port = 0;
};

} // namespace

TEST_F(StaticMapDrawing, APingIsAnsweredWhileMapsAreDrawingAFewAtATime) {
    std::vector<std::unique_ptr<RawHttpClient>> askers;
    for (int i = 0; i < 8; ++i) {
        askers.push_back(asking(QStringLiteral("116.%1").arg(400 + i)));
    }
    // Eight maps count as drawing while kWorkers painters run, so drawing() includes the maps
    // still waiting for a worker. Waiting for both numbers makes the checks below independent of
    // how fast the requests arrive.
    ASSERT_TRUE(waitFor([&] { return maps->drawing() == 8 && running.load() == PictureWorkshop::kWorkers; }));

    RawHttpClient ping(port);
    ping.send(get("/ping"));
    const auto pong = ping.response();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->status, 200);
    EXPECT_EQ(maps->drawing(), 8) << "every map is still under way";
    EXPECT_EQ(maps->drawn(), 0);
    EXPECT_EQ(most.load(), PictureWorkshop::kWorkers);

    // One opening lets through the held drawings and also those that start after it.
    gate.open();
    for (int i = 0; i < 8; ++i) {
        const auto map = askers[size_t(i)]->response();
        ASSERT_TRUE(map.has_value()) << i;
        EXPECT_EQ(map->status, 200);
        EXPECT_EQ(map->header("content-type"), "image/png");
        // For i = 3 the asker sent 116.403 and must get "map 116.403", not a neighbour's map.
        EXPECT_EQ(map->body, "map 116." + QByteArray::number(400 + i)) << i;
    }
    EXPECT_EQ(most.load(), PictureWorkshop::kWorkers);
}

TEST_F(StaticMapDrawing, TheSameMapIsDrawnOnceForEveryAsker) {
    // Asked twice while it is drawn, the second time with its numbers spelled otherwise.
    auto first = asking(QStringLiteral("116.404"));
    auto second = asking(QStringLiteral("116.40400"));
    // Both requests must be logged before the gate opens. Otherwise the second might arrive after
    // the drawing is done and get the kept map, and the single draw would not show that two askers
    // can share a drawing under way.
    ASSERT_TRUE(waitFor([&] { return mapsAsked() == 2 && running.load() == 1; }));
    gate.open();
    const auto one = first->response();
    const auto two = second->response();
    ASSERT_TRUE(one.has_value() && two.has_value());
    EXPECT_EQ(one->body, "map 116.404");
    EXPECT_EQ(two->body, one->body);
    EXPECT_EQ(draws.load(), 1);

    // Asked again once drawn: the kept one.
    const auto again = asking(QStringLiteral("116.404"))->response();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->body, one->body);
    EXPECT_EQ(draws.load(), 1);
    EXPECT_EQ(maps->drawn(), 1);
}

TEST_F(StaticMapDrawing, PastTheMapsThatMayWaitANewOneIsAskedToComeBack) {
    std::vector<std::unique_ptr<RawHttpClient>> askers;
    for (int i = 0; i < kMaxStaticMapJobs; ++i) {
        // Longitudes 0.5, 1.5, 2.5 and so on differ, so no request shares another's drawing and
        // each takes up a place of its own.
        askers.push_back(asking(QStringLiteral("%1.5").arg(i)));
    }
    ASSERT_TRUE(waitFor([&] { return maps->drawing() == kMaxStaticMapJobs; }));
    // With the gate still shut no place can come free, so this answer has to come without any
    // drawing.
    const auto refused = asking(QStringLiteral("100.5"))->response();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->header("retry-after"), "1");

    gate.open();
    // Waits until the places are free again; the same longitude is then accepted, so the earlier
    // refusal was not kept as its answer.
    ASSERT_TRUE(waitFor([&] { return maps->drawing() == 0; }));
    const auto later = asking(QStringLiteral("100.5"))->response();
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->status, 200);
}

TEST(StaticMapTest, DrawsTheAskedSizeForThePlace) {
    ServerHarness harness;
    const QImage beijing = mapAt(harness, "&center=116.404000,39.915000&width=669&height=240&zoom=18");
    EXPECT_EQ(beijing.size(), QSize(669, 240));
    EXPECT_EQ(mapAt(harness, "&center=116.404000,39.915000&width=300&height=100&zoom=12").size(),
              QSize(300, 100));
    const QImage shanghai = mapAt(harness, "&center=121.473700,31.230400&width=669&height=240&zoom=18");
    EXPECT_NE(beijing, shanghai) << "another place, another map";
    EXPECT_EQ(beijing, mapAt(harness, "&center=116.404000,39.915000&width=669&height=240&zoom=18"))
        << "the same place, the same map";

    const QJsonArray asked =
        harness.get(QStringLiteral("requests?cmd=staticimage")).value("requests").toArray();
    // Two sizes of Beijing, Shanghai, and Beijing once more: the repeated map is logged like the
    // others.
    ASSERT_EQ(asked.size(), 4);
    const QJsonObject params = asked.first().toObject().value("params").toObject();
    EXPECT_EQ(params.value("center").toString(), "116.404000,39.915000");
    EXPECT_EQ(params.value("ak"), QJsonValue(true)) << "the key itself is never logged";
}

TEST(StaticMapTest, RefusesWrongKeysAndBadQueries) {
    ServerHarness harness;
    struct RefusalCase {
        QString pathAndQuery;
        int status;
    };
    const QString size = QStringLiteral("&width=669&height=240&zoom=18");
    // The first three have a good place and size, so their 403 comes from the key or mcode. The
    // others carry kGood, so their 400 comes from the query, such as a longitude of 200 or a
    // height of 0.
    const RefusalCase cases[] = {
        {"/staticimage/v2?ak=wrong&mcode=61730548&center=116.4,39.9" + size, 403},
        {"/staticimage/v2?ak=Pq3nXs8DuMw5Lk2RbY7cVt4HzG9jEa6F&mcode=1&center=116.4,39.9" + size, 403},
        {"/staticimage/v2?center=116.4,39.9" + size, 403},
        {kGood + "&center=116.4" + size, 400},
        {kGood + "&center=200,39.9" + size, 400},
        {kGood + "&center=116.4,39.9&width=99999&height=240&zoom=18", 400},
        {kGood + "&center=116.4,39.9&width=669&height=0&zoom=18", 400},
        {kGood + "&center=116.4,39.9&width=669&height=240&zoom=25", 400},
        {kGood + "&center=abc,def" + size, 400},
        {kGood + "&center=nan,nan" + size, 400},
        {kGood + "&center=inf,39.9" + size, 400},
    };
    for (const RefusalCase& c : cases) {
        EXPECT_EQ(harness.http("GET", c.pathAndQuery).status, c.status) << c.pathAndQuery.toStdString();
    }
}
