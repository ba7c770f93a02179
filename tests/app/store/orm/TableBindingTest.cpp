/*
 * Runs orm::Table against a real database file in a temporary folder. A binding ties the fields of
 * a row struct to columns, names the key and the indexes; the table uses it to create itself,
 * write structs and read them back, while orm::Column objects build the conditions and orders. The
 * fixture creates a fresh Samples table for each test. Transactions, closing and the statement
 * cache belong to the database, which the table shares through a shared_ptr.
 */
#include "orm/Database.h"
#include "orm/Table.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One field for each type the tests store. A new field must also be listed in binding(), or it is
// neither written nor read.
struct Sample {
    qint64 id = 0;
    int small = 0;
    quint64 code = 0;
    bool flag = false;
    double real = 0;
    QString text;
    QVariantMap map;
    QVariantList list;

    static const orm::Binding<Sample>& binding() {
        // A function-local static, so one binding serves all tables of Sample and lives as long as
        // the program.
        static const orm::Binding<Sample> instance(
            {orm::field("id", &Sample::id), orm::field("small", &Sample::small),
             orm::field("code", &Sample::code), orm::field("flag", &Sample::flag),
             orm::field("real", &Sample::real), orm::field("text", &Sample::text),
             orm::field("map", &Sample::map), orm::field("list", &Sample::list)},
            {QStringLiteral("id")}, {{QStringLiteral("_textIndex"), {QStringLiteral("text")}}});
        return instance;
    }
};

// These names must match the column names in Sample::binding().
const orm::Column kId(QStringLiteral("id"));
const orm::Column kText(QStringLiteral("text"));
const orm::Column kFlag(QStringLiteral("flag"));

// Members are destroyed in reverse order: the table and the database handle go before m_dir, so
// the file is closed before its folder is removed.
class TableBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_database = std::make_shared<orm::Database>(m_dir.path() + QStringLiteral("/test.db"));
        m_table = orm::Table<Sample>(m_database, QStringLiteral("Samples"), Sample::binding());
        // A failed assertion in SetUp keeps the test body from running on a table that does not
        // exist.
        ASSERT_TRUE(m_table.create());
    }
    // Gives a row with the text "row 1" for id 1 and defaults elsewhere, so tests can tell an
    // untouched row by its text.
    Sample sample(qint64 id) {
        Sample value;
        value.id = id;
        value.text = QStringLiteral("row %1").arg(id);
        return value;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<orm::Database> m_database;
    orm::Table<Sample> m_table;
};

} // namespace

TEST_F(TableBindingTest, EveryFieldTypeRoundTrips) {
    Sample value;
    value.id = std::numeric_limits<qint64>::max();
    value.small = -7;
    // SQLite integers are signed 64-bit, so the largest quint64 does not fit as it stands and must
    // still come back equal.
    value.code = std::numeric_limits<quint64>::max();
    value.flag = true;
    value.real = 116.397128;
    // Both kinds of quotes would break the statement if the text were pasted into the SQL instead
    // of bound.
    value.text = QStringLiteral("中文 'quoted' \"text\"");
    value.map = {{"a", 1}, {"b", QStringLiteral("二")}, {"c", QVariantMap{{"d", true}}}};
    value.list = {1, QStringLiteral("x"), QVariantMap{{"page", "vesk://index"}}};
    ASSERT_TRUE(m_table.insert(value));

    const auto read = m_table.selectOne(kId == value.id);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->small, -7);
    EXPECT_EQ(read->code, value.code);
    EXPECT_TRUE(read->flag);
    EXPECT_DOUBLE_EQ(read->real, value.real);
    EXPECT_EQ(read->text, value.text);
    // QVariant compares numbers by value, so the 1 may return as another integer type and still be
    // equal.
    EXPECT_EQ(read->map, value.map);
    EXPECT_EQ(read->list, value.list);
}

TEST_F(TableBindingTest, ATextWithANulIsStoredAndFoundWhole) {
    Sample value = sample(1);
    // A length taken up to the first NUL would cut this text down to "nul".
    value.text = QStringLiteral("nul") + QChar(0) + QStringLiteral("in the middle");
    ASSERT_TRUE(m_table.insert(value));
    ASSERT_TRUE(m_table.insert(sample(2)));
    const auto read = m_table.selectOne(kText == value.text);
    ASSERT_NE(read, nullptr) << "a look-up binds the whole text too";
    EXPECT_EQ(read->id, 1);
    EXPECT_EQ(read->text, value.text);
    // Finding a row here would mean that the text was cut when stored or when compared.
    EXPECT_EQ(m_table.selectOne(kText == QStringLiteral("nul")), nullptr);
}

