/*
 * Flattens nested arguments into escaped pairs by recursion, extending the key at each level, then
 * joins them.
 */
#include "RVFormEncoding.h"

#include <QStringList>
#include <QUrl>

namespace {

QByteArray escape(const QString& text) {
    return QUrl::toPercentEncoding(text, "/?");
}

// Brackets are escaped with the key: a = {b: 1} gives a%5Bb%5D=1, and c = [2, 3] gives c%5B%5D=2
// and c%5B%5D=3. An empty map or list adds no pair.
void appendPairs(QList<QByteArray>& pairs, const QString& key, const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The two-argument arg() substitutes in one pass, so a "%2" inside key stays as it is.
            appendPairs(pairs, QStringLiteral("%1[%2]").arg(key, it.key()), it.value());
        }
        return;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        for (const QVariant& element : value.toList()) {
            appendPairs(pairs, key + QStringLiteral("[]"), element);
        }
        return;
    }
    // A null value sends the bare key, without "=".
    if (value.isNull()) {
        pairs.append(escape(key));
        return;
    }
    pairs.append(escape(key) + '=' + escape(value.toString()));
}

} // namespace

QByteArray RVFormEncoding::queryString(const QVariantMap& arguments) {
    QList<QByteArray> pairs;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
        appendPairs(pairs, it.key(), it.value());
    }
    return pairs.join('&');
}
