#pragma once

#include "Log.h"

// Log files are named "<Unix seconds>.log" after the time they were started. Only such names
// count as log files, and their age is read from the name: file birth times are not kept by
// every Linux file system, and a stray file in the folder must not push out a real log.
class RVLogFileManager : public LogFileManager {
public:
    using LogFileManager::LogFileManager;

    [[nodiscard]] QString newLogFileName() const override;
    [[nodiscard]] bool isLogFile(const QString& fileName) const override;
    [[nodiscard]] qint64 startTimeOfLogFile(const QString& fileName) const override;
    void didArchiveLogFile(const QString& path) override { Q_UNUSED(path); }
    void didRollAndArchiveLogFile(const QString& path) override { Q_UNUSED(path); }
};
