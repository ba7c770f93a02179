#pragma once

#include <QString>

// MD5 of the string's UTF-8 bytes (up to the first zero byte) as 32 lower-case hex digits.
[[nodiscard]] QString Hash(const QString& string);
