// The mine tab's parts without screens: the amount field, the models.
#include "AttributedLabel.h"
#include "RVInOutListCell.h"
#include "RVMineEarnListItem.h"
#include "RVMinePromoteListCell.h"
#include "RVMineViews.h"
#include "RVTextField.h"
#include "TestSupport.h"
#include "UIAccessibility.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stores the field's text at each callback, so the list's length is the number of changes
// reported.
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
    // Keys arrive one at a time and each is accepted or refused on its own. In "12.505" the last 5
    // would be a third decimal and is dropped. In "1a.2.3" the letter and the second point are
    // refused, so the 3 still lands as the second decimal: "1.23". The limit works the same way:
    // the fifth key of "12345" is refused at length 4, and the twelfth digit of the phone number
    // at 11.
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
    // The same specs again as a string holding JSON, since an order must read both forms to the
    // same text.
    const QString specText = QString::fromUtf8(QJsonDocument(specs).toJson(QJsonDocument::Compact));
    struct Case {
        QJsonValue spec;
        const char* text;
    };
    // A default QJsonValue is null rather than undefined, so the fourth case stores an explicit
    // null under the key. Null, an empty string and text that does not parse must all give an
    // empty spec.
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
        // The order carries its status as the string "2", and the model has to turn it into a
        // number.
        EXPECT_EQ(item.status, 2u);
        EXPECT_EQ(item.member_id, "20011");
        EXPECT_EQ(item.nickname, "小鹿");
        // The model keeps the amount as it was sent; dropping the trailing zero is left to
        // display.
        EXPECT_EQ(item.amount, "12.50");
    }
    struct Amount {
        const char* text;
        const char* shown;
    };
    // At most two decimals are shown, rounded, with trailing zeros dropped: 3.456 becomes 3.46 and
    // 12.50 becomes 12.5. Empty or unreadable text shows as 0 rather than as a blank.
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
    // The sign comes from the type, not from the money text: 1 puts a full-width plus in front, 2
    // an ASCII hyphen, and 3 leaves the number bare. The number itself is shortened as in the
    // amounts above.
    for (const Movement& m :
         {Movement{1, "5", "＋5"}, Movement{2, "12.50", "-12.5"}, Movement{3, "7.25", "7.25"}}) {
        RVInOutListItem item;
        item.type = m.type;
        item.money = QString::fromUtf8(m.money);
        EXPECT_EQ(RVInOutListCell::signedMoney(item), QString::fromUtf8(m.shown));
    }
}

// A screen reader hears a money row's figures with the row: the movement's amount, the promoted
// member's orders and sums, which the rows paint themselves; a line break is read as a pause.
TEST(MineRows, ARowsNameCarriesItsPaintedFigures) {
    // Has to run before the first interface is asked for, so that the names come from the app's
    // own accessibility support.
    UIAccessibility::install();
    // The row is given a size and shown before its name is read. Qt keeps the returned interface
    // in its own cache, so nothing is deleted here.
    const auto nameOf = [](QWidget* row) {
        row->resize(375, 80);
        row->show();
        return QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name);
    };
    RVInOutListCell income;
    RVInOutListItem movement;
    movement.type = 1;
    movement.title = QStringLiteral("推广收益");
    movement.money = QStringLiteral("12.50");
    movement.amount = QStringLiteral("25.00");
    movement.add_time = QStringLiteral("1700000000");
    income.configList(movement);
    const QString incomeName = nameOf(&income);
    // simplified() turns each run of white space, a line separator included, into one space. That
    // lets a label of several lines be compared with a name that is read as one.
    EXPECT_TRUE(incomeName.contains(income.amountLabel()->text().simplified())) << incomeName.toStdString();
    EXPECT_TRUE(incomeName.contains(QStringLiteral("12.5"))) << incomeName.toStdString();
    // The raw separator character must not reach the screen reader, in this row or in the promoted
    // member's below.
    EXPECT_FALSE(incomeName.contains(QChar(QChar::LineSeparator)));

    RVMinePromoteListCell promoted;
    RVMinePromoteListItem member;
    member.nickname = QStringLiteral("小王");
    member.total_order = 3;
    member.total_amount = QStringLiteral("88.80");
    member.amount_invalid = QStringLiteral("1.20");
    promoted.configList(member);
    const QString promotedName = nameOf(&promoted);
    // The nickname has to come first, so that the listener knows whose figures follow.
    EXPECT_TRUE(promotedName.startsWith(QStringLiteral("小王"))) << promotedName.toStdString();
    EXPECT_TRUE(promotedName.contains(QStringLiteral("88.8"))) << promotedName.toStdString();
    EXPECT_FALSE(promotedName.contains(QChar(QChar::LineSeparator)));
}
