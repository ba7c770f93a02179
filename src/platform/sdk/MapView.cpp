/*
 * Draws a stylised map and keeps its centre, zoom, pins and user dot. Everything on screen goes
 * through one projection: a coordinate becomes a point in a square world whose size depends on the
 * zoom, and the offset from the centre's world point gives the widget position. Programmatic
 * changes of centre, zoom or region store the new state, ask for a repaint and tell the delegate
 * at once. Drags move the centre step by step and tell the delegate when they end. Painting reads
 * the stored state only, background first, then pins, then the user's dot on top.
 */
#include "MapView.h"

#include "ImageAssets.h"
#include "UIAccessibility.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979324;
constexpr double kMinZoom = 3;
constexpr double kMaxZoom = 21;
constexpr double kTile = 256;
// Road spacing of the drawn map, in world points at zoom 0 scale, per level of detail.
constexpr double kRoadEvery = 0.0025;
// Roads at least this far apart on screen, in points.
constexpr double kRoadsApart = 60;
// Doublings of the road spacing from kRoadEvery to the whole world, with room to spare.
constexpr int kMaxRoadDoublings = 40;
// More roads than a screen can hold at kRoadsApart, with room to spare.
constexpr double kMaxRoads = 200;

} // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    // Qt skips erasing the widget before a paint, which holds because drawBackground begins by
    // filling the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("地图"));
}

// Doubles with each zoom level: at zoom 12 the world is 256 × 4096 = 1,048,576 points wide.
double MapView::worldSize() const {
    return kTile * std::pow(2.0, m_zoomLevel);
}

QPointF MapView::worldPoint(const CLLocationCoordinate2D& c) const {
    const double size = worldSize();
    const double x = (c.longitude + 180.0) / 360.0 * size;
    // At a pole the logarithm below would run to infinity, so latitudes past 85° are projected as
    // if they were at 85°.
    const double sinLat = std::sin(std::clamp(c.latitude, -85.0, 85.0) * kPi / 180.0);
    const double y = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * kPi)) * size;
    return {x, y};
}

CLLocationCoordinate2D MapView::coordinateOfWorldPoint(const QPointF& world) const {
    const double size = worldSize();
    const double longitude = world.x() / size * 360.0 - 180.0;
    // The inverse of the projection in worldPoint: the middle row of the world gives n = 0 and so
    // the equator, the top row n = π and so about 85.05° north.
    const double n = kPi - 2.0 * kPi * world.y() / size;
    const double latitude = 180.0 / kPi * std::atan(0.5 * (std::exp(n) - std::exp(-n)));
    return {latitude, longitude};
}

QPointF MapView::convertCoordinate(const CLLocationCoordinate2D& coordinate) const {
    return worldPoint(coordinate) - worldPoint(m_center) + QPointF(width() / 2.0, height() / 2.0);
}

CLLocationCoordinate2D MapView::convertPoint(const QPointF& point) const {
    return coordinateOfWorldPoint(point - QPointF(width() / 2.0, height() / 2.0) + worldPoint(m_center));
}

void MapView::setZoomLevel(double zoomLevel) {
    // std::clamp hands NaN back unchanged, and every later projection would then be NaN.
    if (std::isnan(zoomLevel)) {
        return;
    }
    m_zoomLevel = std::clamp(zoomLevel, kMinZoom, kMaxZoom);
    update();
    regionChanged(MapRegionChangeReason::APIs, false);
}

void MapView::setCenterCoordinate(const CLLocationCoordinate2D& center, bool animated) {
    if (!map_coordinates::isOnGlobe(center)) {
        return;
    }
    m_center = center;
    update();
    regionChanged(MapRegionChangeReason::APIs, animated);
}

MapCoordinateRegion MapView::region() const {
    const CLLocationCoordinate2D topLeft = convertPoint(QPointF(0, 0));
    const CLLocationCoordinate2D bottomRight = convertPoint(QPointF(width(), height()));
    // Measured between the corners of the widget, so before it has a size both spans are 0.
    return {m_center,
            {std::abs(topLeft.latitude - bottomRight.latitude),
             std::abs(bottomRight.longitude - topLeft.longitude)}};
}

