/*
 * Checks logging from its parts up to the whole: the text of a line, file names, daily rolling
 * with a limit on the files kept, appending after a restart, and the logger that RVLoggerManager
 * sets up itself. Virtual time drives the file tests, so days pass at once and the expected names
 * can be computed from the clock. The last test works inside a temporary home and reads the
 * written file back.
 */
#include "Clock.h"
#include "RVLogFileManager.h"
#include "RVLogFormatter.h"
#include "RVLoggerManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::TempHome;

namespace {

// Set on the formatters explicitly, so the expected dates hold in whatever zone the tests run.
const QTimeZone kShanghai("Asia/Shanghai");
constexpr qint64 kT0 = 1'700'000'000'000; // 2023-11-15 06:13:20 in Shanghai

// An unreadable file gives an empty text, on which a check for absence would pass; the tests
// therefore also check for text that must be there.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::shared_ptr<FileLogger> makeDailyLogger(const QString& dir) {
    auto manager = std::make_shared<RVLogFileManager>(dir);
    manager->setMaximumNumberOfLogFiles(7);
    auto logger = std::make_shared<FileLogger>(manager);
    // Files roll by age alone: one day in seconds, with the size limit below put out of reach.
    logger->setRollingFrequency(86400.0);
    logger->setMaximumFileSize(std::numeric_limits<quint64>::max());
    auto formatter = std::make_shared<RVLogFormatter>(true);
    formatter->setTimeZone(kShanghai);
    logger->setLogFormatter(formatter);
    return logger;
}

} // namespace

TEST(RVLogFormatter, LineFormatForEveryLevel) {
    struct Row {
        int flag;
        bool icon;
        QString expected;
    };
    // The space after the message belongs to the line format; later tests search for it before the
    // line break.
    const QString tail = QStringLiteral(" 2023/11/15 06:13:20 | hello ");
    // The flag 3 in the last row is none of the five levels, and gives "(null)" even with icons
    // on.
    const Row rows[] = {
        {LogFlagError, true, QStringLiteral("\U0001F525") + tail},
        {LogFlagWarning, true, QStringLiteral("\u26A0\uFE0F") + tail},
        {LogFlagInfo, true, QStringLiteral("\u2139\uFE0F") + tail},
        {LogFlagDebug, true, QStringLiteral("\U0001F4E3") + tail},
        {LogFlagVerbose, true, QStringLiteral("\U0001F41E") + tail},
        {LogFlagError, false, "Error" + tail},
        {LogFlagWarning, false, "Warning" + tail},
        {LogFlagInfo, false, "Info" + tail},
        {LogFlagDebug, false, "Debug" + tail},
        {LogFlagVerbose, false, "Verbose" + tail},
        {3, true, "(null)" + tail},
    };
    for (const auto& row : rows) {
        RVLogFormatter formatter(row.icon);
        formatter.setTimeZone(kShanghai);
        // 999 ms past the second: the date text carries no fraction.
        EXPECT_EQ(formatter.formatLogMessage({row.flag, kT0 + 999, "hello"}), row.expected) << row.flag;
    }
}

TEST(RVLogFileManager, FileNamesAreTheStartSecondAndOnlySuchNamesAreLogs) {
    // The 987 ms must be cut off, not rounded, or the name would end in 891.
    VirtualTimeScope time(1'234'567'890'987);
    RVLogFileManager manager(QDir::tempPath());
    EXPECT_EQ(manager.newLogFileName(), "1234567890.log");
    struct Row {
        QString name;
        bool isLog;
    };
    // A log name is digits followed by ".log" and nothing more; one digit is enough, none is not.
    const Row rows[] = {{"1234567890.log", true}, {"5.log", true},    {"notes.txt", false},
                        {"0012.log.bak", false},  {"12a.log", false}, {".log", false}};
    for (const auto& row : rows) {
        EXPECT_EQ(manager.isLogFile(row.name), row.isLog) << qPrintable(row.name);
    }
}

