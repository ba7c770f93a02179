/*
 * Runs the goods commands by looking up their handlers in the server's registry and calling them
 * directly as user 10001; only the share picture is fetched over HTTP. Replies feed later calls: a
 * sku_id read from a list row goes into the detail and share commands, and the variants found in a
 * detail lead to further details. The expected sizes, positions and texts therefore rest on the
 * demo goods and their order, so a change to that data can fail these tests without any change to
 * the commands. Each test has its own harness and shares no state with the others.
 */
#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class GoodsCommands : public ::testing::Test {
protected:
    // Returns the whole envelope, not just its data, so that a test can check the code and message
    // of a refusal as well.
    Envelope call(const QString& cmd, const QJsonObject& params) {
        const CommandRegistry::Command* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        return command->handler(CommandRequest{10001, params, harness.server().context()});
    }
    // The rows sit at data.goods.list. Qt's JSON conversions turn a missing or wrongly typed step
    // into an empty object or array, so a failed call looks like an empty page here; tests that
    // need rows check the size.
    QJsonArray rows(const QJsonObject& params) {
        return call("tamrino.goods.list", params)
            .data.toObject()
            .value("goods")
            .toObject()
            .value("list")
            .toArray();
    }

    ServerHarness harness;
};

} // namespace

TEST_F(GoodsCommands, CategoryPagesComeTwentyAtATimeInTheAskedOrder) {
    const QJsonArray first = rows({{"category_id", "1"}, {"page", "1"}, {"limit", "20"}, {"sort", "0"}});
    const QJsonArray second = rows({{"category_id", "1"}, {"page", "2"}, {"limit", "20"}, {"sort", "0"}});
    EXPECT_EQ(first.size(), 20);
    EXPECT_GT(second.size(), 0);
    // With a full first page and a second one holding 1 to 19 rows, category 1 must have between
    // 21 and 39 goods.
    EXPECT_LT(second.size(), 20);
    // Would fail if the page number were ignored and both calls gave the same rows.
    EXPECT_NE(first.first().toObject().value("sku_id"), second.first().toObject().value("sku_id"));
    EXPECT_TRUE(rows({{"category_id", "4"}, {"page", "1"}, {"limit", "20"}}).isEmpty());

    struct Case {
        const char* sort;
        const char* key;
        bool descending;
    };
    for (const Case& c : {Case{"1", "least_award", true}, Case{"2", "least_award", false},
                          Case{"3", "discount_price", true}, Case{"4", "discount_price", false}}) {
        SCOPED_TRACE(c.sort);
        const QJsonArray sorted =
            rows({{"category_id", ""}, {"page", "1"}, {"limit", "20"}, {"sort", c.sort}});
        // Stops here on a short page: with no rows the loop below would compare nothing and pass.
        ASSERT_EQ(sorted.size(), 20);
        for (int i = 1; i < sorted.size(); ++i) {
            // The values are compared as numbers because they arrive as text, and as text "9.5"
            // would rank above "10.0".
            const double a = sorted[i - 1].toObject().value(c.key).toString().toDouble();
            const double b = sorted[i].toObject().value(c.key).toString().toDouble();
            // Equal neighbours pass in both directions, so the order among ties is left open.
            EXPECT_TRUE(c.descending ? a >= b : a <= b) << i;
        }
    }
}

TEST_F(GoodsCommands, TheHomeFormAlsoCarriesCategoriesAdvertsAwardsAndJobs) {
    const QJsonObject data = call("tamrino.goods.list", {{"limit", "20"},
                                                         {"page", "1"},
                                                         {"get_cate", "1"},
                                                         {"get_adv", "1"},
                                                         {"get_job", "1"},
                                                         {"get_last_award", "1"},
                                                         {"sort", "0"}})
                                 .data.toObject();
    EXPECT_FALSE(data.value("cate").toArray().isEmpty());
    EXPECT_FALSE(data.value("adv").toArray().isEmpty());
    EXPECT_FALSE(data.value("award").toArray().isEmpty());
    // Only the shape is checked: the job list may be empty, unlike the three arrays above.
    EXPECT_TRUE(data.value("job").toObject().value("list").isArray());
    const QJsonObject link = data.value("adv").toArray().first().toObject().value("link_data").toObject();
    EXPECT_EQ(link.value("page").toString(), "vesk://goods/details");
    // Compares the whole arrays, so both commands must give the same categories with the same
    // fields in the same order.
    EXPECT_EQ(call("tamrino.goods.cate", {}).data.toArray(), data.value("cate").toArray());
}

