/*
 * Generates a fixed shop catalogue in memory and answers list, detail, share, advert and award
 * queries from it as JSON. The constructor derives every price, bonus and SKU from a running goods
 * number, so the same number gives the same goods on every run. Queries by SKU go through
 * goodsOfSku(), which finds the variant and its goods, and the answers are then built from those
 * two. The base address passed to the queries supplies the host for the picture and page links, so
 * none is stored in the catalogue.
 */
#include "GoodsCatalog.h"

#include "ServerText.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

// One category and how many goods the constructor makes for it. The counts add up to 47, numbered
// across categories: 1 to 26, 27 to 38 and 39 to 47.
struct CategorySpec {
    const char* id;
    const char* name;
    const char* shortName;
    int goodsCount;
};

// The first category fills more than one page; the last one is empty.
const CategorySpec kCategories[GoodsCatalog::kCategoryCount] = {
    {"1", "美妆个护", "美妆", 26},
    {"2", "食品生鲜", "食品", 12},
    {"3", "家居日用", "家居", 9},
    {"4", "数码家电", "数码", 0},
};

// Fifteen names shared by all goods in turn; the number added to the name tells the repeats apart.
const char* const kNames[] = {"补水保湿面膜", "氨基酸洗面奶", "山茶花护手霜", "清爽防晒喷雾", "玻尿酸精华液",
                              "坚果礼盒",     "手工牛肉干",   "有机五常大米", "冷榨橄榄油",   "云南小粒咖啡",
                              "纯棉四件套",   "记忆棉枕头",   "竹纤维毛巾",   "不锈钢保温杯", "香薰蜡烛"};
const char* const kStyles[] = {"经典款", "升级款"};
const char* const kSizes[] = {"小号", "中号", "大号"};

// Amounts travel as text with two decimals, so 47.8 is sent as "47.80".
QString money(double value) {
    return QString::number(value, 'f', 2);
}

// The upgraded style earns one yuan more than the goods' lowest bonus.
double skuAward(const GoodsCatalog::Goods& goods, const GoodsCatalog::Sku& sku) {
    return goods.award + sku.styleIndex;
}

// Packs the variant into the id's last two digits: style, then size + 1, with 0 for goods without
// sizes (size -1). Goods 3 in style 1 and size 2 gives 313, and unsized goods 1 has 100 and 110.
// Ids stay distinct as long as there are at most ten styles and nine sizes.
QString skuIdOf(int number, int style, int size) {
    return QString::number(number * 100 + style * 10 + (size < 0 ? 0 : size + 1));
}

// One choice in a variant picker. The sku_id is the SKU that picking this value leads to, not the
// one being shown.
QJsonObject specValue(const QString& specId, const QString& specName, const QString& valueId,
                      const QString& valueName, bool selected, const QString& skuId) {
    return QJsonObject{{str("spec_id"), specId},        {str("spec_name"), specName},
                       {str("spec_value_id"), valueId}, {str("spec_value_name"), valueName},
                       {str("image"), QString()},       {str("selected"), selected},
                       {str("sku_id"), skuId}};
}

} // namespace

// Built on the first call and constant from then on, so pointers into its goods stay valid between
// queries.
const GoodsCatalog& GoodsCatalog::shared() {
    static const GoodsCatalog catalog;
    return catalog;
}

