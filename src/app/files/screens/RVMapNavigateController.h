#pragma once

#include "MapLocationManager.h"
#include "MapView.h"
#include "RVMapNavigateScreen.h"
#include "UIViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <memory>

// BD-09 to GCJ-02, the published inverse of the BD-09 offset; no range check.
void bd09ToGcj02(double bdLatitude, double bdLongitude, double* gcjLatitude, double* gcjLongitude);

// A place received or sent in a chat: the map centred on it with a pin, the user's dot with its
// heading, a card with the name and address, a button that centres on the user, and the route
// hand-off to the map apps installed.
class RVMapNavigateController : public UIViewController,
                                public RVMapNavigateScreen,
                                private MapViewDelegate,
                                private MapLocationManagerDelegate {
    Q_OBJECT
public:
    explicit RVMapNavigateController(QObject* parent = nullptr);
    ~RVMapNavigateController() override;

    void setBd09Coordinate(double latitude, double longitude) override {
        m_bd09Coordinate = {latitude, longitude};
    }
    void setMapTitle(const QString& title) override { m_mapTitle = title; }
    void setAddress(const QString& address) override { m_address = address; }
    [[nodiscard]] const CLLocationCoordinate2D& bd09Coordinate() const { return m_bd09Coordinate; }

    void startLocate();
    void navigateHandle();
    [[nodiscard]] QStringList checkHasOwnApp() const;
    // What choosing a title of the route sheet does.
    void openRouteWithTitle(const QString& title);
    // The URL a map app gets for a route to the place, or an empty URL for another title.
    [[nodiscard]] QUrl routeUrlForTitle(const QString& title) const;

    [[nodiscard]] MapView* mapView() const { return m_mapView; }
    [[nodiscard]] MapLocationManager* locationManager();
    [[nodiscard]] QPushButton* locateButton();
    [[nodiscard]] QWidget* cardView() const { return m_cardView; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* addressLabel() const { return m_addressLabel; }
    [[nodiscard]] QPushButton* routeButton() const { return m_routeButton; }
    [[nodiscard]] bool isUserLocate() const { return m_isUserLocate; }

    static void registerScreen();

    static constexpr double kZoomLevel = 16.5;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    [[nodiscard]] bool hasPlace() const;
    std::optional<MapAnnotationView> viewForAnnotation(MapView* mapView,
                                                       const MapPointAnnotation& annotation) override;
    void locationManagerDidUpdateLocation(MapLocationManager* manager,
                                          const std::optional<MapLocationResult>& location,
                                          const std::optional<MapLocationError>& error) override;
    void locationManagerDidUpdateHeading(MapLocationManager* manager,
                                         const std::optional<CLHeading>& heading) override;

    CLLocationCoordinate2D m_bd09Coordinate;
    QString m_mapTitle;
    QString m_address;
    MapView* m_mapView = nullptr;
    MapLocationManager* m_locationManager = nullptr;
    MapUserLocation m_userLocation;
    QPushButton* m_locateButton = nullptr;
    QWidget* m_cardView = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_addressLabel = nullptr;
    QPushButton* m_routeButton = nullptr;
    bool m_isUserLocate = false;
};
