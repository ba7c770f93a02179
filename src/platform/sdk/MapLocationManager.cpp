/*
 * Turns the fixes, headings and failures signalled by the one shared LocationReplay into one-shot
 * completions and delegate calls, converting positions from WGS-84 to BD-09. A one-shot request
 * parks its completion in m_pendingOneShot; a fix, the timeout or a missing source takes it out,
 * and whichever comes later finds it empty and does nothing. Continuous updates are flags, tested
 * when each signal arrives. Answers ready at once still go through the main queue, so the caller
 * has returned before it hears them.
 */
#include "MapLocationManager.h"

#include "AppState.h"
#include "Clock.h"
#include "Dispatch.h"
#include "LocationReplay.h"
#include "MapSearch.h"
#include "NotificationCenter.h"
#include "Permissions.h"

#include <QList>

namespace {

QList<QPointer<MapLocationManager>>& managers() {
    static QList<QPointer<MapLocationManager>> list;
    return list;
}

const QString kNoSourceText = QStringLiteral("位置不可用");

CLLocation toBd09(const CLLocation& wgs84) {
    CLLocation bd = wgs84;
    bd.coordinate = map_coordinates::wgs84ToBd09(wgs84.coordinate);
    return bd;
}

} // namespace

MapLocationManager::MapLocationManager(QObject* parent)
    : QObject(parent), m_search(new MapSearch(this)),
      m_knownStatus(Permissions::shared().status(PermissionKind::Location)) {
    managers().append(this);
    // The user may have changed the permission in the settings app: coming back tells us.
    NotificationCenter::defaultCenter().addObserver(
        AppState::DidBecomeActiveNotification, this, [this](const Notification&) {
            // Coming back to the foreground is not itself a change, so the delegate hears only a
            // status that differs from the last one seen here.
            const AuthorizationStatus now = Permissions::shared().status(PermissionKind::Location);
            if (now != m_knownStatus) {
                m_knownStatus = now;
                if (m_delegate) {
                    m_delegate->locationManagerDidChangeAuthorization(this, now);
                }
            }
        });
    connect(&LocationReplay::shared(), &LocationReplay::positionUpdated, this,
            &MapLocationManager::onReplayPosition);
    connect(&LocationReplay::shared(), &LocationReplay::positionUnavailable, this, [this] {
        failPendingOneShot({kErrorNoSource, kNoSourceText});
    });
    connect(&LocationReplay::shared(), &LocationReplay::headingUpdated, this,
            [this](const CLHeading& heading) {
                if (m_updatingHeading && m_delegate) {
                    m_delegate->locationManagerDidUpdateHeading(this, heading);
                }
            });
}

