/*
 * Serves static map pictures that are drawn on demand and reused. A request is logged, its access
 * key and security code are compared, and its query is parsed into a StaticMapQuery; DrawnPictures
 * then gets a cache key and a job that calls the painter. The demo painter computes everything
 * from the query alone, placing its shapes on a world plane measured in pixels, and shares no
 * mutable state between jobs.
 */
#include "StaticMapRoutes.h"

#include "AppConfig.h"
#include "DrawnPictures.h"
#include "HttpServer.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

#include <cmath>
#include <optional>

namespace {

// Bounds the work of one request: the largest picture, 1024 by 1024 at 4 bytes a pixel, takes 4 MB
// while it is drawn.
constexpr int kMaxSide = 1024;
constexpr int kMinZoom = 3;
constexpr int kMaxZoom = 19;
// Some 200 maps of the largest size.
constexpr qsizetype kMapCacheBytes = 32 * 1024 * 1024;

const QColor kLand(0xF5, 0xF3, 0xEE);
const QColor kBlock(0xEC, 0xE8, 0xE0);
const QColor kPark(0xCD, 0xE8, 0xC4);
const QColor kWater(0xAA, 0xD3, 0xF0);
const QColor kRoad(0xFF, 0xFF, 0xFF);
const QColor kRoadEdge(0xD9, 0xD4, 0xCB);
const QColor kMainRoad(0xFF, 0xE0, 0x8A);

std::optional<StaticMapQuery> parse(const QUrlQuery& query) {
    StaticMapQuery map;
    const QStringList centre = query.queryItemValue(str("center")).split(QLatin1Char(','));
    bool ok[5] = {};
    // Must come before the at() calls below, which need both halves of the centre to exist.
    if (centre.size() != 2) {
        return std::nullopt;
    }
    // Longitude comes first in center, so 121.48,31.23 is a point in Shanghai; swapped, the
    // latitude of 121.48 would be refused by the range check.
    map.longitude = centre.at(0).toDouble(&ok[0]);
    map.latitude = centre.at(1).toDouble(&ok[1]);
    map.width = query.queryItemValue(str("width")).toInt(&ok[2]);
    map.height = query.queryItemValue(str("height")).toInt(&ok[3]);
    map.zoom = query.queryItemValue(str("zoom")).toInt(&ok[4]);
    for (bool good : ok) {
        if (!good) {
            return std::nullopt;
        }
    }
    // NaN compares false with everything, so it is refused by name, as are infinities.
    if (!std::isfinite(map.longitude) || !std::isfinite(map.latitude) || std::abs(map.longitude) > 180 ||
        std::abs(map.latitude) > 90 || map.width < 1 || map.height < 1 || map.width > kMaxSide ||
        map.height > kMaxSide || map.zoom < kMinZoom || map.zoom > kMaxZoom) {
        return std::nullopt;
    }
    return map;
}

// The same map however its numbers are spelled.
QString cacheKey(const StaticMapQuery& map) {
    // 17 significant digits are enough to tell any two doubles apart, so 121.5 and 121.50 share a
    // key while points that really differ do not.
    return QStringLiteral("%1,%2,%3x%4,%5")
        .arg(QString::number(map.longitude, 'g', 17), QString::number(map.latitude, 'g', 17))
        .arg(map.width)
        .arg(map.height)
        .arg(map.zoom);
}

// Pixels per degree at the zoom, as a web map has them at the equator (256 pixels a world).
double pixelsPerDegree(int zoom) {
    // Each zoom step doubles the scale: zoom 3 gives 256 * 8 / 360, about 5.7 pixels a degree, and
    // zoom 4 about 11.4.
    return 256.0 * std::pow(2.0, zoom) / 360.0;
}

// Streets every `spacing` pixels of the world plane, so neighbouring places share their grid.
void drawStreets(QPainter& painter, const StaticMapQuery& map, double originX, double originY, double spacing,
                 double width, const QColor& colour) {
    const auto lines = [&](const QPen& pen) {
        painter.setPen(pen);
        // Distance from the picture's edge to the first grid line inside it. With originX 1000 and
        // spacing 90 the next line lies at 1080, so drawing starts at x = 80 and goes on at 170.
        const double firstX = std::ceil(originX / spacing) * spacing - originX;
        for (double x = firstX; x < map.width; x += spacing) {
            painter.drawLine(QPointF(x, 0), QPointF(x + map.height * 0.08, map.height));
        }
        const double firstY = std::ceil(originY / spacing) * spacing - originY;
        for (double y = firstY; y < map.height; y += spacing) {
            painter.drawLine(QPointF(0, y), QPointF(map.width, y - map.width * 0.04));
        }
    };
    // All edges go down before any fill, each showing 1 pixel on both sides; drawn street by
    // street, the edges of a later street would cut across earlier ones at crossings.
    lines(QPen(kRoadEdge, width + 2));
    lines(QPen(colour, width));
}

} // namespace

