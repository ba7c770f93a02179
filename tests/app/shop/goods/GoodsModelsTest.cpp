/*
 * Feeds small JSON samples to the goods and home page models and checks the fields that come out,
 * then checks how amounts are written for display. The samples go through one parsing helper and
 * into each model's static reader, which returns a list or an item by value. Much of the checking
 * is about tolerance: ids sent as numbers, tables sent as text, and missing or malformed parts
 * that must give empty results. The tests share no state and can run in any order.
 */
#include "RVGoodsDetailItem.h"
#include "RVGoodsPriceText.h"
#include "RVHomePageBannerItem.h"
#include "RVHomePageCategoryItem.h"
#include "RVHomePageListItem.h"
#include "RVHomePageRollingItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object, not an error, so a typo in a sample shows up as
// missing fields in the test that uses it.
QJsonValue json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

TEST(GoodsModelsTest, TheOptionTableIsReadAsAnArrayOrAsJsonText) {
    const char* spec = R"([{"spec_id":"1","spec_name":"款式","value":[
        {"spec_value_name":"经典款","selected":true,"sku_id":"101"},
        {"spec_value_name":"升级款","selected":false,"sku_id":"111"}]}])";
    const QJsonValue asArray = json(spec);
    // The same table as a JSON string value, so the reader has to parse it a second time.
    const QJsonValue asText = QString::fromUtf8(spec);
    for (const QJsonValue& value : {asArray, asText}) {
        const auto list = RVGoodsSkuCategoryItem::listFromSpecFormat(value);
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].spec_name, "款式");
        ASSERT_EQ(list[0].skuList.size(), 2);
        EXPECT_TRUE(list[0].skuList[0].selected);
        EXPECT_EQ(list[0].skuList[1].sku_id, "111");
    }
    // The last value is valid JSON text but holds an object where an array is needed, so it yields
    // nothing, just like text that cannot be parsed.
    for (const QJsonValue& bad :
         {QJsonValue(), QJsonValue("not json"), QJsonValue(""), QJsonValue(3), QJsonValue("{\"a\":1}")}) {
        EXPECT_TRUE(RVGoodsSkuCategoryItem::listFromSpecFormat(bad).isEmpty());
    }
    // An option without values has none, and clearing it changes nothing.
    auto empty = RVGoodsSkuCategoryItem::listFromSpecFormat(json(R"([{"spec_name":"颜色"}])"));
    ASSERT_EQ(empty.size(), 1);
    empty[0].clearSelected();
    EXPECT_TRUE(empty[0].skuList.isEmpty());
}

TEST(GoodsModelsTest, TheDetailTakesItsOptionsFromTheSkuWhateverTheInfoCarries) {
    // The option table is JSON text inside JSON, hence the escaped quotes. The info part carries a
    // goodsSkuList of its own, a plain string, which must not replace the list built from
    // goods_spec_format.
    const RVGoodsDetailItem item = RVGoodsDetailItem::fromJson(json(R"({
        "goods_sku_detail": {"sku_id": 301, "award": "3", "sku_images": ["a", "b"],
                             "goods_spec_format": "[{\"spec_name\":\"规格\",\"value\":[{\"spec_value_name\":\"小号\"}]}]"},
        "goods_info": {"goods_name": "面膜", "goodsSkuList": "ignored", "goods_image": ["x"], "price": "9.9"},
        "shop_info": {"site_name": "澜序优选", "is_own": 1}})"));
    EXPECT_EQ(item.skuItem.sku_id, "301") << "a number id reads as its text";
    EXPECT_EQ(item.skuItem.sku_images, QStringList({"a", "b"}));
    ASSERT_EQ(item.infoItem.goodsSkuList.size(), 1);
    EXPECT_EQ(item.infoItem.goodsSkuList[0].skuList[0].spec_value_name, "小号");
    EXPECT_EQ(item.infoItem.price, "9.9");
    EXPECT_TRUE(item.shopItem.isOwn);
}

TEST(GoodsModelsTest, FeedModelsMapTheirKeysAndTheAllTabComesFirst) {
    // One category in the reply gives two entries, because the tab for everything is put in front
    // with an empty id. A null reply still gives that one tab.
    const auto categories = RVHomePageCategoryItem::listWithAllFirst(
        json(R"([{"category_id":"1","category_name":"美妆个护","short_name":"美妆"}])"));
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].categoryName, "全部");
    EXPECT_TRUE(categories[0].categoryId.isEmpty());
    EXPECT_EQ(categories[1].categoryShortName, "美妆");
    EXPECT_EQ(RVHomePageCategoryItem::listWithAllFirst(QJsonValue()).size(), 1);

    const auto banners = RVHomePageBannerItem::listFromJson(json(
        R"([{"adv_id":"1","img_url":"u","link_data":{"page":"vesk://index","key1":""}},{"adv_id":"2"}])"));
    ASSERT_EQ(banners.size(), 2);
    EXPECT_EQ(banners[0].link_data.value("page").toString(), "vesk://index");
    EXPECT_TRUE(banners[1].link_data.isEmpty()) << "a banner without a route routes nowhere";

    // Rows are found under goods, then list; without the list there are no rows. The number 7
    // becomes the text "7".
    const auto rows = RVHomePageListItem::rowsOfReply(
        json(R"({"goods":{"list":[{"sku_id":7,"least_award":"2.50","is_own":true,"goods_image":["p"]}]}})"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].skuId, "7");
    EXPECT_TRUE(rows[0].isOwn);
    EXPECT_EQ(rows[0].goodsImageList, QStringList({"p"}));
    EXPECT_TRUE(RVHomePageListItem::rowsOfReply(json(R"({"goods":{}})")).isEmpty());
}

TEST(GoodsModelsTest, AmountsUseAsFewDecimalsAsTheyNeed) {
    const std::pair<const char*, const char*> awards[] = {
        {"12", "奖金¥12"}, {"12.5", "奖金¥12.5"}, {"12.25", "奖金¥12.25"}};
    for (const auto& [amount, text] : awards) {
        // The amount is the first member of the aggregate; the other two are left empty because
        // the award text does not need them.
        const RVHomePageRollingItem item{QString::fromUtf8(amount), {}, {}};
        EXPECT_EQ(item.awardText(), QString::fromUtf8(text));
    }
    EXPECT_FALSE(RVGoodsPriceText::priceHtml("99.90", "0").contains("line-through"))
        << "no market price, no strike";
    EXPECT_FALSE(RVGoodsPriceText::priceHtml("99.90", "").contains("line-through"));
    // The "<" of the following tag marks the end of the amount: "12.50" has to become "12.5", and
    // an untrimmed "¥12.50<" would not match.
    EXPECT_TRUE(RVGoodsPriceText::priceHtml("99.90", "12.50").contains("¥12.5<"));
    EXPECT_TRUE(RVGoodsPriceText::priceHtml("100.00", "0").contains(">100<"));
    EXPECT_TRUE(RVGoodsPriceText::bonusHtml("3").contains("¥3<"));
    // An amount that is not a number is shown as 0.
    EXPECT_TRUE(RVGoodsPriceText::bonusHtml("abc").contains("¥0<"));
}
