// The log pull's own rules: which files cover a range, how a time is read from a text, the
// queue kept on disk, the retry delays, and the pushed request read by the message centre.
#include "RVLogManager.h"
#include "RVMessageParserManager.h"

#include "Paths.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A log file is named after the time it begins and holds everything until the next one begins. A
// range therefore needs the newest file begun at or before its start, plus those begun inside it.
// For 250.log and 100.log with the range 200 to 300, 100.log covers 200 to 249 and 250.log the
// rest, so both are chosen.
TEST(LogPull, TheFilesThatCoverTheRangeAreChosenOldestFirst) {
    struct Case {
        const char* name;
        // The input runs from newest to oldest, while the expected result runs the other way
        // round.
        QStringList newestFirst;
        qint64 start;
        qint64 end;
        QStringList chosen;
    };
    // The start bound is inclusive and the end bound exclusive: 200.log alone serves a range from
    // 200, and 300.log is dropped from a range that ends at 300. A range of 250 to 250 still gets
    // the file that was being written then.
    const QList<Case> cases{
        {"the only file, begun before the range", {"100.log"}, 200, 300, {"100.log"}},
        {"the newest file is being written when the range begins",
         {"150.log", "100.log"},
         200,
         300,
         {"150.log"}},
        {"the file written at the start and one begun inside",
         {"250.log", "100.log"},
         200,
         300,
         {"100.log", "250.log"}},
        {"a file begun exactly at the start holds it alone", {"200.log", "100.log"}, 200, 300, {"200.log"}},
        {"a file begun at the end is left out",
         {"300.log", "250.log", "100.log"},
         200,
         300,
         {"100.log", "250.log"}},
        {"files begun after the range", {"400.log", "350.log"}, 200, 300, {}},
        {"a range of one second", {"300.log", "200.log"}, 250, 250, {"200.log"}},
        {"no files", {}, 200, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RVLogManager::chooseLogFiles(c.newestFirst, c.start, c.end), c.chosen);
    }
}

// Reading skips leading blanks, takes an optional sign and stops at the first character that is
// not a digit, so a file name such as 1700000000.log reads as its time. Text without leading
// digits gives 0, and values beyond 32 bits stop at the nearest limit instead of wrapping.
TEST(LogPull, TimesAreReadAsLeadingThirtyTwoBitIntegers) {
    const QList<std::pair<QString, qint64>> cases{{"1700000000", 1700000000},
                                                  {"  42abc", 42},
                                                  {"+5", 5},
                                                  {"-7", -7},
                                                  {"abc", 0},
                                                  {"", 0},
                                                  {"99999999999", 2147483647},
                                                  {"-99999999999", -2147483648LL},
                                                  {"1700000000.log", 1700000000}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(RVLogManager::intValue(text), value) << text.toStdString();
    }
}

// The manager is shared by the whole process, so it is reset after each test. TearDown runs before
// the members are destroyed, so the temporary home still exists at that point.
class LogPullQueue : public ::testing::Test {
protected:
    void TearDown() override { RVLogManager::sharedLogManager().reset(); }
    TempHome home;
};

TEST_F(LogPullQueue, ItemsOfOneIdLeaveTogetherAndItemsWithoutIdAreRefused) {
    RVLogManager& manager = RVLogManager::sharedLogManager();
    manager.addLogItem({"p1", "100", "200", std::nullopt});
    manager.addLogItem(
        {"p2", "300", "400", QList<RVLogFileItem>{RVLogFileItem::factoryFileItem("t", "300.log")}});
    manager.addLogItem({"p1", "500", "600", std::nullopt});
    // Removal matches on the id alone: the times are left empty here, yet both p1 entries go,
    // although their ranges differ.
    manager.removeLogItem({"p1", {}, {}, std::nullopt});
    const QList<RVLogItem> queue = manager.readQueue();
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue[0].pullId, "p2");
    ASSERT_TRUE(queue[0].logFileList.has_value());
    EXPECT_EQ(queue[0].logFileList->first().filePathName, "300.log");
    EXPECT_TRUE(queue[0].logFileList->first().filePath().endsWith("/300.log"));

    // Nobody is signed in, so nothing is worked on; an item without an id never enters.
    manager.didReceivePullLogReq({"", "100", "200", std::nullopt});
    EXPECT_EQ(manager.readQueue().size(), 1);
    // Being signed out does not stop a request from being queued. The range 100 to 200 differs
    // from that of p2, so it becomes a second entry.
    manager.didReceivePullLogReq({"p3", "100", "200", std::nullopt});
    EXPECT_EQ(manager.readQueue().size(), 2);
    EXPECT_FALSE(manager.currentLogItem().has_value());
}

