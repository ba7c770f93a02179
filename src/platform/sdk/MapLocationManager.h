#pragma once

#include "MapTypes.h"
#include "Permissions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class MapLocationManager;
class MapSearch;

class MapLocationManagerDelegate {
public:
    virtual ~MapLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocation(MapLocationManager* manager,
                                                  const std::optional<MapLocationResult>& location,
                                                  const std::optional<MapLocationError>& error) {
        (void)manager;
        (void)location;
        (void)error;
    }
    virtual void locationManagerDidUpdateHeading(MapLocationManager* manager,
                                                 const std::optional<CLHeading>& heading) {
        (void)manager;
        (void)heading;
    }
    virtual void locationManagerDidFailWithError(MapLocationManager* manager, const MapLocationError& error) {
        (void)manager;
        (void)error;
    }
    virtual void locationManagerDidChangeAuthorization(MapLocationManager* manager,
                                                       AuthorizationStatus status) {
        (void)manager;
        (void)status;
    }
};

// The map SDK's location manager over the device position (LocationReplay: the system's source or a replayed
// track): one-shot location with an optional reverse geocode, continuous location and heading updates, and
// authorisation changes (Permissions, location). Positions come in BD-09. Callbacks run on the main thread,
// never inside the call that asked.
class MapLocationManager : public QObject {
    Q_OBJECT
public:
    using LocatingCompletion = std::function<void(const std::optional<MapLocationResult>& location,
                                                  const std::optional<MapLocationError>& error)>;

    explicit MapLocationManager(QObject* parent = nullptr);
    ~MapLocationManager() override;

    void setDelegate(MapLocationManagerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] MapLocationManagerDelegate* delegate() const { return m_delegate; }
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    // 0: BD-09 (the only system this SDK hands out).
    void setCoordinateType(int type) { m_coordinateType = type; }
    void setLocationTimeout(int seconds) { m_locationTimeout = seconds; }
    void setReGeocodeTimeout(int seconds) { m_reGeocodeTimeout = seconds; }
    void setPausesLocationUpdatesAutomatically(bool pauses) { m_pauses = pauses; }
    void setAllowsBackgroundLocationUpdates(bool allows) { m_background = allows; }
    [[nodiscard]] int locationTimeout() const { return m_locationTimeout; }

    // Always answers once: a position, or an error (code 1 at once when the machine has no
    // source of positions, 2 when locating is not allowed, 4 when no position came in the
    // location timeout).
    void requestLocationWithReGeocode(bool withReGeocode, bool withNetworkState,
                                      LocatingCompletion completion);
    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    [[nodiscard]] bool isUpdatingLocation() const { return m_updatingLocation; }
    [[nodiscard]] bool isUpdatingHeading() const { return m_updatingHeading; }

    // Tells every manager that the location permission changed (the app came back from the
    // settings page): each delegate hears the new status.
    static void notifyAuthorizationChanged();

    static constexpr int kErrorNoSource = 1;
    static constexpr int kErrorNotAllowed = 2;
    static constexpr int kErrorTimeout = 4;

private:
    void deliverOneShot(const CLLocation& wgs84, bool withReGeocode);
    void onReplayPosition(const CLLocation& wgs84);
    void failPendingOneShot(const MapLocationError& error);
    [[nodiscard]] static bool allowed();

    MapLocationManagerDelegate* m_delegate = nullptr;
    MapSearch* m_search = nullptr;
    double m_desiredAccuracy = 0;
    int m_coordinateType = 0;
    int m_locationTimeout = 10;
    int m_reGeocodeTimeout = 10;
    bool m_pauses = true;
    bool m_background = false;
    bool m_updatingLocation = false;
    bool m_updatingHeading = false;
    LocatingCompletion m_pendingOneShot;
    bool m_pendingReGeocode = false;
    quint64 m_timeoutTask = 0;
    AuthorizationStatus m_knownStatus;
};
