#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the two shapes of XML property list the app ships: an array of strings and a
// dictionary from string to string. Anything else in the file (nested containers, other value
// types) makes it unreadable, which callers treat as a missing list.
class WQPropertyList {
public:
    [[nodiscard]] static std::optional<QStringList> readStringArray(const QByteArray& xml);
    // Keys keep the file's order.
    [[nodiscard]] static std::optional<QList<std::pair<QString, QString>>>
    readStringDictionary(const QByteArray& xml);

    [[nodiscard]] static std::optional<QStringList> readStringArrayFile(const QString& path);
    [[nodiscard]] static std::optional<QList<std::pair<QString, QString>>>
    readStringDictionaryFile(const QString& path);
};