TEST_F(LogPullQueue, PullsOfOneRangeMergeAndTheQueueStaysBounded) {
    RVLogManager& manager = RVLogManager::sharedLogManager();
    for (int i = 0; i < 2000; ++i) {
        // Every request has a new id but the same range, so the first entry stands for them all
        // and keeps its own id.
        manager.didReceivePullLogReq({QStringLiteral("same-%1").arg(i), "0", "2147483647", std::nullopt});
    }
    ASSERT_EQ(manager.readQueue().size(), 1);
    EXPECT_EQ(manager.readQueue().first().pullId, "same-0");
    // The size of a file with one entry is the yardstick for the bound below.
    const qint64 queueBytes = QFileInfo(manager.logListArchiverPath()).size();

    // The start time differs on each turn, so these requests do not merge with one another; only
    // range-0 repeats the range already queued. That leaves far more distinct ranges than the
    // queue may hold.
    for (int i = 0; i < 3 * RVLogManager::kMaxQueuedPulls; ++i) {
        manager.didReceivePullLogReq(
            {QStringLiteral("range-%1").arg(i), QString::number(i), "2147483647", std::nullopt});
    }
    EXPECT_EQ(manager.readQueue().size(), RVLogManager::kMaxQueuedPulls);
    EXPECT_LT(QFileInfo(manager.logListArchiverPath()).size(),
              queueBytes * 4 * RVLogManager::kMaxQueuedPulls);
}

TEST_F(LogPullQueue, AnUnreadableQueueFileCountsAsEmptyAndIsReplaced) {
    RVLogManager& manager = RVLogManager::sharedLogManager();
    // QFile creates a missing file but not a missing folder, so the folder has to be there before
    // the open.
    Paths::ensureDir(Paths::documents());
    QFile file(manager.logListArchiverPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x01not json");
    file.close();
    EXPECT_TRUE(manager.readQueue().isEmpty());
    // Adding an item starts from the empty queue and writes the whole file anew, which is why it
    // parses as a JSON array afterwards.
    manager.addLogItem({"p1", "1", "2", std::nullopt});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).isArray());
    EXPECT_EQ(manager.readQueue().size(), 1);
}

TEST_F(LogPullQueue, RetriesWaitTwoThenEightThenThreeToTwentyTwoSeconds) {
    RVLogManager& manager = RVLogManager::sharedLogManager();
    // The manager counts the calls itself, so the three loops must run in this order: calls 1 and
    // 2 give 2 seconds, calls 3 to 9 give 8, and from call 10 on the delay varies.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(manager.getSyncRandomTime(), 2.0) << i;
    }
    for (int i = 3; i <= 9; ++i) {
        EXPECT_EQ(manager.getSyncRandomTime(), 8.0) << i;
    }
    for (int i = 10; i <= 60; ++i) {
        const double delay = manager.getSyncRandomTime();
        EXPECT_GE(delay, 3.0);
        EXPECT_LE(delay, 22.0);
        // The varying delay is a whole number of seconds, so cutting off the fraction changes
        // nothing.
        EXPECT_EQ(delay, double(qint64(delay)));
    }
}

TEST(LogPull, APushedRequestIsReadAsTexts) {
    // JSON numbers and JSON strings both end up as plain text: 1700000000 must not turn into an
    // exponent form, since the times are later read digit by digit.
    const RVLogItem numbers = RVMessageParserManager::logItemOfPullMessage(
        QJsonDocument::fromJson(R"({"code":7,"data":{"pull_id":12,"stime":1700000000,"etime":"1700003600"}})")
            .object());
    EXPECT_EQ(numbers.pullId, "12");
    EXPECT_EQ(numbers.startTime, "1700000000");
    EXPECT_EQ(numbers.endTime, "1700003600");
    EXPECT_FALSE(numbers.logFileList.has_value());
    // When data is not an object the id comes out empty, and the queue refuses an item without an
    // id.
    const RVLogItem missing = RVMessageParserManager::logItemOfPullMessage(
        QJsonDocument::fromJson(R"({"code":7,"data":"nothing"})").object());
    EXPECT_TRUE(missing.pullId.isEmpty());
}

} // namespace
