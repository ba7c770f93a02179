#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One upload task in flight: its id and the caller's handlers.
struct RVUdpFileTaskItem {
    // (result: 100 success, 101 input rejected, other: the library's failure; task id or none;
    // URLs or none; error text or none), once, on the main thread.
    using Completion = std::function<void(qint64 result, const QString& taskId,
                                          const std::optional<QStringList>& urls, const QString& error)>;
    // (task id, total, completed, rate, file index, percent 0 to 0.99), on the main thread.
    using Progress = std::function<void(const QString& taskId, int totalCount, int completedCount, int rate,
                                        int fileIndex, double percent)>;

    QString reqGuid;
    Completion completionHandler;
    Progress progressHandler;
};
