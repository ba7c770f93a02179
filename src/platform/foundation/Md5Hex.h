#pragma once

#include <QByteArray>
#include <QString>

// MD5 of the bytes as 32 lower-case hex digits: the file names, cache keys and signatures of the
// client all use this form.
[[nodiscard]] QString md5Hex(const QByteArray& bytes);
