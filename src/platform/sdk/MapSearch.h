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
    // What an answer of the service says.
    struct Answer {
        bool received = false; // false when the request failed or the reply holds no JSON object
        int status = 0;
        MapReGeocode address;
        QList<MapPoiInfo> pois;
    };

    // GETs the path on the service. The answer is read into places on the worker that reads its
    // JSON: a long one would hold the window.
    void get(const QString& path, const QUrlQuery& query, std::function<void(const Answer& answer)> done);
    [[nodiscard]] static Answer answerOf(const QJsonObject& body);

    QNetworkAccessManager* m_network = nullptr;
};
