/*
 * Lets the user choose a place on a map and hands its coordinates, name and address to a callback.
 * One table shows either m_roundPois, the places around the map's centre, or m_tips, the results
 * of a typed search; m_searchViewDisplayed decides which. A location fix or a dragged map
 * refreshes the first, typing the second, and tapping a row recentres the map. Table, map and
 * handle move together between two resting positions, recorded in m_topOrBottom (1 up, 0 down).
 * Asynchronous answers check a QPointer, so one arriving after the controller is gone is dropped.
 */
#include "RVLocationSearchController.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "Permissions.h"
#include "RVLocationSearchCell.h"
#include "RVScreenRegistry.h"
#include "RVSearchBarView.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIAlertControllerCommon.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIPanGestureRecognizer.h"
#include "UITableView.h"
#include "UITableViewHeaderFooterView.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace {

constexpr double kPanelAnimation = 0.3;
constexpr int kHeaderHeight = 55;
const QString kHeaderIdentifier = QStringLiteral("RVLocationSearchHeader");
constexpr int kHandleHeight = 50;
constexpr int kRelocateSide = 49;
const QString kDeniedText = QStringLiteral("无法获取你的位置信息。\n请到手机系统的[设置]->[隐私]->[定位服务]"
                                           "中打开定位服务，并允许澜序通使用定位服务。");

bool notched() {
    return DeviceProfile::current().hasBottomInset();
}

// The path is 10 taller than the view, so its lower corners fall outside and just the top two are
// cut. It is computed from the present size, so set the geometry first.
void roundTopCorners(QWidget* view) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, view->width(), view->height() + 10), 10, 10);
    view->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// Black at 40 % at the top fading out, under the two top buttons.
class TopShade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(0, 0, 0, 102));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), gradient);
    }
};

// Nothing under the rows: a view of no height, not a blank page below the last place that Tab
// and a drag would scroll into.
QWidget* emptyFooter() {
    auto* footer = new QWidget();
    footer->setFixedSize(DeviceProfile::current().screenWidth, 0);
    return footer;
}

} // namespace

RVLocationSearchController::RVLocationSearchController(QObject* parent) : UIViewController(parent) {}

// Clears the delegates so that neither object calls back into a controller being destroyed. The
// null checks cover one whose view was never loaded.
RVLocationSearchController::~RVLocationSearchController() {
    if (m_mapView) {
        m_mapView->setDelegate(nullptr);
    }
    if (m_locationManager) {
        m_locationManager->setDelegate(nullptr);
    }
}

void RVLocationSearchController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVLocationSearchController"),
        [](const QString&) { return new RVLocationSearchController(); }, false);
}

void RVLocationSearchController::computeGeometry() {
    const float w = float(DeviceProfile::current().screenWidth);
    // On a screen 360 wide without a bottom inset this gives 64 + 128 + 40 = 232 for the expanded
    // list, 380 + 44 = 424 for the collapsed one and a map height of 434, so the map reaches 10
    // under the list's rounded corners.
    m_topOriginY = (notched() ? 88 : 64) + std::ceil(w * 128.0f / 360.0f) + 40;
    m_bottomOriginY = std::ceil(w * 380.0f / 360.0f) + 44;
    m_mapViewHeight = m_bottomOriginY + 10;
    // The handle travels 1.2 times as far as the list. With the same numbers it rests at 192 + 192
    // * 1.2, about 422, and rises to 192, which is 40 above the expanded list. handlePan uses the
    // same factor, so change both together.
    m_hideMenuY = (m_topOriginY - 40) + (m_bottomOriginY - m_topOriginY) * 1.2;
}

