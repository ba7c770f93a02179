#pragma once

#include "SqlValue.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orm {

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
};

// An index named after its table: the table name followed by the suffix. A partial index
// holds only the rows its condition (SQL of our own, e.g. "viewed = 0") accepts.
struct IndexDef {
    IndexDef(QString indexSuffix, QStringList indexColumns, QString condition = {})
        : suffix(std::move(indexSuffix)), columns(std::move(indexColumns)), where(std::move(condition)) {}

    QString suffix;
    QStringList columns;
    QString where;
};

// What a record declares about its table once: columns in order, key, indexes.
struct Schema {
    std::vector<ColumnDef> columns;
    QStringList primaryKey; // one or more columns; empty for none
    QString primaryKeyName; // name of the key constraint, empty for a plain key
    std::vector<IndexDef> indexes;
    // Made once from the columns: the quoted column list and as many placeholders.
    QString quotedColumns;
    QString placeholders;

    [[nodiscard]] int indexOf(const QString& column) const;
    void prepareStatementParts();
};

} // namespace orm
