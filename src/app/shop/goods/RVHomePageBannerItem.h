#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

// An advert of the home head and of the goods-list head; a tap routes its link_data.
struct RVHomePageBannerItem {
    QString advId;
    QString imgUrl;
    QString linkFor;
    QVariantMap link_data; // {"page", "key1"}; empty when the banner routes nowhere

    [[nodiscard]] static RVHomePageBannerItem fromJson(const QJsonValue& value);
    [[nodiscard]] static QList<RVHomePageBannerItem> listFromJson(const QJsonValue& array);
    [[nodiscard]] static QStringList imageAddresses(const QList<RVHomePageBannerItem>& banners);
};
