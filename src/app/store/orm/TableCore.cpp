/*
 * Turns a schema and a table name into SQL text and runs it on the database. Table and column
 * names are written into the text through quoted(), while row values and a condition's operands
 * travel as binds, whose order has to follow the ? marks. The insert and plain select texts come
 * from a process-wide cache shared by handles; the other statements are put together per call.
 * Schema::prepareStatementParts has to run before a handle is made, because both the cache key and
 * the cached texts are built from what it fills in.
 */
#include "TableCore.h"

#include "Log.h"

#include <map>
#include <mutex>

namespace orm {

namespace {

QString typeName(ColumnType type) {
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Real:
        return QStringLiteral("REAL");
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::Blob:
        return QStringLiteral("BLOB");
    }
    // Reached by a value that none of the cases names; BLOB affinity makes SQLite store values
    // without converting them.
    return QStringLiteral("BLOB");
}

QString quotedList(const QStringList& names) {
    QStringList parts;
    for (const auto& name : names) {
        parts << quoted(name);
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

// The comparison is exact and case-sensitive, although SQLite ignores ASCII case in column names.
// The result is also the value's position in a row read by select, which keeps the schema's order.
int Schema::indexOf(const QString& column) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == column) {
            return int(i);
        }
    }
    return -1;
}

// Must run again whenever columns changes, or the names and the marks would still describe the old
// list.
void Schema::prepareStatementParts() {
    QStringList names;
    for (const auto& column : columns) {
        names << column.name;
    }
    quotedColumns = quotedList(names);
    placeholders = QStringLiteral("?,").repeated(qsizetype(columns.size()));
    // Three columns give "?,?,?," and lose the last comma here; with no columns the string is
    // empty and stays so.
    placeholders.chop(1);
}

// The statement texts of one table, made once per table name and column list.
struct TableStatements {
    QString insert;
    QString insertIfAbsent;
    QString replace;
    QString select;
};

namespace {

std::shared_ptr<const TableStatements> statementsFor(const Schema& schema, const QString& name) {
    // Keyed by what the texts are made of, so a binding made and dropped again (tests) never
    // leaves texts behind for another one.
    static std::mutex mutex; // guards made
    static std::map<std::pair<QString, QString>, std::shared_ptr<const TableStatements>> made;
    std::lock_guard lock(mutex);
    // A new key gets a null pointer, which the test below takes as not made yet. The reference is
    // used only while the lock is held.
    auto& statements = made[{name, schema.quotedColumns}];
    if (!statements) {
        // Table t with columns a and b gives t(a,b) VALUES(?,?), with the names quoted; the three
        // kinds of insert differ only in the words before it.
        const QString target = quoted(name) + QLatin1Char('(') + schema.quotedColumns +
                               QStringLiteral(") VALUES(") + schema.placeholders + QLatin1Char(')');
        statements = std::make_shared<const TableStatements>(TableStatements{
            QStringLiteral("INSERT INTO ") + target,
            QStringLiteral("INSERT OR IGNORE INTO ") + target,
            QStringLiteral("INSERT OR REPLACE INTO ") + target,
            QStringLiteral("SELECT ") + schema.quotedColumns + QStringLiteral(" FROM ") + quoted(name),
        });
    }
    return statements;
}

} // namespace

// The schema is kept as a bare pointer, so it has to outlive the handle. A handle with a database
// needs a schema too: isNull() looks at the database alone, and the methods then go through
// m_schema and m_statements.
TableCore::TableCore(std::shared_ptr<Database> database, QString name, const Schema* schema)
    : m_database(std::move(database)), m_name(std::move(name)), m_schema(schema) {
    if (m_schema) {
        m_statements = statementsFor(*m_schema, m_name);
    }
}

bool TableCore::refuseWrite(const char* what) const {
    // Both texts go in with one arg call, so a % mark inside the table name is not filled in a
    // second time.
    logWarning(QStringLiteral("no database for %1: dropped %2").arg(m_name, QLatin1String(what)));
    return false;
}

