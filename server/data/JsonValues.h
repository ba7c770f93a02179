#pragma once

#include <QJsonValue>

// A whole number that clients send either as a JSON number or as a decimal text; 0 for anything else.
inline qint64 integer(const QJsonValue& value) {
    return value.isString() ? value.toString().toLongLong() : value.toInteger();
}
