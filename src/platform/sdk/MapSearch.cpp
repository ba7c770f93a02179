/*
 * Asks the map service for the address at a point or for places in a city, and hands the parsed
 * JSON to a completion. Both searches build a query and go through get(), which parses the reply
 * on a worker and returns to the search with an Answer. An Answer not marked received becomes
 * kNetworkError; otherwise the service's own status is passed on. The service URL is shared by all
 * searches and read anew for each request.
 */
#include "MapSearch.h"

#include "BoundedReply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrlQuery>

#include <mutex>

namespace {

std::mutex gMutex; // guards gServiceUrl
QUrl gServiceUrl;

// A place off the globe is left out: picked, it would become a location message with no place.
QList<MapPoiInfo> poisOf(const QJsonArray& array) {
    QList<MapPoiInfo> pois;
    for (const QJsonValue& value : array) {
        const QJsonObject place = value.toObject();
        // A missing or non-numeric value reads as 0, so it is the globe check that decides whether
        // such a place stays.
        const CLLocationCoordinate2D pt{place.value(QStringLiteral("lat")).toDouble(),
                                        place.value(QStringLiteral("lng")).toDouble()};
        if (!map_coordinates::isOnGlobe(pt)) {
            continue;
        }
        pois.append({place.value(QStringLiteral("uid")).toString(),
                     place.value(QStringLiteral("name")).toString(),
                     place.value(QStringLiteral("address")).toString(),
                     place.value(QStringLiteral("city")).toString(), pt});
    }
    return pois;
}

} // namespace

MapSearch::MapSearch(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

void MapSearch::setServiceUrl(const QUrl& url) {
    std::lock_guard lock(gMutex);
    gServiceUrl = url;
}

QUrl MapSearch::serviceUrl() {
    std::lock_guard lock(gMutex);
    return gServiceUrl;
}

void MapSearch::reverseGeoCode(const CLLocationCoordinate2D& location, ReverseGeoCodeCompletion completion) {
    QUrlQuery query;
    // Fixed notation with six decimals keeps about 0.1 m; the default format has six significant
    // digits and would turn 121.473701 into 121.474.
    query.addQueryItem(QStringLiteral("lat"), QString::number(location.latitude, 'f', 6));
    query.addQueryItem(QStringLiteral("lng"), QString::number(location.longitude, 'f', 6));
    get(QStringLiteral("/map/regeocode"), query, [completion = std::move(completion)](const Answer& answer) {
        if (!completion) {
            return;
        }
        if (!answer.received) {
            completion(kNetworkError, {}, {});
            return;
        }
        completion(answer.status, answer.address, answer.pois);
    });
}

void MapSearch::poiSearchInCity(const QString& keyword, const QString& city, int pageSize, int pageIndex,
                                PoiCompletion completion) {
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is, which servers commonly
    // read as a space: "A+B" goes out as "A%2BB". The encoded text is pure ASCII, so Latin-1 loses
    // nothing.
    query.addQueryItem(QStringLiteral("keyword"), QString::fromLatin1(QUrl::toPercentEncoding(keyword)));
    query.addQueryItem(QStringLiteral("city"), QString::fromLatin1(QUrl::toPercentEncoding(city)));
    query.addQueryItem(QStringLiteral("page_size"), QString::number(pageSize));
    query.addQueryItem(QStringLiteral("page_num"), QString::number(pageIndex));
    get(QStringLiteral("/map/search"), query, [completion = std::move(completion)](const Answer& answer) {
        if (!completion) {
            return;
        }
        if (!answer.received) {
            completion(kNetworkError, {});
            return;
        }
        completion(answer.status, answer.pois);
    });
}

MapSearch::Answer MapSearch::answerOf(const QJsonObject& body) {
    // An empty object counts as no answer at all, whereas a body with other fields but no status
    // reads as status 0.
    if (body.isEmpty()) {
        return {};
    }
    return {true,
            body.value(QStringLiteral("status")).toInt(),
            {body.value(QStringLiteral("city")).toString(), body.value(QStringLiteral("address")).toString()},
            poisOf(body.value(QStringLiteral("pois")).toArray())};
}

void MapSearch::get(const QString& path, const QUrlQuery& query,
                    std::function<void(const Answer& answer)> done) {
    // The path starts with a slash, so it replaces any path in the service URL: a base ending in
    // "/api" still gives "/map/search".
    QUrl url = serviceUrl().resolved(QUrl(path));
    url.setQuery(query);
    // Written on the worker, read here once the reply is back.
    auto read = std::make_shared<Answer>();
    BoundedReply::take(
        m_network->get(QNetworkRequest(url)),
        [guard = QPointer<MapSearch>(this), read,
         done = std::move(done)](const BoundedReply::Answer& answer) {
            // If the search was destroyed while the request ran, the reply is dropped and done is
            // not called.
            if (guard) {
                done(answer.ok() ? *read : Answer());
            }
        },
        BoundedReply::ClockStart::AtRequest, AnswerBounds::kMaxBytes,
        [read](BoundedReply::Answer& answer) {
            // Parsing here keeps a long place list off the main thread; read is shared by both
            // callbacks, so it outlives this function and the search.
            if (answer.ok()) {
                *read = answerOf(answer.object);
            }
            answer.object = QJsonObject(); // its tree is let go here too
        });
}
