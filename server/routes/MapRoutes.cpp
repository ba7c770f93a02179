/*
 * Answers two map requests from a fixed table of places in memory. The regeocode route reads a
 * point, ranks the rows by distance and reports the nearest with their city and address; the
 * search route filters the same rows by city and keyword and cuts one page out of the result. Both
 * rest on the functions of map_places, which keep no state between calls, so requests may come in
 * any order. A refused request is told by status 1 in the JSON body, with no HTTP status passed.
 */
#include "MapRoutes.h"

#include "HttpServer.h"
#include "ServerText.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Method = HttpRequest::Method;

// The texts are UTF-8 literals, so toJson and search convert name, address and city with fromUtf8.
// Row order matters: search returns it as it stands, and nearby falls back on it for equal
// distances.
struct Place {
    const char* uid;
    const char* name;
    const char* address;
    const char* city;
    double lat; // BD-09
    double lng;
};

// Demo places around People's Square (Shanghai) and Tian'anmen (Beijing), in BD-09.
const Place kPlaces[] = {
    {"sh01", "人民广场", "上海市黄浦区人民大道120号", "上海市", 31.23740, 121.48170},
    {"sh02", "上海博物馆", "上海市黄浦区人民大道201号", "上海市", 31.23600, 121.48180},
    {"sh03", "上海大剧院", "上海市黄浦区人民大道300号", "上海市", 31.23790, 121.47960},
    {"sh04", "来福士广场", "上海市黄浦区西藏中路268号", "上海市", 31.23820, 121.48620},
    {"sh05", "第一百货商业中心", "上海市黄浦区南京东路830号", "上海市", 31.24000, 121.48440},
    {"sh06", "南京东路步行街", "上海市黄浦区南京东路", "上海市", 31.24130, 121.48800},
    {"sh07", "上海城市规划展示馆", "上海市黄浦区人民大道100号", "上海市", 31.23630, 121.48420},
    {"sh08", "大世界", "上海市黄浦区西藏南路1号", "上海市", 31.23400, 121.48610},
    {"sh09", "新世界城", "上海市黄浦区南京西路2-68号", "上海市", 31.24010, 121.47960},
    {"sh10", "人民公园", "上海市黄浦区南京西路231号", "上海市", 31.23900, 121.47890},
    {"sh11", "上海美术馆", "上海市黄浦区南京西路325号", "上海市", 31.23920, 121.47640},
    {"sh12", "国际饭店", "上海市黄浦区南京西路170号", "上海市", 31.24060, 121.47790},
    {"sh13", "静安寺", "上海市静安区南京西路1686号", "上海市", 31.22970, 121.45290},
    {"sh14", "外滩", "上海市黄浦区中山东一路", "上海市", 31.24470, 121.49710},
    {"sh15", "豫园", "上海市黄浦区安仁街218号", "上海市", 31.23310, 121.49870},
    {"sh16", "新天地", "上海市黄浦区太仓路181弄", "上海市", 31.22460, 121.48170},
    {"sh17", "东方明珠", "上海市浦东新区世纪大道1号", "上海市", 31.24530, 121.50640},
    {"sh18", "人民广场地铁站", "上海市黄浦区人民大道地下", "上海市", 31.23790, 121.48330},
    {"sh19", "星巴克(来福士店)", "上海市黄浦区西藏中路268号来福士广场1层", "上海市", 31.23850, 121.48600},
    {"sh20", "肯德基(人民广场店)", "上海市黄浦区西藏中路18号", "上海市", 31.23560, 121.48630},
    {"sh21", "上海音乐厅", "上海市黄浦区延安东路523号", "上海市", 31.23270, 121.48480},
    {"sh22", "福州路书城", "上海市黄浦区福州路465号", "上海市", 31.23900, 121.48990},
    {"bj01", "天安门", "北京市东城区长安街", "北京市", 39.91520, 116.40380},
    {"bj02", "故宫博物院", "北京市东城区景山前街4号", "北京市", 39.92380, 116.40330},
    {"bj03", "王府井步行街", "北京市东城区王府井大街", "北京市", 39.91780, 116.41790},
    {"bj04", "国家博物馆", "北京市东城区东长安街16号", "北京市", 39.91180, 116.40760},
    {"bj05", "前门大街", "北京市东城区前门大街", "北京市", 39.90210, 116.40400},
    {"bj06", "北京站", "北京市东城区毛家湾胡同甲13号", "北京市", 39.90960, 116.43330},
};

