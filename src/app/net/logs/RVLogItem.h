#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One log file chosen for a pull request.
struct RVLogFileItem {
    QString filename;     // its start time as "yyyy-MM-dd HH:mm", for the reader
    QString filePathName; // its own name in the log directory ("%d.log")
    QString fileUrl;      // where the upload put it

    // Always built afresh from the file logger's log directory and filePathName.
    [[nodiscard]] QString filePath() const;

    [[nodiscard]] static RVLogFileItem factoryFileItem(const QString& filename, const QString& filePathName);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static RVLogFileItem fromJson(const QJsonObject& json);
};

// One request of the server for the log files of a time range (Unix seconds as decimal text).
struct RVLogItem {
    QString pullId; // the request's identity in the queue
    QString startTime;
    QString endTime;
    // The files chosen for it, oldest first; absent until they are chosen.
    std::optional<QList<RVLogFileItem>> logFileList;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static RVLogItem fromJson(const QJsonObject& json);
};
