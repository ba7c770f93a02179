#include "ServerHarness.h"

#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

const QString kGood = QStringLiteral("/staticimage/v2?ak=Pq3nXs8DuMw5Lk2RbY7cVt4HzG9jEa6F&mcode=61730548");

QImage mapAt(testing_support::ServerHarness& harness, const QString& query) {
    const auto result = harness.http("GET", kGood + query);
    EXPECT_EQ(result.status, 200) << query.toStdString();
    EXPECT_EQ(result.header("content-type"), "image/png");
    return QImage::fromData(result.body, "PNG");
}

} // namespace

TEST(StaticMapTest, DrawsTheAskedSizeForThePlace) {
    testing_support::ServerHarness harness;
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
    ASSERT_EQ(asked.size(), 4);
    const QJsonObject params = asked.first().toObject().value("params").toObject();
    EXPECT_EQ(params.value("center").toString(), "116.404000,39.915000");
    EXPECT_EQ(params.value("ak"), QJsonValue(true)) << "the key itself is never logged";
}

TEST(StaticMapTest, RefusesWrongKeysAndBadQueries) {
    testing_support::ServerHarness harness;
    struct RefusalCase {
        QString pathAndQuery;
        int status;
    };
    const QString size = QStringLiteral("&width=669&height=240&zoom=18");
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
