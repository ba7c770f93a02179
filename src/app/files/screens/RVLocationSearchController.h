/*
 * Declares a view controller that is its own table data source, table delegate, map delegate and
 * location manager delegate, so the callbacks of all these helpers meet in one object and share
 * its fields. The rows come from two separate lists, the places round the pin and the search tips,
 * each with its own record of the selected row. The panel state, drag flags and geometry are plain
 * fields that the layout, pan and search methods share. The result leaves through the block given
 * to setChooseMapPointBlock.
 */
#pragma once

#include "MapLocationManager.h"
#include "MapSearch.h"
#include "MapView.h"
#include "RVLocationSearchScreen.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPushButton>

#include <optional>

// Forward declarations are enough here because these types appear only as pointers; code that
// calls into them needs the full headers.
class RVSearchBarView;
class UIGestureRecognizer;
class UITableView;

// The place picker: a map with a pin at its centre, the places near the pin (reverse geocode
// of the centre) under it, keyword search in the located city, and confirm with the ticked
// place's BD-09 coordinate, name and address. The list panel is collapsed (map large) or
// expanded (list high) and follows drags on the list.
class RVLocationSearchController : public UIViewController,
                                   public RVLocationSearchScreen,
                                   private UITableViewDataSource,
                                   private UITableViewDelegate,
                                   private MapViewDelegate,
                                   private MapLocationManagerDelegate {
    Q_OBJECT
public:
    explicit RVLocationSearchController(QObject* parent = nullptr);
    ~RVLocationSearchController() override;

    // One block is kept: it is moved into the field, so a second call replaces the first.
    void setChooseMapPointBlock(ChooseMapPointBlock block) override {
        m_chooseMapPointBlock = std::move(block);
    }

    void requestLocation();
    void searchPoiByCenterCoordinate(const CLLocationCoordinate2D& coordinate);
    void searchTipsWithKey(const QString& key);
    void updateCenterCoordinate(const CLLocationCoordinate2D& coordinate);
    void reloadMyTable();
    void displayNoDataView();
    void clickSearchBtn();
    void clickCancelSearchBtn();
    void hideSearchViewWithUpdateFrame(bool updateFrame);
    void tapHideView();
    // Brings the list up over the map, the search left closed.
    void unfoldList();
    void clickRelocateBtn();
    // One step of a drag on the list: the vertical movement since the last step.
    void handlePan(int state, double translationY);
    void navLeftClick();
    void navRightClick();
    // What a tap on a row and a change of the search text do.
    void selectRow(int row);
    void searchTextDidChange(const QString& text);

    // The widget getters hand out the raw fields, which start as null and stay so until the views
    // are created; check them when calling early.
    [[nodiscard]] MapView* mapView() const { return m_mapView; }
    [[nodiscard]] UITableView* addressTable() const { return m_addressTable; }
    [[nodiscard]] QPushButton* doneButton() const { return m_doneButton; }
    [[nodiscard]] RVSearchBarView* searchBar() const { return m_searchBar; }
    // The list getters return references to the live lists, so a later search changes what the
    // caller sees. Copy the list to keep a snapshot.
    [[nodiscard]] const QList<MapPoiInfo>& roundPois() const { return m_roundPois; }
    [[nodiscard]] const QList<MapPoiInfo>& tips() const { return m_tips; }
    [[nodiscard]] int selectedRow() const { return m_selectedRow; }
    // An empty value means that no search row is chosen, which is different from 0, the first row.
    [[nodiscard]] std::optional<int> searchSelectedRow() const { return m_searchSelectedRow; }
    [[nodiscard]] bool searchViewDisplayed() const { return m_searchViewDisplayed; }
    [[nodiscard]] unsigned topOrBottom() const { return m_topOrBottom; }
    [[nodiscard]] double topOriginY() const { return m_topOriginY; }
    [[nodiscard]] double bottomOriginY() const { return m_bottomOriginY; }
    [[nodiscard]] const std::optional<MapLocationResult>& userLocation() const { return m_userLocation; }
    [[nodiscard]] const QString& lastSearchCity() const { return m_lastSearchCity; }

    static void registerScreen();

    static constexpr double kZoomLevel = 16.5;
    // Inline static members give these strings one shared instance even though the header is
    // included in several sources.
    inline static const QString kDefaultCity = QStringLiteral("北京市");
    inline static const QString kNoPlaceText = QStringLiteral("抱歉，无法检测到您的位置");
    inline static const QString kLocateFailedText = QStringLiteral("获取位置失败");

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void computeGeometry();
    void createViews();
    void createTopButtons();
    QWidget* headerView();
    void layoutPanel(bool expanded);
    void animatePanel(bool expanded, std::function<void()> after);
    void placeRelocateButton();
    void focusDidMove(QWidget* now);
    void presentDeniedAlert();
    // Returns a reference, so the result has to be a list that outlives the call, such as a
    // member, never a temporary.
    [[nodiscard]] const QList<MapPoiInfo>& currentRows() const;

    // The delegate overrides are private, as is the inheritance: the table, map and location
    // manager reach them through the interface types, and outside code can't call them on the
    // controller.
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(UITableView* tableView, int section) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    std::optional<MapAnnotationView> viewForAnnotation(MapView* mapView,
                                                       const MapPointAnnotation& annotation) override;
    void regionDidChangeAnimated(MapView* mapView, bool animated, MapRegionChangeReason reason) override;
    void locationManagerDidChangeAuthorization(MapLocationManager* manager,
                                               AuthorizationStatus status) override;

    ChooseMapPointBlock m_chooseMapPointBlock;
    MapView* m_mapView = nullptr;
    MapSearch* m_search = nullptr;
    MapLocationManager* m_locationManager = nullptr;
    // Empty until a location result is stored, so test it before reading a coordinate.
    std::optional<MapLocationResult> m_userLocation;
    QList<MapPoiInfo> m_roundPois;
    QList<MapPoiInfo> m_tips;
    // Starts at 0 while the list is still empty, so the index must be checked against the list
    // size before it is used.
    int m_selectedRow = 0;
    std::optional<int> m_searchSelectedRow;
    unsigned m_topOrBottom = 0;
    // These measures are 0 until computed, so positions derived from them mean nothing before
    // that.
    double m_topOriginY = 0;
    double m_bottomOriginY = 0;
    double m_mapViewHeight = 0;
    double m_hideMenuY = 0;
    bool m_searchViewDisplayed = false;
    bool m_alsoPanGesture = false;
    // Starts true, so the list may scroll until a drag decides otherwise.
    bool m_listMayScroll = true;
    QString m_lastSearchCity;
    QPushButton* m_doneButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QWidget* m_hideMenuView = nullptr;
    QPushButton* m_foldButton = nullptr;
    QPushButton* m_relocationBtn = nullptr;
    UITableView* m_addressTable = nullptr;
    QWidget* m_headerView = nullptr;
    QWidget* m_searchBgView = nullptr;
    RVSearchBarView* m_searchBar = nullptr;
    QWidget* m_topShade = nullptr;
};
