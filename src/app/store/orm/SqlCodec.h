#pragma once

#include "SqlValue.h"

#include <QVariantList>
#include <QVariantMap>

// Conversions between record field types and SQLite values. Maps and lists are stored as
// compact JSON blobs; a null text is stored as NULL so that "never set" survives a round trip.
namespace orm {

ColumnType columnTypeOf(const int*);
ColumnType columnTypeOf(const qint64*);
ColumnType columnTypeOf(const quint64*);
ColumnType columnTypeOf(const bool*);
ColumnType columnTypeOf(const double*);
ColumnType columnTypeOf(const QString*);
ColumnType columnTypeOf(const QVariantMap*);
ColumnType columnTypeOf(const QVariantList*);

SqlValue toSql(int value);
SqlValue toSql(qint64 value);
SqlValue toSql(quint64 value);
SqlValue toSql(bool value);
SqlValue toSql(double value);
SqlValue toSql(const QString& value);
SqlValue toSql(const QVariantMap& value);
SqlValue toSql(const QVariantList& value);

void fromSql(const SqlValue& value, int& out);
void fromSql(const SqlValue& value, qint64& out);
void fromSql(const SqlValue& value, quint64& out);
void fromSql(const SqlValue& value, bool& out);
void fromSql(const SqlValue& value, double& out);
void fromSql(const SqlValue& value, QString& out);
void fromSql(const SqlValue& value, QVariantMap& out);
void fromSql(const SqlValue& value, QVariantList& out);

// The 64-bit integer that a value holds (texts are parsed), 0 for anything else.
qint64 sqlToInt64(const SqlValue& value);

} // namespace orm
