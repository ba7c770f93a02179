#pragma once

#include <QByteArray>
#include <QVariantMap>

// Form encoding of request arguments: pairs sorted by key, percent-escaped, joined with "&";
// a map value gives key[sub] pairs and a list value key[] pairs.
class RVFormEncoding {
public:
    [[nodiscard]] static QByteArray queryString(const QVariantMap& arguments);
};