TEST_F(TableBindingTest, NullTextStaysNullAndEmptyStaysEmpty) {
    Sample nullText = sample(1);
    nullText.text = QString();
    Sample emptyText = sample(2);
    emptyText.text = QStringLiteral("");
    ASSERT_TRUE(m_table.insert(nullText));
    ASSERT_TRUE(m_table.insert(emptyText));
    EXPECT_TRUE(m_table.selectOne(kId == 1)->text.isNull());
    const auto empty = m_table.selectOne(kId == 2)->text;
    EXPECT_TRUE(empty.isEmpty());
    // A null QString is empty as well, so isEmpty() alone could not tell the two rows apart.
    EXPECT_FALSE(empty.isNull());
}

TEST_F(TableBindingTest, PlainInsertRefusesAStoredKeyAndReplaceOverwrites) {
    ASSERT_TRUE(m_table.insert(sample(1)));
    Sample second = sample(1);
    second.text = QStringLiteral("second");
    // The refused insert must leave the stored row alone; insertOrReplace is the call that
    // overwrites it.
    EXPECT_FALSE(m_table.insert(second));
    EXPECT_EQ(m_table.selectOne(kId == 1)->text, "row 1");
    EXPECT_TRUE(m_table.insertOrReplace(second));
    EXPECT_EQ(m_table.selectOne(kId == 1)->text, "second");
}

TEST_F(TableBindingTest, InsertIfAbsentTellsANewRowFromATakenKey) {
    EXPECT_EQ(m_table.insertIfAbsent(sample(1)), orm::InsertOutcome::Inserted);
    Sample second = sample(1);
    second.text = QStringLiteral("second");
    // A taken key has its own outcome, apart from Failed, so a caller can tell a duplicate from a
    // database error.
    EXPECT_EQ(m_table.insertIfAbsent(second), orm::InsertOutcome::KeyTaken);
    EXPECT_EQ(m_table.selectOne(kId == 1)->text, "row 1") << "the stored row stays as it was";
    EXPECT_EQ(m_table.insertIfAbsent(sample(2)), orm::InsertOutcome::Inserted);
    EXPECT_EQ(m_table.select().size(), 2u);
}

TEST_F(TableBindingTest, TablesOfOneNameWithOtherColumnsKeepTheirOwnStatements) {
    // Two columns where Sample has eight, under the same table name but in another database. SQL
    // remembered by table name alone would hand one struct the other's statements.
    struct Narrow {
        qint64 id = 0;
        QString text;
        static const orm::Binding<Narrow>& binding() {
            static const orm::Binding<Narrow> instance(
                {orm::field("id", &Narrow::id), orm::field("text", &Narrow::text)}, {QStringLiteral("id")});
            return instance;
        }
    };
    QTemporaryDir otherDir;
    const auto other = std::make_shared<orm::Database>(otherDir.path() + QStringLiteral("/other.db"));
    const orm::Table<Narrow> narrow(other, QStringLiteral("Samples"), Narrow::binding());
    ASSERT_TRUE(narrow.create());
    ASSERT_TRUE(narrow.insert(Narrow{7, QStringLiteral("narrow")}));
    ASSERT_TRUE(m_table.insert(sample(8)));
    EXPECT_EQ(narrow.selectOne()->text, "narrow");
    EXPECT_EQ(m_table.selectOne()->text, "row 8");
}

TEST_F(TableBindingTest, PartialUpdatesDeletesOrdersAndPages) {
    for (int id = 1; id <= 5; ++id) {
        ASSERT_TRUE(m_table.insert(sample(id)));
    }
    // The id 0 and the set flag are there to be ignored: update names kText, so nothing else of
    // source may reach the rows.
    Sample source = sample(0);
    source.text = QStringLiteral("changed");
    source.flag = true;
    ASSERT_TRUE(m_table.update(source, {kText}, kId >= 4));
    ASSERT_TRUE(m_table.set({{kFlag, true}}, kId == 2 || kId == 3));
    ASSERT_TRUE(m_table.remove(kId.in({qint64(1)})));

    // Row 1 is gone and 5, 4, 3, 2 remain in descending order; skipping one and taking two gives 4
    // and 3.
    const auto page = m_table.select({}, {kId.desc()}, 2, 1);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0]->id, 4);
    EXPECT_EQ(page[0]->text, "changed");
    EXPECT_FALSE(page[0]->flag) << "only the named column was written";
    EXPECT_EQ(page[1]->id, 3);
    EXPECT_TRUE(page[1]->flag);
    // An empty list matches no row; it must not turn into a missing condition that matches them
    // all.
    EXPECT_TRUE(m_table.select(kId.in({})).empty());
    EXPECT_EQ(m_table.select().size(), 4u);
}

