#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// The logging package: one facility that takes lines at a level and hands them to registered
// loggers (console, rolling files), each with its own level mask and optional formatter.
// Lines are written on one logging thread in the order they were logged; error lines wait
// until they are written.

enum LogFlag : int {
    LogFlagError = 1,
    LogFlagWarning = 2,
    LogFlagInfo = 4,
    LogFlagDebug = 8,
    LogFlagVerbose = 16
};
inline constexpr int LogLevelAll = 31;

struct LogMessage {
    int flag = LogFlagInfo;
    qint64 timestampMs = 0; // Unix time in milliseconds
    QString text;
};

class LogFormatter {
public:
    virtual ~LogFormatter() = default;
    // Called from the logging thread, possibly for several loggers: must be thread-safe.
    [[nodiscard]] virtual QString formatLogMessage(const LogMessage& message) const = 0;
};

class Logger {
public:
    virtual ~Logger() = default;
    void setLogFormatter(std::shared_ptr<LogFormatter> formatter) { m_formatter = std::move(formatter); }
    [[nodiscard]] std::shared_ptr<LogFormatter> logFormatter() const { return m_formatter; }
    // The line as written: the formatter's text, or the message text without one.
    [[nodiscard]] QString lineFor(const LogMessage& message) const;
    virtual void logMessage(const LogMessage& message) = 0;
    virtual void flush() {}

private:
    std::shared_ptr<LogFormatter> m_formatter;
};

// Writes lines to standard error.
class ConsoleLogger : public Logger {
public:
    static std::shared_ptr<ConsoleLogger> sharedInstance();
    void logMessage(const LogMessage& message) override;
};

// Names, lists and prunes the log files of one folder. Subclasses answer the hooks.
class LogFileManager {
public:
    explicit LogFileManager(QString logsDirectory = {}); // empty: Library/Caches/Logs
    virtual ~LogFileManager() = default;

    [[nodiscard]] const QString& logsDirectory() const { return m_logsDirectory; }
    void setMaximumNumberOfLogFiles(int count) { m_maximumNumberOfLogFiles = count; }
    [[nodiscard]] int maximumNumberOfLogFiles() const { return m_maximumNumberOfLogFiles; }

    // Hooks.
    [[nodiscard]] virtual QString newLogFileName() const;
    [[nodiscard]] virtual bool isLogFile(const QString& fileName) const;
    // When the file was started, in Unix seconds; the base reads the file's own times.
    [[nodiscard]] virtual qint64 startTimeOfLogFile(const QString& fileName) const;
    virtual void didArchiveLogFile(const QString& path) { Q_UNUSED(path); }
    virtual void didRollAndArchiveLogFile(const QString& path) { Q_UNUSED(path); }

    // Log files of the folder, newest first.
    [[nodiscard]] QStringList sortedLogFileNames() const;
    [[nodiscard]] QStringList sortedLogFilePaths() const;
    // Creates a new empty log file and prunes the folder to the maximum; returns its path.
    QString createNewLogFile();
    void deleteOldLogFiles(const QString& keepPath = {});

private:
    QString m_logsDirectory;
    int m_maximumNumberOfLogFiles = 5;
};

// Appends lines to the current log file of its manager, starting a new file when the current
// one is older than the rolling period or larger than the maximum size.
class FileLogger : public Logger {
public:
    explicit FileLogger(std::shared_ptr<LogFileManager> manager);
    ~FileLogger() override;

    void setRollingFrequency(double seconds) { m_rollingFrequency = seconds; }
    [[nodiscard]] double rollingFrequency() const { return m_rollingFrequency; }
    void setMaximumFileSize(quint64 bytes) { m_maximumFileSize = bytes; }
    [[nodiscard]] quint64 maximumFileSize() const { return m_maximumFileSize; }
    [[nodiscard]] const std::shared_ptr<LogFileManager>& logFileManager() const { return m_manager; }

    // The file being written now (chosen or created on first use).
    [[nodiscard]] QString currentLogFilePath();
    void rollLogFile();

    void logMessage(const LogMessage& message) override;
    void flush() override;

private:
    struct OpenFile;
    void ensureCurrentFile(qint64 nowSeconds);

    std::shared_ptr<LogFileManager> m_manager;
    double m_rollingFrequency = 86400.0;
    quint64 m_maximumFileSize = 1024 * 1024;
    std::recursive_mutex m_mutex; // guards the current file
    QString m_currentPath;
    qint64 m_currentStart = 0;
    std::unique_ptr<OpenFile> m_file;
};

class Log {
public:
    static void addLogger(std::shared_ptr<Logger> logger, int levelMask = LogLevelAll);
    static void removeAllLoggers();
    static void log(int flag, const QString& text, bool synchronous);
    // Waits until every line logged so far is written.
    static void flush();
};

void logError(const QString& text); // written before the call returns
void logWarning(const QString& text);
void logInfo(const QString& text);
void logDebug(const QString& text);
void logVerbose(const QString& text);
