#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One goods category: a tab of the home page and of the earn-goods page.
struct RVHomePageCategoryItem {
    QString categoryId; // sent back as "category_id"; empty for all goods
    QString categoryName;
    QString categoryShortName;

    [[nodiscard]] static RVHomePageCategoryItem fromJson(const QJsonValue& value);
    // The "全部" tab, then the categories of the array (anything else gives only "全部").
    [[nodiscard]] static QList<RVHomePageCategoryItem> listWithAllFirst(const QJsonValue& array);
    [[nodiscard]] static RVHomePageCategoryItem allGoods();
};
