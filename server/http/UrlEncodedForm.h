#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// An application/x-www-form-urlencoded body read in one pass, at a cost in step with its length:
// "name=value" fields between "&", "+" for a space, "%XX" for a byte, the bytes UTF-8. A field
// without "=" has an empty value; empty fields ("&&") are skipped.
namespace UrlEncodedForm {

using Field = std::pair<QString, QString>;

// The fields in the order sent; nullopt, before any is decoded, when there are more than maxFields.
[[nodiscard]] std::optional<std::vector<Field>> parse(QByteArrayView body, qsizetype maxFields);

} // namespace UrlEncodedForm