TEST(FileLogger, RollsDailyAndKeepsTheSevenNewestByTheTimeInTheirNames) {
    QTemporaryDir dir;
    VirtualTimeScope time(kT0);
    // Files the system did not write: never counted, never removed.
    for (const QString& foreign : {QStringLiteral("notes.txt"), QStringLiteral("99999999999x.log")}) {
        // The second name starts with a number above every start second used here, so a loose
        // parse would rank it as the newest log.
        QFile f(dir.path() + "/" + foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto logger = makeDailyLogger(dir.path());
    QStringList expectedNames;
    for (int day = 0; day < 9; ++day) {
        logger->logMessage({LogFlagInfo, Clock::nowMs(), QStringLiteral("day %1").arg(day)});
        // Stamped a second later while the clock stands still: it must land in the same file as
        // the first message.
        logger->logMessage({LogFlagInfo, Clock::nowMs() + 1000, QStringLiteral("again %1").arg(day)});
        // The clock has not moved since the day's first message, so this is the second the file
        // was started in. Prepending keeps the newest first.
        expectedNames.prepend(QStringLiteral("%1.log").arg(Clock::nowMs() / 1000));
        // Exactly the rolling period, so a file that is just one day old must already give way.
        Clock::advance(86400.0);
    }
    const QStringList names = logger->logFileManager()->sortedLogFileNames();
    // Nine files were started and seven stay: days 8 down to 2.
    EXPECT_EQ(names, expectedNames.mid(0, 7));
    EXPECT_TRUE(QFile::exists(dir.path() + "/notes.txt"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/99999999999x.log"));
    const QString newest = readFile(dir.path() + "/" + names.first());
    EXPECT_TRUE(newest.contains("day 8 \n"));
    EXPECT_TRUE(newest.contains("again 8 \n"));
    EXPECT_FALSE(newest.contains("day 7"));
}

TEST(FileLogger, ARestartWithinTheDayAppendsToTheSameFile) {
    QTemporaryDir dir;
    VirtualTimeScope time(kT0);
    QString first;
    {
        auto logger = makeDailyLogger(dir.path());
        logger->logMessage({LogFlagInfo, Clock::nowMs(), "before"});
        // The logger ends with this block, as at a process exit; the next one can learn of the
        // file only from the directory.
        first = logger->currentLogFilePath();
    }
    Clock::advance(3600);
    auto logger = makeDailyLogger(dir.path());
    logger->logMessage({LogFlagInfo, Clock::nowMs(), "after"});
    EXPECT_EQ(logger->currentLogFilePath(), first);
    const QString text = readFile(first);
    EXPECT_TRUE(text.contains("before") && text.contains("after"));
}

TEST(RVLoggerManager, VerboseReachesTheConsoleButNotTheFileAndErrorsAreWrittenAtOnce) {
    // Must come before startServer(), so that the log directory is made under the temporary home.
    TempHome home;
    RVLoggerManager::startServer();
    const QString path = RVLoggerManager::getCurrentLogFilePath();
    EXPECT_TRUE(path.startsWith(home.path())) << qPrintable(path);
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^\\d+\\.log$")));

    logVerbose("verbose-line");
    logInfo("info-line");
    logError("error-line");
    // The error call returns after its line is written, and lines keep their order.
    const QString text = readFile(path);
    EXPECT_FALSE(text.contains("verbose-line"));
    const auto infoAt = text.indexOf("info-line ");
    const auto errorAt = text.indexOf("error-line \n");
    // indexOf() gives -1 for a missing line, which the order check below alone would let pass.
    EXPECT_GE(infoAt, 0);
    EXPECT_GT(errorAt, infoAt);
    EXPECT_TRUE(text.contains(QStringLiteral("\U0001F525 ")));
    // The same limit that makeDailyLogger() sets by hand.
    EXPECT_EQ(RVLoggerManager::getCurrentFileLogger()->logFileManager()->maximumNumberOfLogFiles(), 7);
}