void MapView::setRegion(const MapCoordinateRegion& region, bool animated) {
    if (!map_coordinates::isOnGlobe(region.center)) {
        return;
    }
    m_center = region.center;
    // Only the longitude span picks the zoom; the latitudes shown follow from the widget's height.
    // A span of 0.3515625° over 1024 points gives log2(368640 / 90) = 12. Without a positive span
    // or a width the zoom stays as it was.
    if (region.span.longitudeDelta > 0 && width() > 0) {
        // The zoom at which the span fills the width.
        m_zoomLevel =
            std::clamp(std::log2(360.0 * width() / (kTile * region.span.longitudeDelta)), kMinZoom, kMaxZoom);
    }
    update();
    regionChanged(MapRegionChangeReason::APIs, animated);
}

void MapView::addAnnotation(const MapPointAnnotation& annotation) {
    m_annotations.append(annotation);
    update();
}

void MapView::removeAnnotations() {
    m_annotations.clear();
    update();
}

void MapView::setShowsUserLocation(bool shows) {
    m_showsUserLocation = shows;
    update();
}

void MapView::updateLocationData(const MapUserLocation& userLocation) {
    m_userLocation = userLocation;
    update();
}

// Runs synchronously inside the setters, even when the new value equals the old one. A delegate
// that sets the centre or zoom from this callback is therefore called again before its first call
// returns.
void MapView::regionChanged(MapRegionChangeReason reason, bool animated) {
    if (m_delegate) {
        m_delegate->regionDidChangeAnimated(this, animated, reason);
    }
}

void MapView::dragBy(const QPointF& delta) {
    // The centre moves against the drag so that the map follows the pointer: dragging 10 points
    // right puts the centre 10 world points further left. The delegate hears nothing until
    // endDrag.
    m_center = coordinateOfWorldPoint(worldPoint(m_center) - delta);
    m_dragged = true;
    update();
}

void MapView::endDrag() {
    if (m_dragged) {
        // Cleared before the delegate is called, so a nested endDrag does not report the same drag
        // twice. A click without movement leaves the flag unset and reports nothing.
        m_dragged = false;
        regionChanged(MapRegionChangeReason::Gesture, false);
    }
}

void MapView::mousePressEvent(QMouseEvent* event) {
    m_dragFrom = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragFrom) {
        dragBy(event->position() - *m_dragFrom);
        // Each move is applied relative to the last one, because dragBy has already shifted the
        // centre by the earlier part.
        m_dragFrom = event->position();
    }
}

void MapView::mouseReleaseEvent(QMouseEvent*) {
    m_dragFrom.reset();
    endDrag();
}

