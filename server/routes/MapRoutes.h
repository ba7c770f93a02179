#pragma once

#include <QJsonArray>
#include <QString>

class HttpServer;

// The map SDK's services: reverse geocoding of a BD-09 point to the demo places near it
// (GET /map/regeocode?lat=&lng=) and keyword search in a city (GET /map/search?keyword=&city=
// &page_size=&page_num=). Answers {"status":0, "city", "address", "pois":[{uid, name, address,
// city, lat, lng}]}; status 1 for a request without its parameters.
void installMapRoutes(HttpServer& http);

namespace map_places {
// Places within the radius (metres) of a BD-09 point, nearest first, at most `limit`.
[[nodiscard]] QJsonArray nearby(double latitude, double longitude, double radius, int limit);
// Places of the city whose name or address holds the keyword, in the table's order.
[[nodiscard]] QJsonArray search(const QString& keyword, const QString& city);
// The city of the nearest place within 30 km, empty when there is none.
[[nodiscard]] QString cityAt(double latitude, double longitude);
} // namespace map_places