void RVLocationSearchController::viewDidLoad() {
    setInteractivePopDisabled(true);
    setPrefersNavigationBarHidden(true);
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("位置"));
    computeGeometry();
    m_search = new MapSearch(this);
    m_locationManager = new MapLocationManager(this);
    m_locationManager->setDesiredAccuracy(-1);
    m_locationManager->setCoordinateType(0);
    m_locationManager->setLocationTimeout(5);
    m_locationManager->setReGeocodeTimeout(5);
    m_locationManager->setDelegate(this);
    // The views must exist before requestLocation, whose answer uses the map, the table and
    // m_doneButton. The top buttons follow createViews so that they lie above the shade.
    createViews();
    createTopButtons();
    requestLocation();
    m_topOrBottom = 0;
    layoutPanel(false);
    QPointer<RVLocationSearchController> guard(this);
    auto* pan = new UIPanGestureRecognizer([guard](UIGestureRecognizer* recognizer) {
        auto* drag = static_cast<UIPanGestureRecognizer*>(recognizer);
        if (!guard) {
            return;
        }
        // The translation is set back to zero after each call, so handlePan gets the step since
        // the last one and adds it to the current positions. Without the reset the same distance
        // would be added again.
        guard->handlePan(int(drag->state()), drag->translationInView(guard->view()).y());
        drag->setTranslation(QPointF(0, 0), guard->view());
    });
    // Touches still reach the rows and the table, so taps and scrolling work beside the panel
    // drag.
    pan->setCancelsTouchesInView(false);
    addGestureRecognizer(m_addressTable, pan);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusDidMove(now); });
}

void RVLocationSearchController::focusDidMove(QWidget* now) {
    // The collapsed list runs on below the window's edge and does not scroll: a place that the
    // keyboard's focus comes to there brings the list up, as a finger dragging it would, and
    // shows whole.
    if (!now || m_topOrBottom != 0 || !m_addressTable->isAncestorOf(now)) {
        return;
    }
    // Mapped into the root view and tested as a whole, so a row that is just partly below the edge
    // also unfolds the list.
    const QRect shown(now->mapTo(view(), QPoint(0, 0)), now->size());
    if (!view()->rect().contains(shown)) {
        unfoldList();
    }
}

void RVLocationSearchController::createViews() {
    const DeviceProfile& device = DeviceProfile::current();
    const int w = device.screenWidth;
    const int h = device.screenHeight;
    // Siblings created later lie on top, so the order of creation matters: map, handle, list,
    // relocate button, shade. The expanded list thus covers the lowest 10 of the 50 high handle.
    m_mapView = new MapView(view());
    m_mapView->setUserTrackingMode(MapView::UserTrackingMode::Heading);
    m_mapView->setShowsUserLocation(true);
    m_mapView->setRotateEnabled(false);
    m_mapView->setOverlookEnabled(false);
    m_mapView->setDelegate(this);
    m_mapView->setGeometry(0, 0, w, int(m_mapViewHeight));

    m_hideMenuView = new QWidget(view());
    UIView::setBackgroundColor(m_hideMenuView, Qt::white);
    m_hideMenuView->setGeometry(0, int(m_hideMenuY), w, kHandleHeight);
    roundTopCorners(m_hideMenuView);
    m_foldButton = new QPushButton(m_hideMenuView);
    m_foldButton->setFlat(true);
    m_foldButton->setIcon(ImageAssets::pixmap(QStringLiteral("icon_location_search_menu_hide")));
    m_foldButton->setIconSize(QSize(48, 24));
    m_foldButton->setGeometry((w - 48) / 2, 16, 48, 24);
    // The handle folds the list away when it is up, and brings it up (without a search) when it
    // is down, as a drag of the handle does.
    connect(m_foldButton, &QPushButton::clicked, this, [this] {
        if (m_topOrBottom == 1) {
            tapHideView();
        } else {
            unfoldList();
        }
    });

    m_addressTable = new UITableView(UITableViewStyle::Plain, view());
    UIView::setBackgroundColor(m_addressTable, Qt::white);
    m_addressTable->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    m_addressTable->setSeparatorInset(UIEdgeInsets{0, 16, 0, 0});
    m_addressTable->setEstimatedRowHeight(50);
    m_addressTable->setRowHeight(UITableViewAutomaticDimension);
    m_addressTable->setTableFooterView(emptyFooter());
    m_addressTable->registerClass(RVLocationSearchCell::kReuseIdentifier, [](const QString& identifier) {
        return new RVLocationSearchCell(identifier);
    });
    m_addressTable->setDataSource(this);
    m_addressTable->setDelegate(this);
    // The height is that of the expanded list and stays the same when collapsed. The lower part
    // then hangs below the screen, and unfolding has to move the table without resizing it.
    m_addressTable->setGeometry(0, int(m_bottomOriginY), w, int(h - m_topOriginY));
    roundTopCorners(m_addressTable);

    m_relocationBtn = new QPushButton(view());
    m_relocationBtn->setFlat(true);
    m_relocationBtn->setIcon(ImageAssets::pixmap(QStringLiteral("icon_chat_map_locate_normal")));
    m_relocationBtn->setIconSize(QSize(kRelocateSide, kRelocateSide));
    m_relocationBtn->setAccessibleName(QStringLiteral("重新定位"));
    connect(m_relocationBtn, &QPushButton::clicked, this, &RVLocationSearchController::clickRelocateBtn);
    placeRelocateButton();

    m_topShade = new TopShade(view());
    // The shade lies over the map, so mouse events have to pass through it for the map's top strip
    // to be dragged.
    m_topShade->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_topShade->setGeometry(0, 0, w, notched() ? 118 : 94);
}

