/*
 * Converts pull requests and their chosen files to and from JSON, and works out where a file lies.
 * An item's toJson() calls that of each file, which in turn asks the shared file logger for its
 * directory, so writing JSON may set up logging on first use.
 */
#include "RVLogItem.h"

#include "RVLoggerManager.h"

#include <QJsonArray>

QString RVLogFileItem::filePath() const {
    const auto logger = RVLoggerManager::getCurrentFileLogger();
    const QString directory = logger ? logger->logFileManager()->logsDirectory() : QString();
    return QStringLiteral("%1/%2").arg(directory, filePathName);
}

RVLogFileItem RVLogFileItem::factoryFileItem(const QString& filename, const QString& filePathName) {
    // fileUrl starts empty, as the file has not been uploaded yet.
    return RVLogFileItem{filename, filePathName, {}};
}

QJsonObject RVLogFileItem::toJson() const {
    return QJsonObject{{QStringLiteral("filename"), filename},
                       {QStringLiteral("filePath"), filePath()},
                       {QStringLiteral("filePathName"), filePathName},
                       {QStringLiteral("fileUrl"), fileUrl}};
}

// "filePath" is written by toJson() but not read back, because filePath() derives it from the
// current log directory, which may differ from the one at the time of writing.
RVLogFileItem RVLogFileItem::fromJson(const QJsonObject& json) {
    return RVLogFileItem{json.value(QStringLiteral("filename")).toString(),
                         json.value(QStringLiteral("filePathName")).toString(),
                         json.value(QStringLiteral("fileUrl")).toString()};
}

QJsonObject RVLogItem::toJson() const {
    QJsonObject json{{QStringLiteral("pullId"), pullId},
                     {QStringLiteral("startTime"), startTime},
                     {QStringLiteral("endTime"), endTime}};
    // The key is left out while no files are chosen, whereas a choice that found none writes an
    // empty array; fromJson() keeps the two apart.
    if (logFileList) {
        QJsonArray files;
        for (const RVLogFileItem& file : *logFileList) {
            files.append(file.toJson());
        }
        json.insert(QStringLiteral("logFileList"), files);
    }
    return json;
}

RVLogItem RVLogItem::fromJson(const QJsonObject& json) {
    RVLogItem item{json.value(QStringLiteral("pullId")).toString(),
                   json.value(QStringLiteral("startTime")).toString(),
                   json.value(QStringLiteral("endTime")).toString(), std::nullopt};
    if (json.value(QStringLiteral("logFileList")).isArray()) {
        QList<RVLogFileItem> files;
        for (const QJsonValue& file : json.value(QStringLiteral("logFileList")).toArray()) {
            // An element that is not an object becomes a file with empty fields rather than being
            // dropped.
            files.append(RVLogFileItem::fromJson(file.toObject()));
        }
        item.logFileList = files;
    }
    return item;
}
