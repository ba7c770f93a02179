#pragma once

#include "MapTypes.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <optional>

class MapView;

// A point annotation: a pin at a coordinate.
struct MapPointAnnotation {
    CLLocationCoordinate2D coordinate;
    QString title;
    QString subtitle;
};

// How an annotation is drawn; a delegate answers it by reuse identifier.
struct MapAnnotationView {
    QString reuseIdentifier;
    QImage image;
    bool enabled = true;
};

// Why the visible region changed.
enum class MapRegionChangeReason { Gesture = 0, Event = 1, APIs = 2 };

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // Nothing: the SDK's default pin.
    virtual std::optional<MapAnnotationView> viewForAnnotation(MapView* mapView,
                                                               const MapPointAnnotation& annotation) {
        (void)mapView;
        (void)annotation;
        return std::nullopt;
    }
    virtual void regionDidChangeAnimated(MapView* mapView, bool animated, MapRegionChangeReason reason) {
        (void)mapView;
        (void)animated;
        (void)reason;
    }
};

// The user's own position as the map draws it: the dot and, with a heading, its direction.
struct MapUserLocation {
    std::optional<CLLocation> location;
    std::optional<CLHeading> heading;
};

// The map SDK's map view: a Web-Mercator projection of BD-09 coordinates at a zoom level
// (3 to 21; at level z the world is 256 × 2^z points wide), a centre, point annotations,
// the user's dot with its heading, and drags that move the centre. A drag ends with a region
// change of reason Gesture; centre, zoom and region set by the program end with APIs. A centre off
// the globe (not finite, past 90° or 180°) is not taken, and what lies off the globe is not drawn.
class MapView : public QWidget {
    Q_OBJECT
public:
    enum class UserTrackingMode { None = 0, Heading = 1, Follow = 2, FollowWithHeading = 3 };

    explicit MapView(QWidget* parent = nullptr);

    void setDelegate(MapViewDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] MapViewDelegate* delegate() const { return m_delegate; }

    [[nodiscard]] double zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(double zoomLevel);
    [[nodiscard]] CLLocationCoordinate2D centerCoordinate() const { return m_center; }
    void setCenterCoordinate(const CLLocationCoordinate2D& center, bool animated = false);
    [[nodiscard]] MapCoordinateRegion region() const;
    void setRegion(const MapCoordinateRegion& region, bool animated = false);

    void addAnnotation(const MapPointAnnotation& annotation);
    void removeAnnotations();
    [[nodiscard]] const QList<MapPointAnnotation>& annotations() const { return m_annotations; }

    void setShowsUserLocation(bool shows);
    [[nodiscard]] bool showsUserLocation() const { return m_showsUserLocation; }
    void setUserTrackingMode(UserTrackingMode mode) { m_trackingMode = mode; }
    [[nodiscard]] UserTrackingMode userTrackingMode() const { return m_trackingMode; }
    void setRotateEnabled(bool enabled) { m_rotateEnabled = enabled; }
    void setOverlookEnabled(bool enabled) { m_overlookEnabled = enabled; }
    void updateLocationData(const MapUserLocation& userLocation);
    [[nodiscard]] const MapUserLocation& userLocation() const { return m_userLocation; }

    // Appearance forwarding, as the SDK asks its host to do.
    void viewWillAppear() { m_onScreen = true; }
    void viewWillDisappear() { m_onScreen = false; }

    [[nodiscard]] QPointF convertCoordinate(const CLLocationCoordinate2D& coordinate) const;
    [[nodiscard]] CLLocationCoordinate2D convertPoint(const QPointF& point) const;
    // A drag by (dx, dy) points, as a finger would: the map follows; the change ends on release.
    void dragBy(const QPointF& delta);
    void endDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QPointF worldPoint(const CLLocationCoordinate2D& coordinate) const;
    [[nodiscard]] CLLocationCoordinate2D coordinateOfWorldPoint(const QPointF& world) const;
    [[nodiscard]] double worldSize() const;
    void regionChanged(MapRegionChangeReason reason, bool animated);
    void drawBackground(QPainter& painter);
    [[nodiscard]] bool isOnScreen(const QRectF& box) const;

    MapViewDelegate* m_delegate = nullptr;
    double m_zoomLevel = 12;
    CLLocationCoordinate2D m_center{39.915, 116.404};
    QList<MapPointAnnotation> m_annotations;
    bool m_showsUserLocation = false;
    UserTrackingMode m_trackingMode = UserTrackingMode::None;
    bool m_rotateEnabled = true;
    bool m_overlookEnabled = true;
    bool m_onScreen = false;
    MapUserLocation m_userLocation;
    std::optional<QPointF> m_dragFrom;
    bool m_dragged = false;
};