// Built at the first request and kept, so the search field and its text outlive table reloads. It
// has two layers: a button that looks like a field, and m_searchBgView with the real field, which
// covers the button while a search is open.
QWidget* RVLocationSearchController::headerView() {
    if (m_headerView) {
        return m_headerView;
    }
    const int w = DeviceProfile::current().screenWidth;
    // A reusable header: a reload of the table pools it rather than deleting the search bar.
    auto* header = new UITableViewHeaderFooterView(kHeaderIdentifier);
    header->setBackgroundColor(Qt::white);
    m_headerView = header;
    m_headerView->setFixedSize(w, kHeaderHeight);
    auto* searchButton = new QPushButton(QStringLiteral("搜索地点"), m_headerView);
    searchButton->setIcon(ImageAssets::pixmap(QStringLiteral("icon_common_search")));
    searchButton->setGeometry(16, 16, w - 32, 36);
    searchButton->setStyleSheet(
        QStringLiteral("QPushButton{background:#EDEDED;color:%1;border-radius:4px;font-size:16px;}")
            .arg(UIColorXXKit::textPlaceholderColor().name()));
    connect(searchButton, &QPushButton::clicked, this, &RVLocationSearchController::clickSearchBtn);

    m_searchBgView = new QWidget(m_headerView);
    UIView::setBackgroundColor(m_searchBgView, Qt::white);
    m_searchBgView->setGeometry(0, 0, w, kHeaderHeight);
    m_searchBgView->hide();
    m_searchBar = new RVSearchBarView(m_searchBgView);
    m_searchBar->setGeometry(0, 16, w - 52, 36);
    m_searchBar->setBarBackgroundColor(UIColorXXKit::colorWithHexString(QStringLiteral("#EDEDED")));
    m_searchBar->setBarCornerRadius(4);
    QPointer<RVLocationSearchController> guard(this);
    m_searchBar->setTextDidBeginEditingBlock([guard](const QString&) {
        if (guard) {
            // Done goes off when editing starts; selectRow turns it on again once a result is
            // ticked.
            guard->m_doneButton->setEnabled(false);
            // A folded search that still has text keeps its field on show, and a tap into that
            // field has to bring the list up again.
            guard->clickSearchBtn();
        }
    });
    m_searchBar->setTextDidChangedBlock([guard](const QString& text) {
        if (guard) {
            guard->searchTextDidChange(text);
        }
    });
    auto* cancel = new QPushButton(QStringLiteral("取消"), m_searchBgView);
    cancel->setFlat(true);
    cancel->setGeometry(w - 62, 16, 62, 36);
    cancel->setStyleSheet(QStringLiteral("QPushButton{color:#5B6A91;font-size:17px;border:none;}"));
    cancel->setAccessibleName(QStringLiteral("取消搜索"));
    connect(cancel, &QPushButton::clicked, this, &RVLocationSearchController::clickCancelSearchBtn);
    return m_headerView;
}

void RVLocationSearchController::createTopButtons() {
    const int w = DeviceProfile::current().screenWidth;
    const int top = notched() ? 51 : 27;
    m_cancelButton = new QPushButton(QStringLiteral("取消"), view());
    m_cancelButton->setFlat(true);
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton{color:white;font-size:17px;background:transparent;border-radius:5px;}"));
    m_cancelButton->setGeometry(10, top, 60, 30);
    connect(m_cancelButton, &QPushButton::clicked, this, &RVLocationSearchController::navLeftClick);
    m_doneButton = new QPushButton(QStringLiteral("确定"), view());
    m_doneButton->setStyleSheet(
        QStringLiteral(
            "QPushButton{color:%1;font-size:16px;background:#FFD101;border-radius:5px;border:none;}"
            "QPushButton:pressed{background:%2;}QPushButton:disabled{color:#B8B8B8;background:#FFE98A;}")
            .arg(UIColorXXKit::textBlackColor().name(),
                 UIColorXXKit::buttonHighlightedBackgroundColor().name()));
    m_doneButton->setGeometry(w - 16 - 60, top, 60, 30);
    connect(m_doneButton, &QPushButton::clicked, this, &RVLocationSearchController::navRightClick);
}

