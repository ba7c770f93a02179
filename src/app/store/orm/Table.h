#pragma once

#include "Binding.h"
#include "TableCore.h"

#include <memory>
#include <vector>

namespace orm {

// An explicit value for one column of an update.
struct Assignment {
    Column column;
    SqlArg value;
};

// A handle of one table of one database bound to the record class T. A default-made handle is
// null: reads give nothing and writes fail (with a warning), so callers need no special case
// for "no database".
template <class T> class Table {
public:
    Table() = default;
    Table(std::shared_ptr<Database> database, QString name, const Binding<T>& binding)
        : m_core(std::move(database), std::move(name), &binding.schema()), m_binding(&binding) {}

    [[nodiscard]] explicit operator bool() const { return !m_core.isNull(); }
    [[nodiscard]] Database* database() const { return m_core.database(); }
    [[nodiscard]] const QString& name() const { return m_core.name(); }

    bool create() const { return m_binding ? m_core.create() : false; }
    bool insert(const T& record) const { return write(record, false); }
    bool insertOrReplace(const T& record) const { return write(record, true); }
    // Inserts the record unless a stored row has its key; that row is left as it is.
    InsertOutcome insertIfAbsent(const T& record) const {
        return m_core.insertRowIfAbsent(m_binding ? m_binding->toRow(record) : SqlRow{});
    }

    // Sets the named columns to the record's values on the rows that match.
    bool update(const T& source, const std::vector<Column>& columns, const Expr& where) const {
        if (!m_binding) {
            return m_core.update({}, {}, where);
        }
        QStringList names;
        for (const auto& column : columns) {
            names << column.name();
        }
        return m_core.update(names, m_binding->valuesOf(source, names), where);
    }

    // Sets columns to explicit values on the rows that match.
    bool set(const std::vector<Assignment>& assignments, const Expr& where) const {
        QStringList names;
        SqlRow values;
        for (const auto& assignment : assignments) {
            names << assignment.column.name();
            values.push_back(assignment.value.value);
        }
        return m_core.update(names, values, where);
    }

    bool remove(const Expr& where = {}) const { return m_core.remove(where); }

    [[nodiscard]] std::vector<std::shared_ptr<T>> select(const Expr& where = {},
                                                         const std::vector<Order>& orders = {},
                                                         qint64 limit = -1, qint64 offset = 0) const {
        std::vector<std::shared_ptr<T>> records;
        if (m_binding) {
            m_core.select(where, orders, limit, offset,
                          [&](const SqlRow& row) { records.push_back(m_binding->fromRow(row)); });
        }
        return records;
    }

    [[nodiscard]] std::shared_ptr<T> selectOne(const Expr& where = {},
                                               const std::vector<Order>& orders = {}) const {
        auto records = select(where, orders, 1);
        return records.empty() ? nullptr : records.front();
    }

    // The matching records without the columns left out, which keep the values a record gets
    // from NULL: for reads that need not a column whose values may be long.
    [[nodiscard]] std::vector<std::shared_ptr<T>> selectLeavingOut(const std::vector<Column>& leftOut,
                                                                   const Expr& where = {},
                                                                   const std::vector<Order>& orders = {},
                                                                   qint64 limit = -1) const {
        std::vector<std::shared_ptr<T>> records;
        if (m_binding) {
            QStringList names;
            for (const auto& column : leftOut) {
                names << column.name();
            }
            m_core.select(
                where, orders, limit, 0,
                [&](const SqlRow& row) { records.push_back(m_binding->fromRow(row)); }, names);
        }
        return records;
    }

private:
    bool write(const T& record, bool replace) const {
        if (!m_binding) {
            return m_core.insertRow({}, replace);
        }
        return m_core.insertRow(m_binding->toRow(record), replace);
    }

    TableCore m_core;
    const Binding<T>* m_binding = nullptr;
};

} // namespace orm
