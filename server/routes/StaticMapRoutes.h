#pragma once

#include <QByteArray>

#include <functional>

class DrawnPictures;
class HttpServer;
struct ServerContext;

// One static map as asked: its centre, its size in pixels and its zoom.
struct StaticMapQuery {
    double longitude = 0;
    double latitude = 0;
    int width = 0;
    int height = 0;
    int zoom = 0;
};

// The maps that may wait to be drawn; past them a new one is answered 503 for a moment.
inline constexpr int kMaxStaticMapJobs = 64;

// Draws a map's PNG bytes; runs on a worker thread.
using StaticMapPainter = std::function<QByteArray(const StaticMapQuery&)>;

// A demo map of the place: streets, blocks, a park and a river that move with it.
[[nodiscard]] QByteArray drawDemoStaticMap(const StaticMapQuery& map);

// GET /staticimage/v2?ak&mcode&center=LNG,LAT&width&height&zoom: the map vendor's static map
// picture, drawn by the painter. A wrong access key or security code gets the vendor's refusal;
// every call is logged under "staticimage" with its query. Maps are drawn off the answering
// thread, a few at once, and kept for the next asker of the same map (DrawnPictures).
DrawnPictures* installStaticMapRoutes(HttpServer& http, ServerContext& context,
                                      StaticMapPainter painter = drawDemoStaticMap);