void RVLocationSearchController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    m_mapView->viewWillAppear();
    // Set again at each appearance because viewWillDisappear clears both delegates.
    m_mapView->setDelegate(this);
    m_locationManager->setDelegate(this);
    m_locationManager->startUpdatingLocation();
}

// Counterpart of viewWillAppear: while another screen is in front, neither the map nor the
// location manager calls back, and location updates stop.
void RVLocationSearchController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    m_mapView->viewWillDisappear();
    m_mapView->setDelegate(nullptr);
    m_locationManager->setDelegate(nullptr);
    m_locationManager->stopUpdatingLocation();
}

// Asks for the user's position and fills the nearby list whether or not one comes: around the
// position if there is one, otherwise around the map's present centre. viewDidLoad, the relocate
// button and a change of permission lead here.
void RVLocationSearchController::requestLocation() {
    rv_showActivityMessage(view(), QStringLiteral("定位中.."));
    QPointer<RVLocationSearchController> guard(this);
    m_locationManager->requestLocationWithReGeocode(
        true, true,
        [guard](const std::optional<MapLocationResult>& location,
                const std::optional<MapLocationError>& error) {
            if (!guard) {
                return;
            }
            if (location) {
                guard->m_userLocation = location;
                guard->m_mapView->setShowsUserLocation(true);
                guard->m_mapView->updateLocationData({location->location, std::nullopt});
                guard->m_mapView->setZoomLevel(kZoomLevel);
                guard->searchPoiByCenterCoordinate(location->location.coordinate);
                guard->updateCenterCoordinate(location->location.coordinate);
                rv_hideHUD(guard->view());
                return;
            }
            // The list is still filled from wherever the map stands. m_userLocation is left as it
            // was, so an earlier position goes on supplying the city for searches.
            guard->m_mapView->setZoomLevel(kZoomLevel);
            const CLLocationCoordinate2D center = guard->m_mapView->centerCoordinate();
            guard->searchPoiByCenterCoordinate(center);
            guard->updateCenterCoordinate(center);
            if (error && error->code == MapLocationManager::kErrorNotAllowed) {
                rv_hideHUD(guard->view());
                // The way to the settings is offered for an outright denial; with another status
                // the progress message is just taken away.
                if (Permissions::shared().status(PermissionKind::Location) == AuthorizationStatus::Denied) {
                    guard->presentDeniedAlert();
                }
                return;
            }
            rv_showError(guard->view(), kLocateFailedText, 1.0);
        });
}

void RVLocationSearchController::presentDeniedAlert() {
    UIAlertController* alert = factoryCommonAlertCtl(kDeniedText);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel));
    alert->addAction(
        UIAlertAction::actionWithTitle(QStringLiteral("去设置"), UIAlertActionStyle::Default,
                                       [](UIAlertAction*) { UrlOpener::shared().openSettings(); }));
    presentViewController(alert, true);
}

void RVLocationSearchController::locationManagerDidChangeAuthorization(MapLocationManager*,
                                                                       AuthorizationStatus status) {
    // Permission given after the first attempt locates the user without a tap on the relocate
    // button.
    if (status != AuthorizationStatus::Denied) {
        requestLocation();
    }
}

// Fills m_roundPois with the places around a coordinate. A nonzero code leaves the old list and
// its tick in place, while a successful but empty answer clears the list and shows the no-result
// footer.
void RVLocationSearchController::searchPoiByCenterCoordinate(const CLLocationCoordinate2D& coordinate) {
    QPointer<RVLocationSearchController> guard(this);
    m_search->reverseGeoCode(coordinate,
                             [guard](int code, const MapReGeocode&, const QList<MapPoiInfo>& pois) {
                                 if (!guard || code != 0) {
                                     return;
                                 }
                                 if (!pois.isEmpty()) {
                                     // The old index belongs to the old list, so the tick returns
                                     // to the first place before the new rows are shown.
                                     guard->m_selectedRow = 0;
                                     guard->m_roundPois = pois;
                                     guard->reloadMyTable();
                                 } else {
                                     guard->m_roundPois.clear();
                                     guard->displayNoDataView();
                                 }
                             });
}