GoodsCatalog::GoodsCatalog() {
    int number = 0;
    for (const CategorySpec& category : kCategories) {
        for (int i = 0; i < category.goodsCount; ++i) {
            ++number;
            Goods goods;
            goods.number = number;
            goods.goodsId = QString::number(1000 + number);
            goods.categoryId = str(category.id);
            // Goods 16 takes the first name again, since (16 - 1) % 15 is 0.
            goods.name = str(kNames[(number - 1) % std::size(kNames)]) + QStringLiteral(" %1号").arg(number);
            goods.introduction = str("精选好物，分享给好友即可赚取奖金");
            // Spreads prices without randomness: goods 1 costs 9.9 + 37 + 0.9 = 47.80, and goods 6
            // costs 9.9 + 22 = 31.90 because 222 wraps at 200.
            goods.price = 9.9 + (number * 37 % 200) + (number % 2 ? 0.9 : 0);
            // Every fifth goods has no market price; listRow() tests for this 0 before dividing by
            // it.
            goods.marketPrice = number % 5 == 0 ? 0 : goods.price * 1.3;
            // Half-yuan steps from 1 to 15.5: goods 3 gets 1 + 9 / 2.0 = 5.50.
            goods.award = 1 + (number * 13 % 30) / 2.0;
            const bool sized = number % 3 == 0;
            for (int style = 0; style < 2; ++style) {
                // Sized goods run through sizes 0 to 2, while others run once with -1, giving six
                // or two SKUs. There is therefore at least one, which the calls to skus.front()
                // rely on, and the first is the plain style in the smallest size, at the base
                // price and lowest bonus.
                for (int size = sized ? 0 : -1; size < (sized ? 3 : 0); ++size) {
                    goods.skus.push_back(Sku{skuIdOf(number, style, size), style, size});
                }
            }
            m_goods.push_back(goods);
        }
    }
}

// Replaces the path of the base address and keeps its host. The name and size are both in the file
// name: goods1a at 750 by 750 becomes /goods/pictures/goods1a_750x750.png.
QString GoodsCatalog::pictureUrl(const QUrl& base, const QString& name, int width, int height) {
    QUrl url = base;
    url.setPath(QStringLiteral("/goods/pictures/%1_%2x%3.png").arg(name).arg(width).arg(height));
    return url.toString();
}

QJsonArray GoodsCatalog::categories() const {
    QJsonArray list;
    for (const CategorySpec& category : kCategories) {
        list.append(QJsonObject{{str("category_id"), str(category.id)},
                                {str("category_name"), str(category.name)},
                                {str("short_name"), str(category.shortName)}});
    }
    return list;
}

// A row stands for the whole goods through its first SKU, so its price and least_award are the
// lowest among the variants.
QJsonObject GoodsCatalog::listRow(const Goods& goods, const QUrl& base) const {
    const QString sku = goods.skus.front().skuId;
    // Percentage off the market price, cut to a whole number: a market price of 1.3 times the
    // price gives 100 - 76.9, sent as 23. Goods without a market price show 0.
    const int lower = goods.marketPrice > 0 ? int(100 - goods.price * 100 / goods.marketPrice) : 0;
    return QJsonObject{
        {str("sku_id"), sku},
        {str("goods_id"), goods.goodsId},
        {str("sku_name"), goods.name},
        {str("award_rate"), str("10")},
        {str("lower_rate"), QString::number(lower)},
        {str("least_award"), money(goods.award)},
        {str("sku_image"), pictureUrl(base, QStringLiteral("sku%1").arg(sku), 260, 260)},
        {str("goods_name"), goods.name},
        {str("is_own"), goods.number % 2 == 0},
        {str("goods_image"),
         QJsonArray{pictureUrl(base, QStringLiteral("goods%1a").arg(goods.number), 750, 750)}},
        {str("introduction"), goods.introduction},
        {str("keywords"), goods.name},
        {str("unit"), str("件")},
        {str("price"), money(goods.price)},
        {str("market_price"), money(goods.marketPrice)},
        {str("discount_price"), money(goods.price)},
        {str("stock"), QString::number(100 + goods.number)},
        {str("sale_num"), QString::number(goods.number * 7)},
    };
}

