#pragma once

#include <QString>

// Text literals of the server's sources are UTF-8 (the Chinese messages clients show).
inline QString str(const char* utf8) {
    return QString::fromUtf8(utf8);
}