void RVLocationSearchController::updateCenterCoordinate(const CLLocationCoordinate2D& coordinate) {
    m_mapView->setCenterCoordinate(coordinate, true);
    // Old pins go before the new one is added, so the map carries a single pin at the chosen
    // centre.
    m_mapView->removeAnnotations();
    m_mapView->addAnnotation({coordinate, QString(), QString()});
}

void RVLocationSearchController::regionDidChangeAnimated(MapView* mapView, bool,
                                                         MapRegionChangeReason reason) {
    // Just the user's own drag starts a new search. updateCenterCoordinate moves the map as well,
    // and answering that move would search, recentre and arrive here again.
    if (reason != MapRegionChangeReason::Gesture) {
        return;
    }
    const CLLocationCoordinate2D center = mapView->centerCoordinate();
    searchPoiByCenterCoordinate(center);
    updateCenterCoordinate(center);
}

std::optional<MapAnnotationView> RVLocationSearchController::viewForAnnotation(MapView*,
                                                                               const MapPointAnnotation&) {
    return MapAnnotationView{QStringLiteral("nameMark"),
                             ImageAssets::image(QStringLiteral("icon_location_search_location")), false};
}

void RVLocationSearchController::searchTipsWithKey(const QString& key) {
    if (key.isEmpty()) {
        return;
    }
    // Without a position the default city is searched. With one, its own city is used; if it
    // carries no address data the city passed is empty, not the default.
    QString city = kDefaultCity;
    if (m_userLocation) {
        city = m_userLocation->rgcData ? m_userLocation->rgcData->city : QString();
    }
    m_lastSearchCity = city;
    QPointer<RVLocationSearchController> guard(this);
    m_search->poiSearchInCity(key, city, 20, 0, [guard](int code, const QList<MapPoiInfo>& pois) {
        if (!guard) {
            return;
        }
        // Unlike the nearby search, a failure counts as an empty answer here: the previous results
        // are cleared and the no-result footer appears.
        if (code == 0 && !pois.isEmpty()) {
            guard->m_tips = pois;
            guard->reloadMyTable();
        } else {
            guard->m_tips.clear();
            guard->displayNoDataView();
        }
    });
}

// The one place that picks the list, so row counts, cells and the range check in selectRow agree.
// Changing m_searchViewDisplayed calls for a table reload, which the callers do once the panel has
// finished moving.
const QList<MapPoiInfo>& RVLocationSearchController::currentRows() const {
    return m_searchViewDisplayed ? m_tips : m_roundPois;
}

void RVLocationSearchController::reloadMyTable() {
    // A fresh footer replaces the no-result label that displayNoDataView may have left. With rows
    // it has no height; without rows it is a white area 200 high.
    QWidget* footer = emptyFooter();
    if (currentRows().isEmpty()) {
        footer->setFixedSize(DeviceProfile::current().screenWidth, 200);
        UIView::setBackgroundColor(footer, Qt::white);
    }
    m_addressTable->setTableFooterView(footer);
    m_addressTable->reloadData();
}

void RVLocationSearchController::displayNoDataView() {
    // No row is left to confirm, so done goes off together with the list.
    m_doneButton->setEnabled(false);
    auto* footer = new QWidget();
    footer->setFixedSize(DeviceProfile::current().screenWidth, 200);
    UIView::setBackgroundColor(footer, Qt::white);
    auto* label = new QLabel(QStringLiteral("无结果"), footer);
    label->setFont(UIFontCustomFont::boldSystemFontOfSize(18));
    label->setAlignment(Qt::AlignCenter);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, UIColorXXKit::textLightGrayColor());
    label->setPalette(grey);
    label->setGeometry((footer->width() - 200) / 2, 40, 200, 24);
    m_addressTable->setTableFooterView(footer);
    m_addressTable->reloadData();
}

int RVLocationSearchController::numberOfRowsInSection(UITableView*, int) {
    return int(currentRows().size());
}

