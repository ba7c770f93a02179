#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

class RVBaseRequest;

class RVNetworkUtils {
public:
    // MD5 of the UTF-8 bytes as 32 lower-case hex digits.
    [[nodiscard]] static QString md5StringFromString(const QString& string);
    // The text encoding the response declares (charset of its Content-Type), else UTF-8.
    [[nodiscard]] static QStringConverter::Encoding stringEncodingWithRequest(const RVBaseRequest& request);
    // True when the data is resume data this layer wrote: not empty and well formed.
    [[nodiscard]] static bool validateResumeData(const QByteArray& data);
};
