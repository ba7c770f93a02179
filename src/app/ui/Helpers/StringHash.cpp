/*
 * Takes the MD5 digest straight from Qt, over the UTF-8 bytes before the first zero.
 */
#include "StringHash.h"

#include <QCryptographicHash>

QString Hash(const QString& string) {
    QByteArray bytes = string.toUtf8();
    const auto zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