UITableViewCell* RVLocationSearchController::cellForRowAtIndexPath(UITableView* tableView,
                                                                   const IndexPath& indexPath) {
    // The cast holds because this identifier is registered with RVLocationSearchCell alone.
    auto* cell = static_cast<RVLocationSearchCell*>(
        tableView->dequeueReusableCellWithIdentifier(RVLocationSearchCell::kReuseIdentifier, indexPath));
    const MapPoiInfo& place = currentRows().at(indexPath.row);
    if (m_searchViewDisplayed) {
        // m_searchSelectedRow is optional, and an empty one equals no row number, so results
        // nobody has tapped show no tick.
        cell->configList(place, m_searchBar->text(), m_searchSelectedRow == indexPath.row);
    } else {
        cell->configList(place, m_selectedRow == indexPath.row);
    }
    return cell;
}

// The search field is the section's header, so it stays pinned while the places scroll.
double RVLocationSearchController::heightForHeaderInSection(UITableView*, int) {
    return kHeaderHeight;
}

QWidget* RVLocationSearchController::viewForHeaderInSection(UITableView* tableView, int) {
    // The pool gives back the header that headerView() built, search field included. When the pool
    // has none, headerView() returns that same kept object or builds it the first time.
    if (QWidget* pooled = tableView->dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier)) {
        return pooled;
    }
    return headerView();
}

void RVLocationSearchController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    selectRow(indexPath.row);
}

// Ticks a row of the list on show and centres the map on it. A row outside that list is ignored,
// since at() needs a valid index. The two lists keep separate ticks, so closing a search returns
// to the nearby choice.
void RVLocationSearchController::selectRow(int row) {
    if (row < 0 || row >= currentRows().size()) {
        return;
    }
    if (m_searchViewDisplayed) {
        m_searchSelectedRow = row;
        updateCenterCoordinate(m_tips.at(row).pt);
        m_addressTable->reloadData();
        m_doneButton->setEnabled(true);
    } else {
        m_selectedRow = row;
        updateCenterCoordinate(m_roundPois.at(row).pt);
        m_addressTable->reloadData();
    }
}

void RVLocationSearchController::clickSearchBtn() {
    m_searchViewDisplayed = true;
    // Focusing the field can come back here through its begin-editing block. The overlay is shown
    // first, so that nested call finds it open and does not ask for focus again.
    if (m_searchBgView->isHidden()) {
        m_searchBgView->show();
        m_searchBar->inputViewBecomeFirstResponder();
    }
    m_topOrBottom = 1;
    QPointer<RVLocationSearchController> guard(this);
    animatePanel(true, [guard] {
        if (guard) {
            guard->m_addressTable->reloadData();
        }
    });
}

void RVLocationSearchController::searchTextDidChange(const QString& text) {
    // The tick belongs to the previous results, so an edit drops it before new rows arrive.
    m_searchSelectedRow.reset();
    if (!text.isEmpty()) {
        m_doneButton->setEnabled(false);
        searchTipsWithKey(text);
    } else {
        // Empty text starts no request, so the old results are removed here at once.
        m_tips.clear();
        m_addressTable->reloadData();
    }
}

void RVLocationSearchController::clickCancelSearchBtn() {
    hideSearchViewWithUpdateFrame(true);
}

// Closes the search and returns to the nearby list. With updateFrame the panel folds first and the
// field and results are cleared when it has stopped; callers that have just folded it pass false,
// and the clearing runs at once.
void RVLocationSearchController::hideSearchViewWithUpdateFrame(bool updateFrame) {
    m_searchViewDisplayed = false;
    // Correct for a nearby list with places; for an empty one displayNoDataView turns done off
    // again in the clean-up below.
    m_doneButton->setEnabled(true);
    m_searchBar->inputViewResignFirstResponder();
    m_searchBgView->hide();
    // The map may be standing on a search result, so it goes back to the ticked nearby place.
    if (m_selectedRow >= 0 && m_selectedRow < m_roundPois.size()) {
        updateCenterCoordinate(m_roundPois.at(m_selectedRow).pt);
    }
    QPointer<RVLocationSearchController> guard(this);
    auto after = [guard] {
        // A search opened again while this one closed is not this one's to empty.
        if (!guard || guard->m_searchViewDisplayed) {
            return;
        }
        guard->m_searchBar->setText(QString());
        guard->m_tips.clear();
        guard->m_addressTable->reloadData();
        if (guard->m_roundPois.isEmpty()) {
            guard->displayNoDataView();
        }
    };
    if (updateFrame) {
        m_topOrBottom = 0;
        animatePanel(false, after);
    } else {
        after();
    }
}

