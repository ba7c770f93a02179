#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// The demo shop: goods categories, goods with their variants and options, adverts and
// award notices. Built from fixed rules, so every server has the same catalogue; picture
// addresses point at this server's generated pictures.
class GoodsCatalog {
public:
    struct Sku {
        QString skuId;
        int styleIndex = 0;
        int sizeIndex = -1; // -1: the goods comes in one size only
    };
    struct Goods {
        int number = 0;
        QString goodsId;
        QString categoryId;
        QString name;
        QString introduction;
        double price = 0;
        double marketPrice = 0;
        double award = 0;
        std::vector<Sku> skus;
    };

    static const GoodsCatalog& shared();

    [[nodiscard]] QJsonArray categories() const;
    // Goods of the category (all for an empty id), sorted as "sort" asks (0 none, 1/2 bonus
    // down/up, 3/4 price down/up), one page of `limit` rows counted from page 1.
    [[nodiscard]] QJsonArray listPage(const QString& categoryId, int sort, int page, int limit,
                                      const QUrl& base) const;
    [[nodiscard]] QJsonArray adverts(const QUrl& base) const;
    [[nodiscard]] QJsonArray awards(const QUrl& base) const;
    // The "tamrino.goods.detail" data of the SKU; nullopt for an unknown SKU.
    [[nodiscard]] std::optional<QJsonObject> detail(const QString& skuId, const QUrl& base) const;
    // The "tamrino.goods.share" data of the SKU; nullopt for an unknown SKU.
    [[nodiscard]] std::optional<QJsonObject> share(const QString& skuId, const QUrl& base) const;

    // "/goods/pictures/NAME_WxH.png" on the server.
    [[nodiscard]] static QString pictureUrl(const QUrl& base, const QString& name, int width, int height);

    static constexpr int kCategoryCount = 4;

private:
    GoodsCatalog();
    [[nodiscard]] const Goods* goodsOfSku(const QString& skuId, const Sku** sku) const;
    [[nodiscard]] QJsonObject listRow(const Goods& goods, const QUrl& base) const;

    std::vector<Goods> m_goods;
};