// Haversine distance in metres on a sphere, from degrees. From sh01 to sh02 the latitudes differ
// by 0.0014 degrees (about 156 m) and the longitudes by 0.0001 (about 10 m), which gives roughly
// 156 m. Both points must use the same coordinate system: a WGS-84 point measured against these
// BD-09 rows would be off by hundreds of metres.
double distanceMetres(double lat1, double lng1, double lat2, double lng2) {
    constexpr double kPi = 3.14159265358979324;
    constexpr double kEarthRadius = 6371000.0;
    const double a1 = lat1 * kPi / 180;
    const double a2 = lat2 * kPi / 180;
    const double dLat = a2 - a1;
    const double dLng = (lng2 - lng1) * kPi / 180;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a1) * std::cos(a2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can lift the root a hair above 1 for opposite points, and asin would then give NaN,
    // hence the cap.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

QJsonObject toJson(const Place& place) {
    return QJsonObject{{str("uid"), str(place.uid)},
                       {str("name"), QString::fromUtf8(place.name)},
                       {str("address"), QString::fromUtf8(place.address)},
                       {str("city"), QString::fromUtf8(place.city)},
                       {str("lat"), place.lat},
                       {str("lng"), place.lng}};
}

std::optional<double> number(const QUrlQuery& query, const QString& name) {
    bool ok = false;
    const double value = query.queryItemValue(name).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The pois use the 3 km radius and the city uses 30 km, so a point 10 km from its nearest place
// still gets a city, but an empty address and no pois.
constexpr double kNearbyRadius = 3000;
constexpr int kNearbyLimit = 20;
constexpr double kCityRadius = 30000;

} // namespace

namespace map_places {

QJsonArray nearby(double latitude, double longitude, double radius, int limit) {
    std::vector<std::pair<double, const Place*>> found;
    for (const Place& place : kPlaces) {
        const double d = distanceMetres(latitude, longitude, place.lat, place.lng);
        if (d <= radius) {
            found.emplace_back(d, &place);
        }
    }
    // The limit is applied only after sorting: the table is not ordered by distance, so stopping
    // early while collecting could lose the nearest place. The sort is stable to keep ties in
    // table order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonArray pois;
    for (const auto& [d, place] : found) {
        if (pois.size() >= limit) {
            break;
        }
        pois.append(toJson(*place));
    }
    return pois;
}

QJsonArray search(const QString& keyword, const QString& city) {
    QJsonArray pois;
    for (const Place& place : kPlaces) {
        const QString name = QString::fromUtf8(place.name);
        const QString address = QString::fromUtf8(place.address);
        // The city must equal the row's text exactly, so 上海 finds nothing where 上海市 does. The
        // keyword may stand anywhere and is case-sensitive; an empty one would match the whole
        // city, which is why the route refuses it first.
        if (QString::fromUtf8(place.city) == city && (name.contains(keyword) || address.contains(keyword))) {
            pois.append(toJson(place));
        }
    }
    return pois;
}

QString cityAt(double latitude, double longitude) {
    const QJsonArray near = nearby(latitude, longitude, kCityRadius, 1);
    return near.isEmpty() ? QString() : near.first().toObject().value(str("city")).toString();
}

} // namespace map_places

void installMapRoutes(HttpServer& http) {
    http.route(Method::Get, str("/map/regeocode"), [](const HttpRequest& request, const HttpReply& reply) {
        const QUrlQuery query = request.query();
        const auto lat = number(query, str("lat"));
        const auto lng = number(query, str("lng"));
        if (!lat || !lng) {
            reply.json(QJsonObject{{str("status"), 1}, {str("message"), str("lat and lng are required")}});
            return;
        }
        const QJsonArray pois = map_places::nearby(*lat, *lng, kNearbyRadius, kNearbyLimit);
        const QString address =
            pois.isEmpty() ? QString() : pois.first().toObject().value(str("address")).toString();
        reply.json(QJsonObject{{str("status"), 0},
                               {str("city"), map_places::cityAt(*lat, *lng)},
                               {str("address"), address},
                               {str("pois"), pois}});
    });
    http.route(Method::Get, str("/map/search"), [](const HttpRequest& request, const HttpReply& reply) {
        const QUrlQuery query = request.query();
        const QString keyword = query.queryItemValue(str("keyword"), QUrl::FullyDecoded);
        const QString city = query.queryItemValue(str("city"), QUrl::FullyDecoded);
        if (keyword.isEmpty()) {
            reply.json(QJsonObject{{str("status"), 1}, {str("message"), str("keyword is required")}});
            return;
        }
        // A missing or unreadable page_size reads as 0 and is raised to 1; a missing or negative
        // page_num becomes 0, the first page.
        const int pageSize = std::clamp(query.queryItemValue(str("page_size")).toInt(), 1, 50);
        const int pageNum = std::max(0, query.queryItemValue(str("page_num")).toInt());
        const QJsonArray all = map_places::search(keyword, city);
        QJsonArray page;
        // With page_size 5 and page_num 2 the copy starts at index 10. Out of 12 matches that page
        // holds 2 places and the next one, starting at 15, is empty, while total stays 12 on each
        // page.
        for (int i = pageNum * pageSize; i < all.size() && page.size() < pageSize; ++i) {
            page.append(all.at(i));
        }
        reply.json(QJsonObject{{str("status"), 0}, {str("total"), all.size()}, {str("pois"), page}});
    });
}