// Folds the list but keeps a search that has text, so that unfolding brings its results back. With
// an empty field the search is closed too, once the panel has come down.
void RVLocationSearchController::tapHideView() {
    m_searchBar->inputViewResignFirstResponder();
    m_topOrBottom = 0;
    QPointer<RVLocationSearchController> guard(this);
    animatePanel(false, [guard] {
        if (guard && guard->m_searchBar->text().isEmpty()) {
            guard->hideSearchViewWithUpdateFrame(false);
        }
    });
}

// Brings the list up without opening a search, so whichever list was on show stays.
void RVLocationSearchController::unfoldList() {
    m_topOrBottom = 1;
    QPointer<RVLocationSearchController> guard(this);
    animatePanel(true, [guard] {
        if (guard) {
            guard->m_addressTable->reloadData();
        }
    });
}

void RVLocationSearchController::clickRelocateBtn() {
    requestLocation();
}

void RVLocationSearchController::placeRelocateButton() {
    // Reads the handle's current position, so call it after the handle has moved. A handle at 192
    // puts the button at 127, and its 49 height leaves a gap of 16.
    m_relocationBtn->setGeometry(DeviceProfile::current().screenWidth - 63, m_hideMenuView->y() - 65,
                                 kRelocateSide, kRelocateSide);
}

void RVLocationSearchController::layoutPanel(bool expanded) {
    const int w = DeviceProfile::current().screenWidth;
    const double listY = expanded ? m_topOriginY : m_bottomOriginY;
    // The map moves up half as far as the list, which keeps its centre near the middle of the
    // visible strip. At 360 wide without an inset it goes to -96, so the centre of the 434 high
    // map lies at 121, above a list that starts at 232.
    const double mapY = expanded ? -(m_bottomOriginY - m_topOriginY) / 2 : 0;
    const double handleY = expanded ? m_topOriginY - 40 : m_hideMenuY;
    UIView::setFrame(m_addressTable, QRect(0, int(listY), w, m_addressTable->height()));
    UIView::setFrame(m_mapView, QRect(0, int(mapY), w, m_mapView->height()));
    UIView::setFrame(m_hideMenuView, QRect(0, int(handleY), w, kHandleHeight));
    // Placed from the target handleY, because inside an animation the handle itself need not be
    // there yet.
    m_relocationBtn->setGeometry(w - 63, int(handleY) - 65, kRelocateSide, kRelocateSide);
    m_foldButton->setAccessibleName(expanded ? QStringLiteral("收起列表") : QStringLiteral("展开列表"));
    m_listMayScroll = true;
}

// Moves the panel to a resting position and then runs after, unless the controller has gone by
// then. It does not touch m_topOrBottom; callers settle that beforehand.
void RVLocationSearchController::animatePanel(bool expanded, std::function<void()> after) {
    QPointer<RVLocationSearchController> guard(this);
    UIView::animate(
        kPanelAnimation, [this, expanded] { layoutPanel(expanded); },
        [guard, after = std::move(after)](bool) {
            if (guard) {
                guard->m_listMayScroll = true;
                guard->placeRelocateButton();
                if (after) {
                    after();
                }
            }
        });
}