TEST_F(GoodsCommands, DetailGivesVariantsWhoseValuesLeadToOtherSkus) {
    const QString sku =
        rows({{"category_id", "1"}, {"page", "1"}, {"limit", "20"}})[2].toObject().value("sku_id").toString();
    const Envelope reply = call("tamrino.goods.detail", {{"sku_id", sku}});
    ASSERT_EQ(reply.code.toInt(), 0);
    const QJsonObject detail = reply.data.toObject().value("goods_sku_detail").toObject();
    EXPECT_EQ(detail.value("sku_id").toString(), sku);
    EXPECT_FALSE(detail.value("sku_images").toArray().isEmpty());
    // The spec is JSON text held inside a string field and needs a second parse. Text that does
    // not parse gives an empty array, which the size check catches.
    const QJsonArray spec =
        QJsonDocument::fromJson(detail.value("goods_spec_format").toString().toUtf8()).array();
    ASSERT_EQ(spec.size(), 2) << "the third goods has a style and a size";
    int selected = 0;
    // Follows the values of the first spec only, and each must name a sku that the detail command
    // can open.
    for (const QJsonValue& value : spec.first().toObject().value("value").toArray()) {
        const QString other = value.toObject().value("sku_id").toString();
        selected += value.toObject().value("selected").toBool() ? 1 : 0;
        EXPECT_EQ(call("tamrino.goods.detail", {{"sku_id", other}}).code.toInt(), 0) << other.toStdString();
    }
    EXPECT_EQ(selected, 1);

    const Envelope unknown = call("tamrino.goods.detail", {{"sku_id", ""}});
    EXPECT_NE(unknown.code.toInt(), 0);
    EXPECT_FALSE(unknown.msg.isEmpty());
}

TEST_F(GoodsCommands, TheShareCardNamesTheBonusOfItsOwnSku) {
    const QString first = rows({{"page", "1"}, {"limit", "20"}})[0].toObject().value("sku_id").toString();
    const QJsonObject detail = call("tamrino.goods.detail", {{"sku_id", first}}).data.toObject();
    const QJsonArray spec =
        QJsonDocument::fromJson(
            detail.value("goods_sku_detail").toObject().value("goods_spec_format").toString().toUtf8())
            .array();
    ASSERT_FALSE(spec.isEmpty());
    QSet<QString> awards;
    for (const QJsonValue& value : spec.first().toObject().value("value").toArray()) {
        const QString sku = value.toObject().value("sku_id").toString();
        // The award is read from the detail of this very sku and kept as text, so the share title
        // must match it in format too: "12.5" would not match "12.50".
        const QString award = call("tamrino.goods.detail", {{"sku_id", sku}})
                                  .data.toObject()
                                  .value("goods_sku_detail")
                                  .toObject()
                                  .value("award")
                                  .toString();
        const QString title =
            call("tamrino.goods.share", {{"sku_id", sku}}).data.toObject().value("title").toString();
        // Having ¥ right before the award rules out a partial match: an award of 5.00 does not
        // pass for a title ending in ¥15.00.
        EXPECT_TRUE(title.endsWith("分享赚¥" + award)) << title.toStdString() << " " << award.toStdString();
        awards.insert(award);
    }
    // If all the styles had one award, a share card that used the wrong sku's bonus would pass the
    // loop unnoticed.
    EXPECT_GT(awards.size(), 1) << "the styles of one goods earn different bonuses";
}

TEST_F(GoodsCommands, ShareCardAndItsPictureAreServed) {
    const QString sku = rows({{"page", "1"}, {"limit", "20"}})[0].toObject().value("sku_id").toString();
    const QJsonObject card = call("tamrino.goods.share", {{"sku_id", sku}}).data.toObject();
    for (const char* key : {"title", "path", "image_url", "webpage_url", "user_Name"}) {
        EXPECT_FALSE(card.value(key).toString().isEmpty()) << key;
    }
    const QUrl picture(card.value("image_url").toString());
    // Only the path is requested, so a host or query in the card's URL plays no part.
    const auto result = harness.http("GET", picture.path());
    EXPECT_EQ(result.status, 200);
    // Bytes that are not a PNG give a null image of size 0 x 0, so the size check covers decoding
    // as well.
    const QImage image = QImage::fromData(result.body, "PNG");
    EXPECT_EQ(image.size(), QSize(500, 400));

    EXPECT_EQ(harness.http("GET", "/goods/pictures/x_0x10.png").status, 404);
    EXPECT_EQ(harness.http("GET", "/goods/pictures/x_99999x10.png").status, 404);
    // %2F is an encoded slash: decoded, the name is ../etc_10x10.png, which points outside the
    // pictures path and has to end in a 404.
    EXPECT_EQ(harness.http("GET", "/goods/pictures/..%2Fetc_10x10.png").status, 404);
}
