/*
 * Shows one place on a map with a card for its name and address, follows the user's position, and
 * hands the route to an installed map app. Location and heading callbacks fill one shared user
 * location, which is pushed to the map after each change. The route button opens a sheet of app
 * titles, and the chosen title is the key that selects the route to open. The place is held in
 * BD-09 and converted to GCJ-02 for the apps that need it. It has to be set before the view loads,
 * because the card is built only then.
 */
#include "RVMapNavigateController.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "MapsApp.h"
#include "RVScreenRegistry.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIFontCustomFont.h"
#include "UIView.h"
#include "UrlOpener.h"

#include <algorithm>

namespace {

constexpr double kSpan = 0.0045;
constexpr int kLocateSide = 49;
constexpr int kLocateInset = 14;

// The probe only tests whether the app can be opened; the title is both the sheet label and the
// key matched when the route is built.
struct MapApp {
    const char* probe;
    QString title;
};

// The order matters: routeUrlForTitle picks entries by index, so swapping the first two would give
// each of these apps the other's URL.
const MapApp kMapApps[] = {
    {"baidumap://map/", QStringLiteral("百度地图")},
    {"iosamap://", QStringLiteral("高德地图")},
    {"qqmap://map/", QStringLiteral("腾讯地图")},
};

// Gives six decimals with a point, never an exponent: 39.9 becomes "39.900000" and 0.00001 becomes
// "0.000010".
QString number(double value) {
    return QString::asprintf("%f", value);
}

// The route template escaped as a URL may carry it (Chinese text, spaces, "|", "{", "}" become
// escapes); the place name is escaped completely, so nothing in it can add a parameter.
QUrl routeUrl(QString templ, const QString& name) {
    const QByteArray kLegal = QByteArrayLiteral("!*'();:@&=+$,/?-_.~#%");
    // The marker consists of letters, "_"-free and "@"-delimited, which the encoding leaves alone,
    // so it can still be found afterwards. The name goes in last, already escaped, and so isn't
    // escaped twice: "A&B" arrives as "A%26B".
    const QString marker = QStringLiteral("@NAME@");
    templ.replace(QStringLiteral("%NAME%"), marker);
    QByteArray encoded = QUrl::toPercentEncoding(templ, kLegal);
    encoded.replace(marker.toLatin1(), QUrl::toPercentEncoding(name));
    // Strict parsing turns a malformed result into an invalid URL, which openRouteWithTitle then
    // declines to open.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// The inset adds 34 to the base of 90; viewDidLayoutSubviews leaves the same 34 free when there is
// no card, so change both together.
int cardHeight() {
    return DeviceProfile::current().hasBottomInset() ? 124 : 90;
}

} // namespace

// Both results are written unconditionally, so neither pointer may be null. Latitude comes first
// in both pairs.
void bd09ToGcj02(double bdLatitude, double bdLongitude, double* gcjLatitude, double* gcjLongitude) {
    const CLLocationCoordinate2D gcj = map_coordinates::bd09ToGcj02({bdLatitude, bdLongitude});
    *gcjLatitude = gcj.latitude;
    *gcjLongitude = gcj.longitude;
}

RVMapNavigateController::RVMapNavigateController(QObject* parent) : UIViewController(parent) {}

// The map view and the manager are destroyed after this body, by the base classes' clean-up, so
// they must not call back into a controller that is already partly gone. Either may be null if it
// was never created.
RVMapNavigateController::~RVMapNavigateController() {
    if (m_mapView) {
        m_mapView->setDelegate(nullptr);
    }
    if (m_locationManager) {
        m_locationManager->setDelegate(nullptr);
    }
}

void RVMapNavigateController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVMapNavigateController"),
        [](const QString&) { return new RVMapNavigateController(); }, false);
}

// Only the pair 0,0 counts as no place; a point with a single zero, such as 0,116.4, is still a
// place.
bool RVMapNavigateController::hasPlace() const {
    return m_bd09Coordinate.latitude != 0 || m_bd09Coordinate.longitude != 0;
}

// Created and configured on first use, then reused. Go through this method rather than the field,
// which is null until the first call.
MapLocationManager* RVMapNavigateController::locationManager() {
    if (!m_locationManager) {
        m_locationManager = new MapLocationManager(this);
        m_locationManager->setDesiredAccuracy(-2);
        m_locationManager->setCoordinateType(0);
        m_locationManager->setLocationTimeout(5);
        m_locationManager->setReGeocodeTimeout(5);
        m_locationManager->setPausesLocationUpdatesAutomatically(false);
        m_locationManager->setAllowsBackgroundLocationUpdates(false);
        m_locationManager->setDelegate(this);
    }
    return m_locationManager;
}

// Built without a parent on first use; setupViews puts it on the map view, which then owns it.
QPushButton* RVMapNavigateController::locateButton() {
    if (!m_locateButton) {
        m_locateButton = new QPushButton();
        m_locateButton->setFlat(true);
        m_locateButton->setIcon(ImageAssets::pixmap(QStringLiteral("icon_chat_map_locate_normal")));
        m_locateButton->setIconSize(QSize(kLocateSide, kLocateSide));
        m_locateButton->setAccessibleName(QStringLiteral("定位到我的位置"));
        connect(m_locateButton, &QPushButton::clicked, this, &RVMapNavigateController::startLocate);
    }
    return m_locateButton;
}