// Takes one step of a drag: state is the recogniser's state as a number and translationY the
// distance since the last step. The panel follows the finger between its two ends, and when the
// drag ends or is cancelled it is animated to one of them.
void RVLocationSearchController::handlePan(int state, double translationY) {
    m_alsoPanGesture = true;
    constexpr int kBegan = 1;
    constexpr int kEnded = 3;
    constexpr int kCancelled = 4;
    if (state == kBegan) {
        m_searchBar->inputViewResignFirstResponder();
    }
    // A list scrolled away from its first row keeps the drag for its own scrolling; the panel
    // moves when the list is at its top.
    if (m_addressTable->contentOffset().y() != 0) {
        return;
    }
    const int w = DeviceProfile::current().screenWidth;
    const double y = m_addressTable->y();
    // Steps beyond an end are laid out as that end. With ends at 232 and 424, a list at 240 and a
    // step of -20 would reach 220, so the panel becomes fully expanded.
    if (y + translationY <= m_topOriginY) {
        layoutPanel(true);
    } else if (y + translationY >= m_bottomOriginY) {
        layoutPanel(false);
    } else {
        m_addressTable->move(0, int(y + translationY));
        // Half for the map and 1.2 for the handle match the distances in layoutPanel, so the three
        // arrive together. int() drops fractions along the way; the closing animation sets the
        // exact positions.
        m_mapView->move(0, int(m_mapView->y() + translationY * 0.5));
        m_hideMenuView->move(0, int(m_hideMenuView->y() + translationY * 1.2));
        placeRelocateButton();
        // Keeps the rows still while the panel itself is moving; layoutPanel allows scrolling
        // again.
        m_listMayScroll = false;
    }
    if (state != kEnded && state != kCancelled) {
        return;
    }
    // A twelfth of the width, 30 at 360. m_topOrBottom still names the side the drag began from:
    // starting expanded at 232, letting go at 270 folds the list and at 250 springs back; starting
    // collapsed at 424, it has to get above 394 to unfold.
    const double snap = w * 30.0 / 360.0;
    const double top = m_addressTable->y();
    bool expand = m_topOrBottom == 1;
    if (m_topOrBottom == 1 && top > m_topOriginY + snap) {
        m_topOrBottom = 0;
        expand = false;
    } else if (m_topOrBottom == 0 && top < m_bottomOriginY - snap) {
        m_topOrBottom = 1;
        expand = true;
    }
    QPointer<RVLocationSearchController> guard(this);
    animatePanel(expand, [guard, expand] {
        if (!guard) {
            return;
        }
        // The same rule as in tapHideView: folding closes a search that has no text and keeps one
        // that has.
        if (!expand && guard->m_searchBar->text().isEmpty()) {
            guard->hideSearchViewWithUpdateFrame(false);
        }
        guard->m_addressTable->reloadData();
    });
}

void RVLocationSearchController::scrollViewDidScroll(UIScrollView* scrollView) {
    if (scrollView != m_addressTable) {
        return;
    }
    QPointF offset = scrollView->contentOffset();
    const double top = m_addressTable->y();
    // The keyboard's focus moves the list as a finger's drag does, which it cannot make.
    const bool moved = m_alsoPanGesture || scrollView->isFollowingFocus();
    // The list is held at its first row when pulled down past it, when neither a drag nor the
    // focus moved it, during a panel drag, between the two resting positions and when collapsed.
    // With ends at 232 and 424, an offset of 12 may stay with the list at 232 but is undone at 300
    // or 424.
    if (offset.y() < 0 || !moved || !m_listMayScroll || (top > m_topOriginY && top < m_bottomOriginY) ||
        (top >= m_bottomOriginY && offset.y() > 0)) {
        // Setting the offset can report another scroll; the test for zero ends that round.
        if (offset.y() != 0) {
            offset.setY(0);
            scrollView->setContentOffset(offset);
        }
    }
}

void RVLocationSearchController::navLeftClick() {
    if (navigationController()) {
        navigationController()->popViewController(true);
    }
}

// Hands over the chosen place of the list on show and then leaves the screen. In a search without
// a tick the first result is taken, and with no results nothing happens. An empty nearby list
// shows an error and the screen stays.
void RVLocationSearchController::navRightClick() {
    if (m_searchViewDisplayed) {
        const int row = m_searchSelectedRow.value_or(0);
        if (row >= m_tips.size()) {
            return;
        }
        // A copy, so the values stay valid whatever the callback does to the lists.
        const MapPoiInfo place = m_tips.at(row);
        if (m_chooseMapPointBlock) {
            m_chooseMapPointBlock(place.pt.latitude, place.pt.longitude, place.name, place.address);
        }
    } else {
        const int row = m_selectedRow;
        if (row < 0 || row >= m_roundPois.size()) {
            rv_showError(view(), kNoPlaceText, 0.8);
            return;
        }
        const MapPoiInfo place = m_roundPois.at(row);
        if (m_chooseMapPointBlock) {
            m_chooseMapPointBlock(place.pt.latitude, place.pt.longitude, place.name, place.address);
        }
    }
    navLeftClick();
}
