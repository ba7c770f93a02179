#pragma once

#include "Log.h"

#include <memory>

class RVLogFormatter;

// The process-wide logging set-up: the console logger for every level and the daily file
// logger (7 files, no size limit) for error, warning, info and debug, sharing one formatter.
class RVLoggerManager {
public:
    static RVLoggerManager& sharedManager();
    static void startServer();
    [[nodiscard]] static std::shared_ptr<FileLogger> getCurrentFileLogger();
    [[nodiscard]] static QString getCurrentLogFilePath();

    [[nodiscard]] const std::shared_ptr<FileLogger>& fileLogger() const { return m_fileLogger; }
    [[nodiscard]] const std::shared_ptr<RVLogFormatter>& formatter() const { return m_formatter; }

private:
    RVLoggerManager();

    std::shared_ptr<RVLogFormatter> m_formatter;
    std::shared_ptr<FileLogger> m_fileLogger;
};
