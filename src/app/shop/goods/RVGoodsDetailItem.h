#pragma once

#include "RVGoodsSkuCategoryItem.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// The variant shown ("goods_sku_detail").
struct RVGoodsSkuItem {
    QString sku_id;
    QString goods_id;
    QString sku_name;
    QString price;
    QString market_price;
    QString discount_price;
    QString sku_image;
    QStringList sku_images; // the detail pictures, one row each
    QString award;          // the bonus for sharing
};

// What all variants of the goods share ("goods_info").
struct RVGoodsInfoItem {
    QString goods_id;
    QString goods_name;
    QString introduction;
    QString price;
    QString market_price;
    QStringList goods_image; // the carousel
    // Set from "goods_sku_detail" → "goods_spec_format", whatever "goods_info" carried.
    QList<RVGoodsSkuCategoryItem> goodsSkuList;
};

// The shop that sells it ("shop_info").
struct RVGoodsShopItem {
    QString siteId;
    QString siteName;
    bool isOwn = false;
    QString logo;
    QString avatar;
    QString seoDescription;
};

// The reply of "tamrino.goods.detail".
struct RVGoodsDetailItem {
    RVGoodsSkuItem skuItem;
    RVGoodsInfoItem infoItem;
    RVGoodsShopItem shopItem;

    // Maps the reply data and parses its option table into infoItem.goodsSkuList.
    [[nodiscard]] static RVGoodsDetailItem fromJson(const QJsonValue& data);
};