// Runs on a worker thread, which QImage and QPainter allow, and reads only its argument and
// constants.
QByteArray drawDemoStaticMap(const StaticMapQuery& map) {
    QImage image(map.width, map.height, QImage::Format_RGB32);
    image.fill(kLand);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = pixelsPerDegree(map.zoom);
    // The picture's top-left corner on the world plane (y grows southwards).
    const double originX = (map.longitude + 180.0) * scale - map.width / 2.0;
    // Latitude is scaled linearly like longitude, not by the Mercator projection, so the plane
    // suits this invented scenery but not real map data.
    const double originY = (90.0 - map.latitude) * scale - map.height / 2.0;

    // Blocks, a park and a river, placed on the world plane so a nearby place shows the same ones.
    const double blockSpacing = 90;
    painter.setPen(Qt::NoPen);
    // Starting at the block line at or before the left edge, not after it, draws the blocks that
    // are only partly in view.
    for (double x = std::floor(originX / blockSpacing) * blockSpacing; x < originX + map.width;
         x += blockSpacing) {
        for (double y = std::floor(originY / blockSpacing) * blockSpacing; y < originY + map.height;
             y += blockSpacing) {
            // The block's column and row on the world plane decide its colour, so it stays the
            // same when the map is moved. Column 2, row 5 gives 62 + 85 = 147, a multiple of 7 and
            // so a park; column 3, row 2 gives 127 and a plain block.
            const auto cell = qint64(x / blockSpacing) * 31 + qint64(y / blockSpacing) * 17;
            const QRectF block(x - originX + 12, y - originY + 12, blockSpacing - 24, blockSpacing - 24);
            painter.setBrush(cell % 7 == 0 ? kPark : kBlock);
            painter.drawRoundedRect(block, 6, 6);
        }
    }
    QPainterPath river;
    // The river lies low or high by the world position: originY 1300 leaves 100 after 600 is taken
    // off twice, so it runs at 78 percent of the height.
    const double riverY = std::fmod(std::abs(originY), 600.0) < 300 ? map.height * 0.78 : map.height * 0.22;
    river.moveTo(-10, riverY);
    // The path starts left of the picture and runs past its right side, so the round caps stay out
    // of view.
    for (int x = 0; x <= map.width + 40; x += 40) {
        river.lineTo(x, riverY + 14 * std::sin((originX + x) / 120.0));
    }
    painter.setPen(QPen(kWater, 22, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(river);

    drawStreets(painter, map, originX, originY, 90, 6, kRoad);
    // Every fourth street is a main road (360 / 90), painted last so that it covers the plain one
    // beneath.
    drawStreets(painter, map, originX, originY, 360, 10, kMainRoad);
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

DrawnPictures* installStaticMapRoutes(HttpServer& http, ServerContext& context, StaticMapPainter painter) {
    auto* maps = new DrawnPictures(kMaxStaticMapJobs, kMapCacheBytes, &http);
    http.route(
        HttpRequest::Method::Get, str("/staticimage/v2"),
        [&context, maps, painter = std::move(painter)](const HttpRequest& request, const HttpReply& reply) {
            const QUrlQuery query = request.query();
            QJsonObject logged;
            for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
                // The key is the client's secret: the log keeps whether it was given, not its value.
                logged.insert(key, key == str("ak") ? QJsonValue(!value.isEmpty()) : QJsonValue(value));
            }
            // Logged ahead of the checks, so refused requests are recorded too.
            context.requests.record(str("staticimage"), 0, logged);
            const QString accessKey =
                AppConfig::string(str("staticMapAccessKey"), str("Pq3nXs8DuMw5Lk2RbY7cVt4HzG9jEa6F"));
            const QString securityCode = AppConfig::string(str("staticMapSecurityCode"), str("61730548"));
            if (query.queryItemValue(str("ak")) != accessKey ||
                query.queryItemValue(str("mcode")) != securityCode) {
                reply.json(
                    QJsonObject{{str("status"), 200}, {str("message"), str("APP不存在，AK有误请检查再重试")}},
                    403);
                return;
            }
            const auto map = parse(query);
            if (!map) {
                reply.json(QJsonObject{{str("status"), 2}, {str("message"), str("参数错误")}}, 400);
                return;
            }
            // The job may run after this handler has returned, so it takes the painter and the
            // parsed query by value.
            maps->serve(reply, cacheKey(*map), [painter, query = *map] { return painter(query); });
        });
    return maps;
}