void RVMapNavigateController::viewDidLoad() {
    setInteractivePopDisabled(true);
    setTitle(QStringLiteral("位置"));
    UIView::setBackgroundColor(view(), Qt::white);
    // Has to run before the map calls below, since it creates m_mapView.
    setupViews();
    locationManager()->startUpdatingLocation();
    locationManager()->startUpdatingHeading();
    m_mapView->setShowsUserLocation(true);
    m_mapView->setZoomLevel(kZoomLevel);
}

void RVMapNavigateController::setupViews() {
    m_mapView = new MapView(view());
    m_mapView->setUserTrackingMode(MapView::UserTrackingMode::Heading);
    m_mapView->setShowsUserLocation(true);
    m_mapView->setDelegate(this);
    m_mapView->setRotateEnabled(false);
    m_mapView->setOverlookEnabled(false);
    m_mapView->setZoomLevel(kZoomLevel);
    locateButton()->setParent(m_mapView);
    // Qt hides a widget when its parent changes, so it is shown explicitly.
    m_locateButton->show();
    // Without a place there is no pin and no card. m_cardView then stays null, which is what the
    // layout tests.
    if (!hasPlace()) {
        return;
    }
    m_mapView->setCenterCoordinate(m_bd09Coordinate);
    m_mapView->setRegion({m_bd09Coordinate, {kSpan, kSpan}});
    m_mapView->addAnnotation({m_bd09Coordinate, QString(), QString()});

    m_cardView = new QWidget(view());
    UIView::setBackgroundColor(m_cardView, Qt::white);
    m_routeButton = new QPushButton(m_cardView);
    m_routeButton->setFlat(true);
    m_routeButton->setIcon(ImageAssets::pixmap(QStringLiteral("icon_map_route_normal")));
    m_routeButton->setIconSize(QSize(42, 51));
    m_routeButton->setAccessibleName(QStringLiteral("路线"));
    connect(m_routeButton, &QPushButton::clicked, this, &RVMapNavigateController::navigateHandle);
    // The fallback is only for display: m_mapTitle stays empty, and the routes use that field.
    m_nameLabel = new QLabel(m_mapTitle.isEmpty() ? QStringLiteral("[位置]") : m_mapTitle, m_cardView);
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(20));
    m_addressLabel = new QLabel(m_address, m_cardView);
    m_addressLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    m_addressLabel->setWordWrap(true);
    m_addressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette grey = m_addressLabel->palette();
    grey.setColor(QPalette::WindowText, QColor(136, 136, 136));
    m_addressLabel->setPalette(grey);
}

// For a 375 by 812 view with a bottom inset, the card takes 124 and the map 688, or 778 without a
// card. The locate button then sits at x 312, y 625 in the first case.
void RVMapNavigateController::viewDidLayoutSubviews() {
    const int w = view()->width();
    const int h = view()->height();
    const int mapHeight =
        m_cardView ? h - cardHeight() : h - (DeviceProfile::current().hasBottomInset() ? 34 : 0);
    m_mapView->setGeometry(0, 0, w, std::max(0, mapHeight));
    m_locateButton->setGeometry(w - kLocateInset - kLocateSide, mapHeight - kLocateInset - kLocateSide,
                                kLocateSide, kLocateSide);
    if (m_cardView) {
        m_cardView->setGeometry(0, mapHeight, w, cardHeight());
        m_routeButton->setGeometry(w - 10 - 42, 20, 42, 51);
        // Subtracts the right margin, the icon, the gap and the left margin: a width of 375 leaves
        // 296. The minimum of 1 keeps the width valid for heightForWidth in a very narrow view.
        const int textWidth = std::max(1, w - 10 - 42 - 5 - 22);
        m_nameLabel->setGeometry(22, 26 - 4, textWidth, 28);
        m_addressLabel->setGeometry(22, 54, textWidth,
                                    std::max(13, m_addressLabel->heightForWidth(textWidth)));
    }
}

void RVMapNavigateController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    m_mapView->viewWillAppear();
    // Restores the delegates that viewWillDisappear cleared; without this, no callbacks would
    // arrive after coming back to the screen.
    m_mapView->setDelegate(this);
    locationManager()->setDelegate(this);
    locationManager()->startUpdatingLocation();
}

void RVMapNavigateController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    m_mapView->viewWillDisappear();
    m_mapView->setDelegate(nullptr);
    locationManager()->setDelegate(nullptr);
    locationManager()->stopUpdatingLocation();
}

// Ignores its arguments, so every annotation gets the same pin image.
std::optional<MapAnnotationView> RVMapNavigateController::viewForAnnotation(MapView*,
                                                                            const MapPointAnnotation&) {
    return MapAnnotationView{QStringLiteral("nameMark"),
                             ImageAssets::image(QStringLiteral("icon_location_search_location")), false};
}

