#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// JSON conversion on any value. Every failure gives a null result; nothing throws.

// A string gives its UTF-8 bytes, bytes give themselves, anything else its compact JSON.
[[nodiscard]] QByteArray rv_JSONData(const QVariant& object);
// A string gives itself, bytes their UTF-8 text (null when not valid UTF-8), a map or a list
// its compact JSON text; anything that cannot be serialised gives a null string.
[[nodiscard]] QString rv_JSONString(const QVariant& object);
// A map or a list gives itself; a string or bytes are parsed as JSON whose top level must be an
// object or an array; anything else, empty input or invalid JSON gives an invalid QVariant.
[[nodiscard]] QVariant rv_JSONObject(const QVariant& object);
