/*
 * Converts between variants and JSON, choosing the path by the exact type the QVariant holds. On
 * the way out, strings and bytes pass through without a check that they are JSON, and containers
 * go through one shared serialiser. On the way in, a string is first encoded as UTF-8 so that text
 * and bytes meet in the same parser.
 */
#include "JsonConversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

bool isContainer(const QVariant& object) {
    const auto type = object.metaType().id();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantList ||
           type == QMetaType::QVariantHash || type == QMetaType::QStringList ||
           type == QMetaType::QJsonObject || type == QMetaType::QJsonArray;
}

// A bare number, a bool or an invalid variant stops at the type test and gives a null array, not
// JSON text.
QByteArray serialise(const QVariant& object) {
    if (!isContainer(object)) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromVariant(object);
    if (document.isNull()) {
        return {};
    }
    return document.toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray rv_JSONData(const QVariant& object) {
    if (object.metaType().id() == QMetaType::QString) {
        return object.toString().toUtf8();
    }
    if (object.metaType().id() == QMetaType::QByteArray) {
        return object.toByteArray();
    }
    return serialise(object);
}

QString rv_JSONString(const QVariant& object) {
    if (object.metaType().id() == QMetaType::QString) {
        return object.toString();
    }
    if (object.metaType().id() == QMetaType::QByteArray) {
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        // Naming the type QString makes the decoding happen here: the decoder's call returns a
        // lazy proxy, and hasError() tells nothing until that is converted.
        QString text = decoder(object.toByteArray());
        return decoder.hasError() ? QString() : text;
    }
    const QByteArray data = serialise(object);
    return data.isEmpty() ? QString() : QString::fromUtf8(data);
}

QVariant rv_JSONObject(const QVariant& object) {
    const auto type = object.metaType().id();
    // Narrower than isContainer: a QStringList or QVariantHash, which the other two functions try
    // to serialise, ends in the invalid result below.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList) {
        return object;
    }
    QByteArray data;
    if (type == QMetaType::QString) {
        data = object.toString().toUtf8();
    } else if (type == QMetaType::QByteArray) {
        data = object.toByteArray();
    } else {
        return {};
    }
    if (data.isEmpty()) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        return {};
    }
    if (document.isObject()) {
        return document.object().toVariantMap();
    }
    if (document.isArray()) {
        return document.array().toVariantList();
    }
    return {};
}