// Filters, sorts, then cuts out one page. An empty categoryId takes in all goods, and an unknown
// one gives an empty list.
QJsonArray GoodsCatalog::listPage(const QString& categoryId, int sort, int page, int limit,
                                  const QUrl& base) const {
    std::vector<const Goods*> goods;
    for (const Goods& entry : m_goods) {
        if (categoryId.isEmpty() || entry.categoryId == categoryId) {
            goods.push_back(&entry);
        }
    }
    // Sorts 1 and 2 go by bonus, 3 and 4 by price, the odd ones falling and the even ones rising.
    // Any other value keeps the catalogue's order.
    const auto by = [sort](const Goods* a, const Goods* b) {
        switch (sort) {
        case 1:
            return a->award > b->award;
        case 2:
            return a->award < b->award;
        case 3:
            return a->price > b->price;
        case 4:
            return a->price < b->price;
        default:
            return a->number < b->number;
        }
    };
    // Stable, so goods with equal bonus or price stay in number order and do not shift between
    // pages.
    std::stable_sort(goods.begin(), goods.end(), by);
    QJsonArray rows;
    // Pages count from 1, and a page or limit below 1 is taken as 1. With 26 goods and a limit of
    // 10, page 3 starts at index 20 and holds six, and page 4 is empty. Widening before the
    // multiplication keeps large arguments from overflowing int.
    const qsizetype first = qsizetype(std::max(page, 1) - 1) * std::max(limit, 1);
    for (qsizetype i = first; i < qsizetype(goods.size()) && rows.size() < std::max(limit, 1); ++i) {
        rows.append(listRow(*goods[size_t(i)], base));
    }
    return rows;
}

QJsonArray GoodsCatalog::adverts(const QUrl& base) const {
    const auto advert = [&base](int id, const QJsonObject& link) {
        return QJsonObject{{str("adv_id"), QString::number(id)},
                           {str("img_url"), pictureUrl(base, QStringLiteral("adv%1").arg(id), 750, 500)},
                           {str("link_for"), str("1")},
                           {str("link_data"), link}};
    };
    // The first advert opens a real SKU, so the catalogue must hold at least one goods.
    return QJsonArray{
        advert(1, {{str("page"), str("vesk://goods/details")},
                   {str("key1"), m_goods.front().skus.front().skuId}}),
        advert(2, {{str("page"), str("RVEarnGoodsContainerController")}, {str("key1"), QString()}}),
        advert(3, {{str("page"), str("vesk://findJob/index")}, {str("key1"), QString()}}),
    };
}

QJsonArray GoodsCatalog::awards(const QUrl& base) const {
    const char* const names[] = {"小林", "阿杰", "晓雨", "王大锤", "甜甜", "老周"};
    const char* const amounts[] = {"12", "12.5", "8.25", "36", "5.5", "100"};
    QJsonArray list;
    for (size_t i = 0; i < std::size(names); ++i) {
        list.append(QJsonObject{{str("nickname"), str(names[i])},
                                {str("head_url"), pictureUrl(base, QStringLiteral("head%1").arg(i), 80, 80)},
                                {str("total_amount"), str(amounts[i])}});
    }
    return list;
}

// Searches every SKU in turn. On a match it sets *sku and returns the goods, both pointing into
// the catalogue; otherwise it returns null and leaves *sku untouched.
const GoodsCatalog::Goods* GoodsCatalog::goodsOfSku(const QString& skuId, const Sku** sku) const {
    for (const Goods& goods : m_goods) {
        for (const Sku& entry : goods.skus) {
            if (entry.skuId == skuId) {
                *sku = &entry;
                return &goods;
            }
        }
    }
    return nullptr;
}