void RVMapNavigateController::locationManagerDidUpdateLocation(
    MapLocationManager* manager, const std::optional<MapLocationResult>& location,
    const std::optional<MapLocationError>&) {
    if (!location) {
        return;
    }
    // One fix is enough, so updates stop here and resume on the next start. A callback without a
    // location returns earlier and leaves them running.
    manager->stopUpdatingLocation();
    // Only the location part is replaced, so the last heading survives; the heading callback
    // likewise keeps the location.
    m_userLocation.location = location->location;
    m_mapView->updateLocationData(m_userLocation);
    // Until the user taps the locate button, a fix updates only the user's mark and the map stays
    // centred on the place.
    if (m_isUserLocate) {
        m_mapView->setCenterCoordinate(location->location.coordinate, true);
    }
}

void RVMapNavigateController::locationManagerDidUpdateHeading(MapLocationManager*,
                                                              const std::optional<CLHeading>& heading) {
    if (!heading) {
        return;
    }
    m_userLocation.heading = heading;
    m_mapView->updateLocationData(m_userLocation);
}

// Sets the flag before restarting, so the next fix recentres the map. The restart is needed
// because the previous fix stopped the location updates.
void RVMapNavigateController::startLocate() {
    m_isUserLocate = true;
    locationManager()->stopUpdatingLocation();
    locationManager()->stopUpdatingHeading();
    locationManager()->startUpdatingLocation();
    locationManager()->startUpdatingHeading();
}

// The MapsApp title is listed first without a probe, so the sheet has at least one app; the others
// follow in table order if their probe can be opened.
QStringList RVMapNavigateController::checkHasOwnApp() const {
    QStringList titles{MapsApp::title()};
    for (const MapApp& app : kMapApps) {
        if (UrlOpener::shared().canOpenURL(QUrl(QString::fromLatin1(app.probe)))) {
            titles << app.title;
        }
    }
    return titles;
}

void RVMapNavigateController::navigateHandle() {
    auto* sheet = UIAlertController::alertControllerWithTitle(
        QString(), QStringLiteral("使用以下方式找到路线"), UIAlertControllerStyle::ActionSheet);
    // The sheet's actions can fire after this controller is destroyed; the guarded pointer turns
    // null then and the tap does nothing.
    QPointer<RVMapNavigateController> guard(this);
    for (const QString& title : checkHasOwnApp()) {
        sheet->addAction(UIAlertAction::actionWithTitle(title, UIAlertActionStyle::Default,
                                                        [guard, title](UIAlertAction*) {
                                                            if (guard) {
                                                                guard->openRouteWithTitle(title);
                                                            }
                                                        }));
    }
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// The first app takes the stored BD-09 pair and says so in coord_type, while the other two get the
// GCJ-02 pair. A title outside the table, including that of MapsApp, gives an empty URL.
QUrl RVMapNavigateController::routeUrlForTitle(const QString& title) const {
    double gcjLatitude = 0;
    double gcjLongitude = 0;
    bd09ToGcj02(m_bd09Coordinate.latitude, m_bd09Coordinate.longitude, &gcjLatitude, &gcjLongitude);
    if (title == kMapApps[0].title) {
        return routeUrl(
            QStringLiteral("baidumap://map/direction?origin={{我的位置}}&destination=name:%NAME%|latlng:%1,%2"
                           "&mode=driving&coord_type=bd09")
                .arg(number(m_bd09Coordinate.latitude), number(m_bd09Coordinate.longitude)),
            m_mapTitle);
    }
    if (title == kMapApps[1].title) {
        return routeUrl(
            QStringLiteral("iosamap://path?sourceApplication=applicationName&sid=BGVIS1&sname=我的位置"
                           "&did=BGVIS2&dlat=%1&dlon=%2&dname=%NAME%&dev=0&m=0&t=0")
                .arg(number(gcjLatitude), number(gcjLongitude)),
            m_mapTitle);
    }
    if (title == kMapApps[2].title) {
        return routeUrl(
            QStringLiteral("qqmap://map/routeplan?from=我的位置&type=drive&tocoord=%1,%2&to=%NAME%"
                           "&coord_type=2&policy=0")
                .arg(number(gcjLatitude), number(gcjLongitude)),
            m_mapTitle);
    }
    return {};
}

// MapsApp is opened with map items, not a URL: the current location first as the start, then the
// place in GCJ-02. Other titles go through routeUrlForTitle, and an empty or invalid URL opens
// nothing.
void RVMapNavigateController::openRouteWithTitle(const QString& title) {
    if (title == MapsApp::title()) {
        double gcjLatitude = 0;
        double gcjLongitude = 0;
        bd09ToGcj02(m_bd09Coordinate.latitude, m_bd09Coordinate.longitude, &gcjLatitude, &gcjLongitude);
        MapItem destination{false, {gcjLatitude, gcjLongitude}, m_mapTitle};
        MapsApp::openMapsWithItems({MapItem::mapItemForCurrentLocation(), destination}, {true, true});
        return;
    }
    const QUrl url = routeUrlForTitle(title);
    if (url.isValid() && !url.isEmpty()) {
        UrlOpener::shared().openURL(url);
    }
}
