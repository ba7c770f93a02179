// The mine tab's parts without screens: the page bookkeeping, the amount field, the models.
#include "RVInOutListCell.h"
#include "RVMineEarnListItem.h"
#include "RVMinePageTracker.h"
#include "RVMineViews.h"
#include "RVTextField.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString page(const QVariantMap& paramers) {
    return paramers.value(QStringLiteral("page")).toString();
}

} // namespace

TEST(MinePageTracker, CountsPagesAndSendsTheFixedParameters) {
    RVMinePageTracker pages({{QStringLiteral("state"), QStringLiteral("3")}});
    const auto first = pages.begin(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(pages.mParamers(), (QVariantMap{{"state", "3"}, {"limit", "20"}, {"page", "1"}}));
    // A page of 19 rows is the last one; 20 rows may have a next one.
    EXPECT_FALSE(pages.finish(*first, 19));
    EXPECT_EQ(page(pages.mParamers()), "1");
    const auto again = pages.begin(false);
    EXPECT_TRUE(pages.finish(*again, 20));
    EXPECT_EQ(page(pages.mParamers()), "2");
    const auto second = pages.begin(true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
    // A failed append keeps the page, so the next one asks for it again.
    pages.fail(*second);
    EXPECT_EQ(pages.begin(true)->page, 2);
}

TEST(MinePageTracker, DropsStaleAndDuplicatePages) {
    RVMinePageTracker pages;
    EXPECT_TRUE(pages.finish(*pages.begin(false), 20));
    // The footer and the preload both ask for page 2: only one request goes out.
    const auto append = pages.begin(true);
    ASSERT_TRUE(append);
    EXPECT_FALSE(pages.begin(true));
    // A pull-down meanwhile: the old append's answer must not extend the new rows.
    const auto pull = pages.begin(false);
    EXPECT_EQ(page(pages.mParamers()), "1");
    EXPECT_FALSE(pages.accepts(*append));
    // Two reloads in flight: only the later one counts.
    const auto latest = pages.begin(false);
    EXPECT_FALSE(pages.accepts(*pull));
    EXPECT_TRUE(pages.accepts(*latest));
    // An append started while the reload of page 1 runs asks for page 1 again; once the reload
    // has listed page 1 that answer is a duplicate and is dropped.
    const auto early = pages.begin(true);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->page, 1);
    EXPECT_TRUE(pages.finish(*latest, 20));
    EXPECT_FALSE(pages.accepts(*early));
    const auto next = pages.begin(true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->page, 2);
    EXPECT_TRUE(pages.accepts(*next));
}

namespace {

class RecordingDelegate : public RVTextFieldDelegate {
public:
    void rv_textFieldTextChange(RVTextField* textField) override { changes << textField->text(); }
    QStringList changes;
};

} // namespace

TEST(MineTextField, KindsFilterWhatIsTypedAndTheLimitHolds) {
    struct Case {
        int type;
        int maxLength;
        const char* typed;
        const char* text;
    };
    for (const Case& c : {Case{RVTextField::kTypeAmount, 10, "12.505", "12.50"},
                          Case{RVTextField::kTypeAmount, 10, "1a.2.3", "1.23"},
                          Case{RVTextField::kTypeAmount, 10, "-8.5", "8.5"},
                          Case{RVTextField::kTypeAmount, 4, "12345", "1234"},
                          Case{RVTextField::kTypeDigits, 11, "138000000019", "13800000001"},
                          Case{RVTextField::kTypeDigits, 6, "12ab34", "1234"},
                          Case{RVTextField::kTypePlain, 20, "a b@c.d", "a b@c.d"}}) {
        SCOPED_TRACE(c.typed);
        RVTextField field;
        RecordingDelegate delegate;
        field.setTextFieldType(c.type);
        field.setMaxLength(c.maxLength);
        field.setRvDelegate(&delegate);
        field.show();
        QTest::keyClicks(&field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field.text(), QString::fromUtf8(c.text));
        // One change per accepted key, and none for text set by the program.
        EXPECT_EQ(delegate.changes.size(), QString::fromUtf8(c.text).size());
        field.setText(QStringLiteral("1"));
        EXPECT_EQ(delegate.changes.size(), QString::fromUtf8(c.text).size());
    }
}

TEST(MineModels, OrdersReadTheirSpecsAndBuyerAndAmountsShowForDisplayOnly) {
    const QJsonArray specs{QJsonObject{{"spec_value_name", "50g"}}, QJsonObject{{"spec_value_name", "1件"}}};
    const QString specText = QString::fromUtf8(QJsonDocument(specs).toJson(QJsonDocument::Compact));
    struct Case {
        QJsonValue spec;
        const char* text;
    };
    for (const Case& c : {Case{specs, "50g＋1件"}, Case{specText, "50g＋1件"}, Case{QString(), ""},
                          Case{QJsonValue(), ""}, Case{QStringLiteral("not json"), ""}}) {
        QJsonObject order{{"sku_id", "7001"},
                          {"amount", "12.50"},
                          {"status", "2"},
                          {"member_info", QJsonObject{{"member_id", "20011"}, {"nickname", "小鹿"}}}};
        if (!c.spec.isUndefined()) {
            order.insert("sku_spec_format", c.spec);
        }
        const RVMineEarnListItem item = RVMineEarnListItem::fromJson(order);
        EXPECT_EQ(item.skuText(), QString::fromUtf8(c.text));
        EXPECT_EQ(item.status, 2u);
        EXPECT_EQ(item.member_id, "20011");
        EXPECT_EQ(item.nickname, "小鹿");
        EXPECT_EQ(item.amount, "12.50");
    }
    struct Amount {
        const char* text;
        const char* shown;
    };
    for (const Amount& a : {Amount{"12", "12"}, Amount{"12.50", "12.5"}, Amount{"3.456", "3.46"},
                            Amount{"", "0"}, Amount{"abc", "0"}, Amount{"0.00", "0"}}) {
        EXPECT_EQ(RVMineViews::displayAmount(QString::fromUtf8(a.text)), QString::fromUtf8(a.shown))
            << a.text;
    }
    struct Movement {
        qint64 type;
        const char* money;
        const char* shown;
    };
    for (const Movement& m :
         {Movement{1, "5", "＋5"}, Movement{2, "12.50", "-12.5"}, Movement{3, "7.25", "7.25"}}) {
        RVInOutListItem item;
        item.type = m.type;
        item.money = QString::fromUtf8(m.money);
        EXPECT_EQ(RVInOutListCell::signedMoney(item), QString::fromUtf8(m.shown));
    }
}