// Builds the page of one variant, or nullopt for an unknown SKU. For SKU 312, goods 3 in style 1
// and size 1, the price is 121.80 + 10 + 5 = 136.80 and the bonus 5.50 + 1 = 6.50.
std::optional<QJsonObject> GoodsCatalog::detail(const QString& skuId, const QUrl& base) const {
    const Sku* sku = nullptr;
    const Goods* goods = goodsOfSku(skuId, &sku);
    if (!goods) {
        return std::nullopt;
    }
    const bool sized = sku->sizeIndex >= 0;
    QJsonArray styles;
    // Each style links to its SKU in the size now shown, so changing style keeps the size: from
    // 312 the choices are 302 and 312.
    for (int style = 0; style < 2; ++style) {
        styles.append(specValue(str("1"), str("款式"), QString::number(style + 1), str(kStyles[style]),
                                style == sku->styleIndex, skuIdOf(goods->number, style, sku->sizeIndex)));
    }
    QJsonArray spec{
        QJsonObject{{str("spec_id"), str("1")}, {str("spec_name"), str("款式")}, {str("value"), styles}}};
    // Only sized goods get a second group. Here the style is held and the size varies, so 312
    // offers 311, 312 and 313.
    if (sized) {
        QJsonArray sizes;
        for (int size = 0; size < 3; ++size) {
            sizes.append(specValue(str("2"), str("规格"), QString::number(size + 1), str(kSizes[size]),
                                   size == sku->sizeIndex, skuIdOf(goods->number, sku->styleIndex, size)));
        }
        spec.append(
            QJsonObject{{str("spec_id"), str("2")}, {str("spec_name"), str("规格")}, {str("value"), sizes}});
    }
    // Each variant costs a little more than the one before it.
    const double price = goods->price + sku->styleIndex * 10 + std::max(sku->sizeIndex, 0) * 5;
    QJsonArray pictures;
    for (int i = 0; i < 3; ++i) {
        // The heights differ on purpose of the formula: 600, 900 and 1200 at the same width.
        pictures.append(
            pictureUrl(base, QStringLiteral("detail%1_%2").arg(skuId).arg(i), 750, 600 + 300 * i));
    }
    QJsonArray carousel;
    for (int i = 0; i < 4; ++i) {
        carousel.append(pictureUrl(base, QStringLiteral("goods%1_%2").arg(goods->number).arg(i), 750, 750));
    }
    const QJsonObject skuDetail{
        {str("sku_id"), skuId},
        {str("goods_id"), goods->goodsId},
        {str("sku_name"), goods->name + QLatin1Char(' ') + str(kStyles[sku->styleIndex])},
        {str("price"), money(price)},
        {str("market_price"), money(goods->marketPrice)},
        {str("discount_price"), money(price)},
        {str("sku_image"), pictureUrl(base, QStringLiteral("sku%1").arg(skuId), 260, 260)},
        {str("sku_images"), pictures},
        {str("award"), money(skuAward(*goods, *sku))},
        // Sent as JSON text, as the shop system stores it.
        {str("goods_spec_format"), QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))},
    };
    // The price here is the chosen variant's too, so it agrees with the SKU block above.
    const QJsonObject info{
        {str("goods_id"), goods->goodsId},
        {str("goods_name"), goods->name},
        {str("introduction"), goods->introduction},
        {str("price"), money(price)},
        {str("market_price"), money(goods->marketPrice)},
        {str("goods_image"), carousel},
    };
    const QJsonObject shop{
        {str("site_id"), str("1")},
        {str("site_name"), str("澜序优选")},
        {str("is_own"), true},
        {str("logo"), pictureUrl(base, str("shoplogo"), 80, 80)},
        {str("avatar"), pictureUrl(base, str("shoplogo"), 80, 80)},
        {str("seo_description"), str("品质好物 官方直供")},
    };
    return QJsonObject{
        {str("goods_sku_detail"), skuDetail}, {str("goods_info"), info}, {str("shop_info"), shop}};
}

std::optional<QJsonObject> GoodsCatalog::share(const QString& skuId, const QUrl& base) const {
    const Sku* sku = nullptr;
    const Goods* goods = goodsOfSku(skuId, &sku);
    if (!goods) {
        return std::nullopt;
    }
    QUrl page = base;
    page.setPath(QStringLiteral("/mobile/H5/index.html"));
    // The route and its sku_id go after the '#', so they are not sent to the server when the page
    // is fetched; the page's own script has to read them.
    page.setFragment(QStringLiteral("/pages/goods/detail?sku_id=%1").arg(skuId));
    return QJsonObject{
        // The bonus of this SKU, as its detail page shows it, not the goods' lowest.
        {str("title"), QStringLiteral("%1 分享赚¥%2").arg(goods->name, money(skuAward(*goods, *sku)))},
        {str("path"), QStringLiteral("pages/goods/detail?sku_id=%1").arg(skuId)},
        {str("image_url"), pictureUrl(base, QStringLiteral("share%1").arg(skuId), 500, 400)},
        {str("webpage_url"), page.toString()},
        {str("user_Name"), str("gh_lanxu_shop")},
    };
}
