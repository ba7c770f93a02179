/*
 * Parses XML property lists with a forward-only reader, which enterRoot places inside the root
 * container before the entries are read. Each failure, from an unopened file to a wrong element,
 * ends as nullopt, while an empty container gives an empty list.
 */
#include "WQPropertyList.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Moves the reader to the root container ("array" or "dict") inside <plist>.
bool enterRoot(QXmlStreamReader& reader, QStringView container) {
    // Each call steps into the element just found, so after plist the next start element is its
    // first child. A root without plist around it is accepted too.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"plist") {
            continue;
        }
        return reader.name() == container;
    }
    return false;
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

std::optional<QStringList> WQPropertyList::readStringArray(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    if (!enterRoot(reader, u"array")) {
        return std::nullopt;
    }
    QStringList values;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"string") {
            return std::nullopt;
        }
        values.append(reader.readElementText());
    }
    // The loop ends in the same way at the closing tag and at broken XML; only this check tells
    // them apart. It also catches an element nested in a string, which readElementText reports as
    // an error.
    if (reader.hasError()) {
        return std::nullopt;
    }
    return values;
}

std::optional<QList<std::pair<QString, QString>>>
WQPropertyList::readStringDictionary(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    if (!enterRoot(reader, u"dict")) {
        return std::nullopt;
    }
    QList<std::pair<QString, QString>> entries;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"key") {
            return std::nullopt;
        }
        QString key = reader.readElementText();
        // A key must be followed by its string. A key that comes last in the dictionary has no
        // next element, so the whole list is refused.
        if (!reader.readNextStartElement() || reader.name() != u"string") {
            return std::nullopt;
        }
        // Repeated keys are all kept, in file order.
        entries.append({std::move(key), reader.readElementText()});
    }
    if (reader.hasError()) {
        return std::nullopt;
    }
    return entries;
}

std::optional<QStringList> WQPropertyList::readStringArrayFile(const QString& path) {
    const auto data = readFile(path);
    if (!data) {
        return std::nullopt;
    }
    return readStringArray(*data);
}

std::optional<QList<std::pair<QString, QString>>>
WQPropertyList::readStringDictionaryFile(const QString& path) {
    const auto data = readFile(path);
    if (!data) {
        return std::nullopt;
    }
    return readStringDictionary(*data);
}
