/*
 * Builds the logging set-up on the first call to sharedManager(), whichever static method makes
 * it, and then hands out the file logger. The constructor registers both loggers with Log, so
 * messages reach them from then on.
 */
#include "RVLoggerManager.h"

#include "RVLogFileManager.h"
#include "RVLogFormatter.h"

#include <limits>

RVLoggerManager& RVLoggerManager::sharedManager() {
    static RVLoggerManager* instance = new RVLoggerManager; // lives for the whole process
    return *instance;
}

void RVLoggerManager::startServer() {
    (void)sharedManager();
}

std::shared_ptr<FileLogger> RVLoggerManager::getCurrentFileLogger() {
    return sharedManager().fileLogger();
}

QString RVLoggerManager::getCurrentLogFilePath() {
    return sharedManager().fileLogger()->currentLogFilePath();
}

RVLoggerManager::RVLoggerManager() : m_formatter(std::make_shared<RVLogFormatter>(true)) {
    auto console = ConsoleLogger::sharedInstance();
    // The formatter is set before the logger is registered, so its first line already has the
    // right format.
    console->setLogFormatter(m_formatter);
    Log::addLogger(console);

    auto manager = std::make_shared<RVLogFileManager>();
    manager->setMaximumNumberOfLogFiles(7);
    m_fileLogger = std::make_shared<FileLogger>(manager);
    m_fileLogger->setRollingFrequency(86400.0);
    // With the largest possible limit, only the rolling frequency starts a new file.
    m_fileLogger->setMaximumFileSize(std::numeric_limits<quint64>::max());
    m_fileLogger->setLogFormatter(m_formatter);
    Log::addLogger(m_fileLogger, LogFlagError | LogFlagWarning | LogFlagInfo | LogFlagDebug);
}