TEST_F(TableBindingTest, TransactionsCommitOrRollBackAndNest) {
    // The callback's return value decides: false undoes its inserts and runTransaction passes the
    // false on.
    EXPECT_FALSE(m_database->runTransaction([&] {
        m_table.insert(sample(1));
        return false;
    }));
    EXPECT_TRUE(m_table.select().empty());

    EXPECT_TRUE(m_database->runTransaction([&] {
        m_table.insert(sample(1));
        // The inner rollback undoes row 2 alone. The outer transaction goes on and commits rows 1
        // and 3.
        EXPECT_FALSE(m_database->runTransaction([&] {
            m_table.insert(sample(2));
            return false;
        }));
        return m_table.insert(sample(3));
    }));
    EXPECT_EQ(m_table.select({}, {kId.asc()}).size(), 2u);
    EXPECT_EQ(m_table.selectOne(kId == 2), nullptr);
}

TEST_F(TableBindingTest, AClosedDatabaseOrANullHandleRefusesEverything) {
    ASSERT_TRUE(m_table.insert(sample(1)));
    m_database->close();
    EXPECT_FALSE(m_table.insert(sample(2)));
    EXPECT_EQ(m_table.insertIfAbsent(sample(2)), orm::InsertOutcome::Failed);
    EXPECT_TRUE(m_table.select().empty());
    // The callback would return true, so the false comes from the closed database.
    EXPECT_FALSE(m_database->runTransaction([] { return true; }));

    // A default table has no database. It converts to false, and its calls report failure instead
    // of reaching through a null handle.
    const orm::Table<Sample> none;
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.insert(sample(3)));
    EXPECT_EQ(none.insertIfAbsent(sample(3)), orm::InsertOutcome::Failed);
    EXPECT_FALSE(none.remove());
    EXPECT_EQ(none.selectOne(), nullptr);
}

TEST_F(TableBindingTest, InListsOfEveryLengthKeepTheStatementCacheBounded) {
    ASSERT_TRUE(m_database->runTransaction([&] {
        for (int id = 1; id <= 3; ++id) {
            if (!m_table.insert(sample(id))) {
                return false;
            }
        }
        return true;
    }));
    const auto idsUpTo = [](int length) {
        std::vector<orm::SqlValue> ids;
        for (int id = 1; id <= length; ++id) {
            ids.emplace_back(qint64(id));
        }
        return ids;
    };
    // Three times the cache limit, so with a statement for each list length old ones have to be
    // evicted.
    const int lengths = orm::Database::kMaxCachedStatements * 3;
    for (int length = 1; length <= lengths; ++length) {
        // Just three rows exist: a list of length 2 finds two, one of length 10 still finds three.
        ASSERT_EQ(m_table.select(kId.in(idsUpTo(length))).size(), size_t(std::min(length, 3))) << length;
    }
    EXPECT_LE(m_database->cachedStatementCount(), orm::Database::kMaxCachedStatements);

    // A statement evicted by queries made while it still walks its rows keeps walking them.
    std::vector<qint64> walked;
    ASSERT_TRUE(m_database->query(
        QStringLiteral("SELECT \"id\" FROM \"Samples\" ORDER BY \"id\""), {}, [&](const orm::SqlRow& row) {
            walked.push_back(std::get<qint64>(row[0]));
            // Odd lengths give about one and a half times the cache limit in statements per outer
            // row, enough to push the outer one out of the cache while it is in use.
            for (int length = 1; length <= lengths; length += 2) {
                EXPECT_EQ(m_table.select(kId.in(idsUpTo(length))).size(), size_t(std::min(length, 3)));
            }
        }));
    EXPECT_EQ(walked, (std::vector<qint64>{1, 2, 3}));
    EXPECT_LE(m_database->cachedStatementCount(), orm::Database::kMaxCachedStatements);
}
