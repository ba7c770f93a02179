/*
 * Carries log lines from the calling thread to the registered loggers over one serial queue.
 * Log::log stamps a line and queues write, which hands it to each logger whose mask holds the
 * line's flag; a file logger then makes sure it has a current file, chosen or created through its
 * LogFileManager, before it appends. The logger list has its own mutex, held just while the list
 * is read or changed. Each FileLogger guards its file with a second, recursive mutex, because its
 * methods lock it and also call one another.
 */
#include "Log.h"

#include "Clock.h"
#include "Dispatch.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

QString Logger::lineFor(const LogMessage& message) const {
    return m_formatter ? m_formatter->formatLogMessage(message) : message.text;
}

std::shared_ptr<ConsoleLogger> ConsoleLogger::sharedInstance() {
    static auto instance = std::make_shared<ConsoleLogger>();
    return instance;
}

void ConsoleLogger::logMessage(const LogMessage& message) {
    const QByteArray line = lineFor(message).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

LogFileManager::LogFileManager(QString logsDirectory)
    : m_logsDirectory(logsDirectory.isEmpty() ? Paths::caches() + QStringLiteral("/Logs")
                                              : std::move(logsDirectory)) {}

QString LogFileManager::newLogFileName() const {
    return QStringLiteral("%1.log").arg(Clock::nowMs() / 1000);
}

bool LogFileManager::isLogFile(const QString& fileName) const {
    return fileName.endsWith(QLatin1String(".log"));
}

// Where the file system records no birth time, the last modification stands in for it.
qint64 LogFileManager::startTimeOfLogFile(const QString& fileName) const {
    const QFileInfo info(m_logsDirectory + QLatin1Char('/') + fileName);
    const QDateTime born = info.birthTime();
    return (born.isValid() ? born : info.lastModified()).toSecsSinceEpoch();
}

QStringList LogFileManager::sortedLogFileNames() const {
    const QStringList all = QDir(m_logsDirectory).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    std::vector<std::pair<qint64, QString>> found;
    for (const auto& name : all) {
        if (isLogFile(name)) {
            found.emplace_back(startTimeOfLogFile(name), name);
        }
    }
    // The names arrive in alphabetical order, and the stable sort keeps that order among files
    // that started in the same second.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList names;
    for (const auto& [time, name] : found) {
        names << name;
    }
    return names;
}

QStringList LogFileManager::sortedLogFilePaths() const {
    QStringList paths;
    for (const auto& name : sortedLogFileNames()) {
        paths << m_logsDirectory + QLatin1Char('/') + name;
    }
    return paths;
}

QString LogFileManager::createNewLogFile() {
    Paths::ensureDir(m_logsDirectory);
    const QString path = m_logsDirectory + QLatin1Char('/') + newLogFileName();
    QFile file(path);
    // Append mode leaves the content alone if the name is already taken, as can happen with the
    // base naming when two files are asked for within one second.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    deleteOldLogFiles(path);
    return path;
}

// Deletes what lies beyond the first m_maximumNumberOfLogFiles paths, newest first: with a maximum
// of 5 and 7 files, indexes 5 and 6 go. A maximum of zero or less turns pruning off. keepPath is
// compared as text, so it must be spelled as sortedLogFilePaths spells it: folder, slash, name.
void LogFileManager::deleteOldLogFiles(const QString& keepPath) {
    if (m_maximumNumberOfLogFiles <= 0) {
        return;
    }
    QStringList paths = sortedLogFilePaths();
    // The file being written always stays, counted first.
    if (!keepPath.isEmpty() && paths.removeAll(keepPath) > 0) {
        paths.prepend(keepPath);
    }
    for (int i = m_maximumNumberOfLogFiles; i < paths.size(); ++i) {
        QFile::remove(paths.at(i));
    }
}

struct FileLogger::OpenFile {
    QFile file;
};

FileLogger::FileLogger(std::shared_ptr<LogFileManager> manager) : m_manager(std::move(manager)) {}

// Defined here because the unique_ptr member can be destroyed only where OpenFile is a complete
// type.
FileLogger::~FileLogger() = default;

// The caller must hold m_mutex. On return m_file is open for appending, or null if the file could
// not be opened.
void FileLogger::ensureCurrentFile(qint64 nowSeconds) {
    if (m_file) {
        const bool tooOld =
            m_rollingFrequency > 0 && nowSeconds - m_currentStart >= qint64(m_rollingFrequency);
        const bool tooBig = m_maximumFileSize > 0 && quint64(m_file->file.size()) >= m_maximumFileSize;
        if (!tooOld && !tooBig) {
            return;
        }
        // Locks m_mutex a second time on this thread, which a plain mutex would not allow. It also
        // clears m_currentPath, so the choice below is made afresh.
        rollLogFile();
    }
    if (m_currentPath.isEmpty()) {
        // Reuse the newest file when it is still inside its rolling period.
        const QStringList names = m_manager->sortedLogFileNames();
        if (!names.isEmpty()) {
            const qint64 start = m_manager->startTimeOfLogFile(names.first());
            // With a rolling period of zero or less, age rules no file out. With 86400 seconds, a
            // file started 90000 seconds ago is passed over and a new one is created.
            if (m_rollingFrequency <= 0 || nowSeconds - start < qint64(m_rollingFrequency)) {
                m_currentPath = m_manager->logsDirectory() + QLatin1Char('/') + names.first();
                m_currentStart = start;
            }
        }
        if (m_currentPath.isEmpty()) {
            m_currentPath = m_manager->createNewLogFile();
            m_currentStart = nowSeconds;
        }
    }
    m_file = std::make_unique<OpenFile>();
    m_file->file.setFileName(m_currentPath);
    if (!m_file->file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // m_currentPath stays set, so the next call tries the same file again instead of creating
        // another.
        m_file.reset();
    }
}

QString FileLogger::currentLogFilePath() {
    std::lock_guard lock(m_mutex);
    ensureCurrentFile(Clock::nowMs() / 1000);
    return m_currentPath;
}

void FileLogger::rollLogFile() {
    std::lock_guard lock(m_mutex);
    const QString old = m_currentPath;
    m_file.reset();
    m_currentPath.clear();
    m_currentStart = 0;
    if (!old.isEmpty()) {
        m_manager->didRollAndArchiveLogFile(old);
    }
}

void FileLogger::logMessage(const LogMessage& message) {
    std::lock_guard lock(m_mutex);
    // Age is judged by the time the line was logged, not by the time it is written.
    ensureCurrentFile(message.timestampMs / 1000);
    if (!m_file) {
        return;
    }
    m_file->file.write(lineFor(message).toUtf8() + '\n');
    // Hands the line to the system at once, so it is not lost in the process's own buffer if the
    // process crashes.
    m_file->file.flush();
}

void FileLogger::flush() {
    std::lock_guard lock(m_mutex);
    if (m_file) {
        m_file->file.flush();
    }
}

namespace {

struct Registered {
    std::shared_ptr<Logger> logger;
    int levelMask;
};

struct Facility {
    std::mutex mutex; // guards loggers
    std::vector<Registered> loggers;
    dispatch::SerialQueue queue{QStringLiteral("lanxu.log")};
};

Facility& facility() {
    static auto* f = new Facility; // never destroyed: lines may be logged during exit
    return *f;
}

// Works on a copy of the list, so no lock is held during slow output; the shared pointers keep
// each logger alive meanwhile. The mask is a set of flag bits: mask 3 lets errors (1) and warnings
// (2) through and stops info (4).
void write(const LogMessage& message) {
    std::vector<Registered> loggers;
    {
        std::lock_guard lock(facility().mutex);
        loggers = facility().loggers;
    }
    for (const auto& r : loggers) {
        if (r.levelMask & message.flag) {
            r.logger->logMessage(message);
        }
    }
}

} // namespace

void Log::addLogger(std::shared_ptr<Logger> logger, int levelMask) {
    std::lock_guard lock(facility().mutex);
    facility().loggers.push_back({std::move(logger), levelMask});
}

void Log::removeAllLoggers() {
    // Must come before the list is cleared, or lines still in the queue would find no logger to
    // write them.
    flush();
    std::lock_guard lock(facility().mutex);
    facility().loggers.clear();
}

void Log::log(int flag, const QString& text, bool synchronous) {
    {
        std::lock_guard lock(facility().mutex);
        // Without loggers the line is dropped here, so a logger added later does not receive it.
        if (facility().loggers.empty()) {
            return;
        }
    }
    LogMessage message{flag, Clock::nowMs(), text};
    if (synchronous) {
        // Shares the serial queue with the asynchronous lines, so the caller also waits for lines
        // queued earlier.
        facility().queue.sync([message] { write(message); });
    } else {
        facility().queue.async([message] { write(message); });
    }
}

void Log::flush() {
    // Queued behind the lines already logged, so they reach the loggers before these are flushed.
    facility().queue.sync([] {
        std::vector<Registered> loggers;
        {
            std::lock_guard lock(facility().mutex);
            loggers = facility().loggers;
        }
        for (const auto& r : loggers) {
            r.logger->flush();
        }
    });
}

void logError(const QString& text) {
    Log::log(LogFlagError, text, true);
}
void logWarning(const QString& text) {
    Log::log(LogFlagWarning, text, false);
}
void logInfo(const QString& text) {
    Log::log(LogFlagInfo, text, false);
}
void logDebug(const QString& text) {
    Log::log(LogFlagDebug, text, false);
}
void logVerbose(const QString& text) {
    Log::log(LogFlagVerbose, text, false);
}
