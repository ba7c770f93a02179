#pragma once

#include "MapTypes.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QJsonObject;
class QNetworkAccessManager;
class QUrlQuery;

// The map SDK's reverse geocoding and place search, answered by the platform server
// (GET /map/regeocode and /map/search). Completions run on the main thread, later; an error
// code of 0 is success.
class MapSearch : public QObject {
    Q_OBJECT
public:
    using ReverseGeoCodeCompletion =
        std::function<void(int errorCode, const MapReGeocode& address, const QList<MapPoiInfo>& pois)>;
    using PoiCompletion = std::function<void(int errorCode, const QList<MapPoiInfo>& pois)>;

    explicit MapSearch(QObject* parent = nullptr);

    static void setServiceUrl(const QUrl& url);
    [[nodiscard]] static QUrl serviceUrl();

    // The places near a BD-09 point, nearest first.
    void reverseGeoCode(const CLLocationCoordinate2D& location, ReverseGeoCodeCompletion completion);
    // One page of places whose name or address holds the keyword, in a city.
    void poiSearchInCity(const QString& keyword, const QString& city, int pageSize, int pageIndex,
                         PoiCompletion completion);

    static constexpr int kNetworkError = 5;

private:
    // GETs the path on the service; the body is empty when the request failed or the reply holds
    // no JSON object.
    void get(const QString& path, const QUrlQuery& query, std::function<void(const QJsonObject& body)> done);

    QNetworkAccessManager* m_network = nullptr;
};