void MapView::drawBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(0xF3, 0xF0, 0xE8));
    // Blocks and roads on a fixed coordinate grid, so they move with the map.
    const CLLocationCoordinate2D topLeft = convertPoint(QPointF(0, 0));
    const CLLocationCoordinate2D bottomRight = convertPoint(QPointF(width(), height()));
    const auto roadsApart = [this](double step) {
        return std::abs(convertCoordinate({m_center.latitude, m_center.longitude + step}).x() -
                        width() / 2.0);
    };
    // Picks the finest spacing that leaves roads at least kRoadsApart points apart. At zoom 12 a
    // step of 0.0025° is about 7.3 points; three doublings give 58.3, still too close, and the
    // fourth gives 116.5, so roads lie 0.04° apart.
    double step = kRoadEvery;
    for (int doubling = 0; doubling < kMaxRoadDoublings && roadsApart(step) < kRoadsApart; ++doubling) {
        step *= 2;
    }
    // Counted, not stepped by value: a step too small to change a coordinate would never end.
    const double lngFirst = std::floor(topLeft.longitude / step);
    const double lngRoads = std::floor(bottomRight.longitude / step) + 1 - lngFirst;
    const double latFirst = std::floor(bottomRight.latitude / step);
    const double latRoads = std::floor(topLeft.latitude / step) + 1 - latFirst;
    // Written as a negated range check so that NaN also ends up here; converting such a count to
    // int below would be undefined.
    if (!(lngRoads >= 0 && lngRoads <= kMaxRoads && latRoads >= 0 && latRoads <= kMaxRoads)) {
        return;
    }
    QPen major(QColor(0xFF, 0xFF, 0xFF), 6);
    QPen minor(QColor(0xFF, 0xFF, 0xFF), 3);
    for (int road = 0; road <= int(lngRoads); ++road) {
        const double index = lngFirst + road;
        const double x = convertCoordinate({m_center.latitude, index * step}).x();
        // The width depends on the road's index on the globe, not on the loop counter, so every
        // fourth road stays wide while the map is panned.
        painter.setPen(std::fmod(std::abs(index), 4.0) == 0 ? major : minor);
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (int road = 0; road <= int(latRoads); ++road) {
        const double index = latFirst + road;
        const double y = convertCoordinate({index * step, m_center.longitude}).y();
        painter.setPen(std::fmod(std::abs(index), 4.0) == 0 ? major : minor);
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    // A river and a park, placed by coordinate.
    const CLLocationCoordinate2D parkCorner{std::floor(m_center.latitude / (step * 8)) * step * 8,
                                            std::floor(m_center.longitude / (step * 8)) * step * 8};
    // The corner is the centre rounded down to a grid of eight road steps. With a step of 0.04°
    // and the default centre of 39.915, 116.404 that is 39.68, 116.16, and it stays there until
    // the centre crosses into the next cell.
    const QPointF a = convertCoordinate(parkCorner);
    const QPointF b = convertCoordinate({parkCorner.latitude + step * 1.5, parkCorner.longitude + step * 2});
    painter.fillRect(QRectF(a, b).normalized(), QColor(0xCF, 0xE8, 0xC4));
    painter.setPen(QPen(QColor(0xAA, 0xD3, 0xF0), 14, Qt::SolidLine, Qt::RoundCap));
    const QPointF r1 = convertCoordinate({parkCorner.latitude - step * 3, parkCorner.longitude - step * 6});
    const QPointF r2 = convertCoordinate({parkCorner.latitude + step * 5, parkCorner.longitude + step * 7});
    QPainterPath river(r1);
    river.cubicTo(r1 + QPointF(120, -40), r2 + QPointF(-160, 60), r2);
    painter.drawPath(river);
}

bool MapView::isOnScreen(const QRectF& box) const {
    // A point off the globe converts to an infinity or NaN, which the painter cannot take.
    return std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right()) &&
           std::isfinite(box.bottom()) && box.intersects(QRectF(rect()));
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);

    for (const MapPointAnnotation& annotation : m_annotations) {
        // The delegate is asked for every annotation on each paint, before it is known whether the
        // pin is visible, so its answer should be quick. No answer or a null image falls back to
        // the default pin.
        std::optional<MapAnnotationView> look =
            m_delegate ? m_delegate->viewForAnnotation(this, annotation) : std::nullopt;
        const QImage image = look && !look->image.isNull()
                                 ? look->image
                                 : ImageAssets::image(QStringLiteral("icon_location_search_location"));
        // The image size is in device pixels; dividing by the ratio gives points, so a 2x image is
        // not drawn twice as large.
        const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
        const QPointF at = convertCoordinate(annotation.coordinate);
        // A pin stands on its point.
        const QRectF pin(at.x() - size.width() / 2, at.y() - size.height(), size.width(), size.height());
        if (isOnScreen(pin)) {
            painter.drawImage(pin, image);
        }
    }

    if (m_showsUserLocation && m_userLocation.location) {
        const QPointF at = convertCoordinate(m_userLocation.location->coordinate);
        // The box encloses the heading cone, which reaches 28 points from the position, so the dot
        // stays until the cone is out of view as well.
        if (!isOnScreen(QRectF(at - QPointF(28, 28), QSizeF(56, 56)))) {
            return;
        }
        if (m_userLocation.heading && std::isfinite(m_userLocation.heading->trueHeading)) {
            painter.save();
            painter.translate(at);
            painter.rotate(m_userLocation.heading->trueHeading);
            QPainterPath cone;
            cone.moveTo(0, 0);
            // Qt measures arc angles counter-clockwise from three o'clock, so 60° to 120° is a
            // wedge centred on straight up, which is north. The clockwise rotation above then
            // turns it to the heading.
            cone.arcTo(QRectF(-28, -28, 56, 56), 60, 60);
            cone.closeSubpath();
            painter.fillPath(cone, QColor(0x2B, 0x79, 0xD8, 90));
            painter.restore();
        }
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor(0x2B, 0x79, 0xD8));
        painter.drawEllipse(at, 8, 8);
    }
}