MapLocationManager::~MapLocationManager() {
    if (m_timeoutTask) {
        Clock::cancel(m_timeoutTask);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    // This has to happen before the QObject base is destroyed: until then a QPointer to this still
    // equals the list's entry, afterwards that entry reads as null.
    managers().removeAll(QPointer<MapLocationManager>(this));
}

bool MapLocationManager::allowed() {
    const AuthorizationStatus status = Permissions::shared().status(PermissionKind::Location);
    // Any status but these two passes, so a user who has not been asked yet is not refused here.
    return status != AuthorizationStatus::Denied && status != AuthorizationStatus::Restricted;
}

void MapLocationManager::notifyAuthorizationChanged() {
    const AuthorizationStatus status = Permissions::shared().status(PermissionKind::Location);
    for (const QPointer<MapLocationManager>& manager : managers()) {
        if (manager) {
            // Queued because a delegate may create or destroy managers, which would change the
            // list under this loop. The manager is checked again when the call runs, as it may be
            // gone by then.
            dispatch::mainAsync(
                [manager, status] {
                    if (manager && manager->m_delegate) {
                        manager->m_delegate->locationManagerDidChangeAuthorization(manager, status);
                    }
                },
                manager);
        }
    }
}

void MapLocationManager::requestLocationWithReGeocode(bool withReGeocode, bool,
                                                      LocatingCompletion completion) {
    if (!allowed()) {
        dispatch::mainAsync(
            [completion = std::move(completion)] {
                if (completion) {
                    completion(std::nullopt,
                               MapLocationError{kErrorNotAllowed, QStringLiteral("定位服务未开启")});
                }
            },
            this);
        return;
    }
    // start() can signal a missing source before it returns. The new completion is not stored yet,
    // so that signal cannot answer it inside this call; the unavailable() check further down does.
    LocationReplay::shared().start();
    if (const auto fix = LocationReplay::shared().lastFix()) {
        m_pendingOneShot = std::move(completion);
        m_pendingReGeocode = withReGeocode;
        const CLLocation wgs = *fix;
        // If a fresh fix is signalled before this runs, it answers the request, and this call then
        // finds nothing pending.
        dispatch::mainAsync([this, wgs, withReGeocode] { deliverOneShot(wgs, withReGeocode); }, this);
        return;
    }
    m_pendingOneShot = std::move(completion);
    m_pendingReGeocode = withReGeocode;
    QPointer<MapLocationManager> guard(this);
    // A timer left from an earlier request would end this one too soon: with 10 seconds each and
    // the second request made at second 6, it would fail after 4 seconds.
    if (m_timeoutTask) {
        Clock::cancel(m_timeoutTask);
    }
    m_timeoutTask = Clock::schedule(
        m_locationTimeout,
        [guard] {
            if (guard) {
                // The task is already running, so its id is cleared first and failPendingOneShot
                // does not try to cancel it.
                guard->m_timeoutTask = 0;
                guard->failPendingOneShot({kErrorTimeout, QStringLiteral("定位超时")});
            }
        },
        this);
    if (LocationReplay::shared().unavailable()) {
        // Said at once, as a missing source fails on a phone, never inside this call.
        dispatch::mainAsync([guard] {
            if (guard) {
                guard->failPendingOneShot({kErrorNoSource, kNoSourceText});
            }
        });
    }
}

void MapLocationManager::failPendingOneShot(const MapLocationError& error) {
    if (!m_pendingOneShot) {
        return;
    }
    if (m_timeoutTask) {
        Clock::cancel(m_timeoutTask);
        m_timeoutTask = 0;
    }
    // The member is emptied before the call, since the completion may ask for a new location and
    // clearing afterwards would wipe that request. The explicit nullptr is needed because a
    // moved-from std::function has no guaranteed state.
    auto pending = std::move(m_pendingOneShot);
    m_pendingOneShot = nullptr;
    pending(std::nullopt, error);
}

void MapLocationManager::deliverOneShot(const CLLocation& wgs84, bool withReGeocode) {
    if (!m_pendingOneShot) {
        return;
    }
    // The location timeout covers the wait for a fix only; a reverse geocode that follows runs
    // without it.
    if (m_timeoutTask) {
        Clock::cancel(m_timeoutTask);
        m_timeoutTask = 0;
    }
    auto completion = std::move(m_pendingOneShot);
    m_pendingOneShot = nullptr;
    const CLLocation bd = toBd09(wgs84);
    if (!withReGeocode) {
        completion(MapLocationResult{bd, std::nullopt}, std::nullopt);
        return;
    }
    m_search->reverseGeoCode(
        bd.coordinate, [completion, bd](int code, const MapReGeocode& address, const QList<MapPoiInfo>&) {
            // A failed reverse geocode still gives the position, without its address.
            completion(MapLocationResult{bd, code == 0 ? std::optional<MapReGeocode>(address) : std::nullopt},
                       std::nullopt);
        });
}

void MapLocationManager::onReplayPosition(const CLLocation& wgs84) {
    // The one-shot goes first, so the flag, delegate and permission tested below already reflect
    // whatever its completion changed, such as stopping the updates.
    if (m_pendingOneShot) {
        deliverOneShot(wgs84, m_pendingReGeocode);
    }
    if (m_updatingLocation && m_delegate && allowed()) {
        m_delegate->locationManagerDidUpdateLocation(this, MapLocationResult{toBd09(wgs84), std::nullopt},
                                                     std::nullopt);
    }
}

void MapLocationManager::startUpdatingLocation() {
    // Set even without permission: onReplayPosition checks the permission for each fix, so reports
    // begin once it is granted and the source is running.
    m_updatingLocation = true;
    if (!allowed()) {
        return;
    }
    LocationReplay::shared().start();
    // The last known fix is reported straight away instead of waiting for the next signal. The
    // flag is tested again on delivery, because stopUpdatingLocation may have come in between.
    if (const auto fix = LocationReplay::shared().lastFix()) {
        const CLLocation wgs = *fix;
        QPointer<MapLocationManager> guard(this);
        dispatch::mainAsync(
            [guard, wgs] {
                if (guard && guard->m_updatingLocation && guard->m_delegate) {
                    guard->m_delegate->locationManagerDidUpdateLocation(
                        guard, MapLocationResult{toBd09(wgs), std::nullopt}, std::nullopt);
                }
            },
            this);
    }
}

void MapLocationManager::stopUpdatingLocation() {
    // The source keeps running, as other managers share it, and a pending one-shot is still
    // answered.
    m_updatingLocation = false;
}

void MapLocationManager::startUpdatingHeading() {
    m_updatingHeading = true;
    // Headings need neither the permission nor a started source; the first report is whatever
    // heading LocationReplay holds now.
    const CLHeading heading = LocationReplay::shared().heading();
    QPointer<MapLocationManager> guard(this);
    dispatch::mainAsync(
        [guard, heading] {
            if (guard && guard->m_updatingHeading && guard->m_delegate) {
                guard->m_delegate->locationManagerDidUpdateHeading(guard, heading);
            }
        },
        this);
}

void MapLocationManager::stopUpdatingHeading() {
    m_updatingHeading = false;
}