bool TableCore::create() const {
    if (isNull()) {
        return refuseWrite("create");
    }
    QStringList definitions;
    // An unnamed key of one column is declared beside that column, as in a INTEGER PRIMARY KEY. A
    // named key or one of several columns becomes a clause after all the columns, as in PRIMARY
    // KEY(a,b).
    const bool singleKey = m_schema->primaryKey.size() == 1 && m_schema->primaryKeyName.isEmpty();
    for (const auto& column : m_schema->columns) {
        QString definition = quoted(column.name) + QLatin1Char(' ') + typeName(column.type);
        if (singleKey && column.name == m_schema->primaryKey.first()) {
            definition += QStringLiteral(" PRIMARY KEY");
        }
        definitions << definition;
    }
    // A table without a key also has singleKey false, so the empty list is ruled out first;
    // PRIMARY KEY() would not parse.
    if (!m_schema->primaryKey.isEmpty() && !singleKey) {
        QString constraint =
            m_schema->primaryKeyName.isEmpty()
                ? QString()
                : QStringLiteral("CONSTRAINT ") + quoted(m_schema->primaryKeyName) + QLatin1Char(' ');
        definitions << constraint + QStringLiteral("PRIMARY KEY(") + quotedList(m_schema->primaryKey) +
                           QLatin1Char(')');
    }
    bool ok = m_database->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(m_name) +
                                  QLatin1Char('(') + definitions.join(QLatin1Char(',')) + QLatin1Char(')'));
    // The call stands to the left of &&, so each index is tried even after a failure, and ok still
    // ends false if anything failed. The table's name is part of the index name because SQLite
    // keeps index names unique across the database, not per table.
    for (const auto& index : m_schema->indexes) {
        ok = m_database->execute(
                 QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoted(m_name + index.suffix) +
                 QStringLiteral(" ON ") + quoted(m_name) + QLatin1Char('(') + quotedList(index.columns) +
                 QLatin1Char(')') +
                 (index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where)) &&
             ok;
    }
    return ok;
}

// The row needs one value per schema column, in the schema's order. With replace, SQLite deletes
// the rows that conflict on a unique key before it inserts.
bool TableCore::insertRow(const SqlRow& row, bool replace) const {
    if (isNull()) {
        return refuseWrite("insert");
    }
    return m_database->execute(replace ? m_statements->replace : m_statements->insert, row);
}

InsertOutcome TableCore::insertRowIfAbsent(const SqlRow& row) const {
    if (isNull()) {
        refuseWrite("insert");
        return InsertOutcome::Failed;
    }
    // OR IGNORE turns a key conflict into zero changed rows instead of an error, so 1 means
    // inserted, 0 means the key was there, and a negative count is a failure.
    const int changes = m_database->executeCountingChanges(m_statements->insertIfAbsent, row);
    if (changes < 0) {
        return InsertOutcome::Failed;
    }
    return changes > 0 ? InsertOutcome::Inserted : InsertOutcome::KeyTaken;
}

bool TableCore::update(const QStringList& columns, const SqlRow& values, const Expr& where) const {
    if (isNull()) {
        return refuseWrite("update");
    }
    // Nothing to set counts as success; a SET without assignments would not parse.
    if (columns.isEmpty()) {
        return true;
    }
    QStringList assignments;
    for (const auto& column : columns) {
        assignments << quoted(column) + QStringLiteral("=?");
    }
    QString sql = QStringLiteral("UPDATE ") + quoted(m_name) + QStringLiteral(" SET ") +
                  assignments.join(QLatin1Char(','));
    SqlRow binds = values;
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where.sql();
        // The marks of SET come before those of WHERE, so the condition's binds go last: setting a
        // and b where id is 7 binds a, b, 7. An empty condition updates every row.
        binds.insert(binds.end(), where.binds().begin(), where.binds().end());
    }
    return m_database->execute(sql, binds);
}

// An empty condition deletes every row of the table.
bool TableCore::remove(const Expr& where) const {
    if (isNull()) {
        return refuseWrite("delete");
    }
    QString sql = QStringLiteral("DELETE FROM ") + quoted(m_name);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where.sql();
    }
    return m_database->execute(sql, where.binds());
}

bool TableCore::select(const Expr& where, const std::vector<Order>& orders, qint64 limit, qint64 offset,
                       const std::function<void(const SqlRow&)>& onRow, const QStringList& leftOut) const {
    if (isNull()) {
        return false;
    }
    QString sql = m_statements->select;
    if (!leftOut.isEmpty()) {
        QStringList read;
        for (const auto& column : m_schema->columns) {
            // A column left out keeps its place, so positions in the row still match the schema:
            // a, b, c without b reads a,NULL,c.
            read << (leftOut.contains(column.name) ? QStringLiteral("NULL") : quoted(column.name));
        }
        sql = QStringLiteral("SELECT ") + read.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
              quoted(m_name);
    }
    SqlRow binds = where.binds();
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where.sql();
    }
    if (!orders.empty()) {
        QStringList terms;
        for (const auto& order : orders) {
            terms << order.sql;
        }
        sql += QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
    }
    // SQLite accepts OFFSET only after LIMIT, so an offset alone also sends the negative limit,
    // which SQLite takes as no limit. Both are bound last, as their marks end the text, and paging
    // therefore leaves the text the same.
    if (limit >= 0 || offset > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        binds.emplace_back(limit);
        binds.emplace_back(offset);
    }
    return m_database->query(sql, binds, onRow);
}

} // namespace orm
