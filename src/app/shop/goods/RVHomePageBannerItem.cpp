/*
 * Turns a JSON array of adverts into items and draws the picture addresses out of them. Both lists
 * keep the order of their source.
 */
#include "RVHomePageBannerItem.h"

#include "JsonReader.h"

#include <QJsonArray>

RVHomePageBannerItem RVHomePageBannerItem::fromJson(const QJsonValue& value) {
    const JsonReader reader(value.toObject());
    RVHomePageBannerItem item;
    reader.read(QStringLiteral("adv_id"), item.advId);
    reader.read(QStringLiteral("img_url"), item.imgUrl);
    reader.read(QStringLiteral("link_for"), item.linkFor);
    reader.read(QStringLiteral("link_data"), item.link_data);
    return item;
}

QList<RVHomePageBannerItem> RVHomePageBannerItem::listFromJson(const QJsonValue& array) {
    QList<RVHomePageBannerItem> list;
    // toArray gives an empty array for other JSON types, so the result is then an empty list.
    for (const QJsonValue& entry : array.toArray()) {
        list.append(fromJson(entry));
    }
    return list;
}

QStringList RVHomePageBannerItem::imageAddresses(const QList<RVHomePageBannerItem>& banners) {
    QStringList addresses;
    for (const RVHomePageBannerItem& banner : banners) {
        // Empty addresses are kept, so address i belongs to banner i and a picture's index can
        // find its banner.
        addresses.append(banner.imgUrl);
    }
    return addresses;
}
