#include "UrlEncodedForm.h"

#include <QByteArray>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A "%" not followed by two hex digits stays as it is.
QString decoded(QByteArrayView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            *out++ = ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            *out++ = char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            *out++ = c;
        }
    }
    bytes.truncate(out - bytes.data());
    return QString::fromUtf8(bytes);
}

// Calls visit for each field of the body that is not empty, in order.
template <typename Visit> void forEachField(QByteArrayView body, Visit visit) {
    qsizetype start = 0;
    while (start <= body.size()) {
        qsizetype end = body.indexOf('&', start);
        if (end < 0) {
            end = body.size();
        }
        if (end > start) {
            visit(body.sliced(start, end - start));
        }
        start = end + 1;
    }
}

} // namespace

namespace UrlEncodedForm {

std::optional<std::vector<Field>> parse(QByteArrayView body, qsizetype maxFields) {
    qsizetype count = 0;
    forEachField(body, [&count](QByteArrayView) { ++count; });
    if (count > maxFields) {
        return std::nullopt;
    }
    std::vector<Field> fields;
    fields.reserve(count);
    forEachField(body, [&fields](QByteArrayView field) {
        const qsizetype equals = field.indexOf('=');
        fields.emplace_back(decoded(equals < 0 ? field : field.first(equals)),
                            equals < 0 ? QString() : decoded(field.sliced(equals + 1)));
    });
    return fields;
}

} // namespace UrlEncodedForm
