/*
 * Hashes text as if it were zero-terminated: "a\0b" gives the digest of "a".
 */
#include "StringHash.h"

#include "Md5Hex.h"

QString Hash(const QString& string) {
    QByteArray bytes = string.toUtf8();
    const auto zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    return md5Hex(bytes);
}
