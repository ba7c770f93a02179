// The map services the client's map SDK asks: places near a point, nearest first, and keyword
// search inside one city, with the bad requests they refuse.
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QStringList names(const QJsonArray& pois) {
    QStringList list;
    for (const QJsonValue& poi : pois) {
        list << poi.toObject().value("name").toString();
    }
    return list;
}

} // namespace

TEST(MapRoutes, ReverseGeocodeListsNearbyPlacesNearestFirstWithTheCity) {
    ServerHarness harness;
    // Right on the People's Square place.
    const QJsonObject near = harness.http("GET", "/map/regeocode?lat=31.23740&lng=121.48170").json();
    EXPECT_EQ(near.value("status").toInt(), 0);
    EXPECT_EQ(near.value("city").toString(), "上海市");
    const QJsonArray pois = near.value("pois").toArray();
    ASSERT_GE(pois.size(), 5);
    EXPECT_EQ(pois.first().toObject().value("name").toString(), "人民广场");
    EXPECT_LE(pois.size(), 20);
    EXPECT_FALSE(names(pois).contains("天安门"));
    EXPECT_DOUBLE_EQ(pois.first().toObject().value("lat").toDouble(), 31.23740);

    // Far from every demo place: no places and no city.
    const QJsonObject sea = harness.http("GET", "/map/regeocode?lat=20.0&lng=130.0").json();
    EXPECT_EQ(sea.value("status").toInt(), 0);
    EXPECT_TRUE(sea.value("pois").toArray().isEmpty());
    EXPECT_TRUE(sea.value("city").toString().isEmpty());

    for (const char* bad :
         {"/map/regeocode", "/map/regeocode?lat=abc&lng=1", "/map/regeocode?lat=nan&lng=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(harness.http("GET", bad).json().value("status").toInt(), 1);
    }
}

TEST(MapRoutes, SearchFindsKeywordsInNameOrAddressWithinTheCityOnly) {
    ServerHarness harness;
    auto search = [&](const QString& keyword, const QString& city, int pageSize = 20, int page = 0) {
        return harness
            .http("GET", QStringLiteral("/map/search?keyword=%1&city=%2&page_size=%3&page_num=%4")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(keyword)),
                                  QString::fromLatin1(QUrl::toPercentEncoding(city)))
                             .arg(pageSize)
                             .arg(page))
            .json();
    };
    EXPECT_EQ(names(search("博物", "上海市").value("pois").toArray()), QStringList({"上海博物馆"}));
    EXPECT_EQ(names(search("博物", "北京市").value("pois").toArray()),
              QStringList({"故宫博物院", "国家博物馆"}));
    // An address match counts; a keyword with "&" or "=" stays one keyword.
    EXPECT_TRUE(names(search("西藏中路", "上海市").value("pois").toArray()).contains("来福士广场"));
    EXPECT_TRUE(search("a&city=北京市", "上海市").value("pois").toArray().isEmpty());
    // Pages of the same result.
    const QJsonObject first = search("人民", "上海市", 2, 0);
    const QJsonObject second = search("人民", "上海市", 2, 1);
    EXPECT_GT(first.value("total").toInt(), 2);
    EXPECT_EQ(first.value("pois").toArray().size(), 2);
    EXPECT_NE(names(first.value("pois").toArray()), names(second.value("pois").toArray()));
    EXPECT_EQ(search("", "上海市").value("status").toInt(), 1);
}
