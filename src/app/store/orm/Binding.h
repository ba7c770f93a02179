#pragma once

#include "Column.h"
#include "Schema.h"
#include "SqlCodec.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orm {

// One stored field of a record: its column and how to read and write it.
template <class T> struct Field {
    ColumnDef column;
    std::function<SqlValue(const T&)> get;
    std::function<void(T&, const SqlValue&)> set;
};

// A field stored exactly as the member holds it.
template <class T, class M> Field<T> field(const char* name, M T::*member) {
    return {{QString::fromLatin1(name), columnTypeOf(static_cast<const M*>(nullptr))},
            [member](const T& record) { return toSql(record.*member); },
            [member](T& record, const SqlValue& value) { fromSql(value, record.*member); }};
}

// The table binding of a record class: its fields in column order, key and indexes. Made once
// per class and kept for the life of the process.
template <class T> class Binding {
public:
    // afterRead, when given, is called on every record made from a row once its fields are set.
    Binding(std::vector<Field<T>> fields, QStringList primaryKey, std::vector<IndexDef> indexes = {},
            QString primaryKeyName = {}, std::function<void(T&)> afterRead = {})
        : m_fields(std::move(fields)), m_afterRead(std::move(afterRead)) {
        for (const auto& field : m_fields) {
            m_schema.columns.push_back(field.column);
        }
        m_schema.primaryKey = std::move(primaryKey);
        m_schema.primaryKeyName = std::move(primaryKeyName);
        m_schema.indexes = std::move(indexes);
        m_schema.prepareStatementParts();
    }

    [[nodiscard]] const Schema& schema() const { return m_schema; }

    [[nodiscard]] SqlRow toRow(const T& record) const {
        SqlRow row;
        row.reserve(m_fields.size());
        for (const auto& field : m_fields) {
            row.push_back(field.get(record));
        }
        return row;
    }

    // The values of the named columns; a name the record does not bind gives NULL.
    [[nodiscard]] SqlRow valuesOf(const T& record, const QStringList& columns) const {
        SqlRow values;
        values.reserve(size_t(columns.size()));
        for (const auto& name : columns) {
            const int index = m_schema.indexOf(name);
            values.push_back(index < 0 ? SqlValue{} : m_fields[size_t(index)].get(record));
        }
        return values;
    }

    [[nodiscard]] std::shared_ptr<T> fromRow(const SqlRow& row) const {
        auto record = std::make_shared<T>();
        for (size_t i = 0; i < m_fields.size() && i < row.size(); ++i) {
            m_fields[i].set(*record, row[i]);
        }
        if (m_afterRead) {
            m_afterRead(*record);
        }
        return record;
    }

    [[nodiscard]] std::vector<Column> allProperties() const {
        std::vector<Column> columns;
        for (const auto& field : m_fields) {
            columns.emplace_back(field.column.name);
        }
        return columns;
    }

    // The handle of a bound column, or nullopt for a name the record does not bind.
    [[nodiscard]] std::optional<Column> propertyNamed(const QString& name) const {
        if (m_schema.indexOf(name) < 0) {
            return std::nullopt;
        }
        return Column(name);
    }

private:
    std::vector<Field<T>> m_fields;
    std::function<void(T&)> m_afterRead;
    Schema m_schema;
};

} // namespace orm
