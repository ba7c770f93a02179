/*
 * Stateless helpers that hash text, read a response's charset and check resume data.
 */
#include "RVNetworkUtils.h"

#include "Md5Hex.h"
#include "RVBaseRequest.h"
#include "RVResumeData.h"

QString RVNetworkUtils::md5StringFromString(const QString& string) {
    return md5Hex(string.toUtf8());
}

QStringConverter::Encoding RVNetworkUtils::stringEncodingWithRequest(const RVBaseRequest& request) {
    const QByteArray contentType = request.response().headerValue("Content-Type");
    for (const QByteArray& piece : contentType.split(';')) {
        const QByteArray field = piece.trimmed();
        if (field.toLower().startsWith("charset=")) {
            QByteArray name = field.mid(8).trimmed();
            // Quotes come off only as a pair; the size check keeps a lone quote from counting as
            // both ends.
            if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2) {
                name = name.mid(1, name.size() - 2);
            }
            // A charset name Qt does not know is passed over, so the search goes on and may end at
            // UTF-8.
            if (const auto encoding = QStringConverter::encodingForName(name.constData())) {
                return *encoding;
            }
        }
    }
    return QStringConverter::Utf8;
}

bool RVNetworkUtils::validateResumeData(const QByteArray& data) {
    return RVResumeData::fromBytes(data).has_value();
}
