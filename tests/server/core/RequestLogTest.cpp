/*
 * Fills a request log past its limits and reads it back, to pin down what stays, what goes and how
 * paging resumes. Two tests record straight into a log of their own and read it mostly through
 * allPages, which follows the page cursor to the end. The last records into a running server's log
 * and reads it through the control API, so the same cursor travels as query text and JSON.
 */
#include "RequestLog.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Every entry of the log, read page by page.
QJsonArray allPages(const RequestLog& log, const QString& cmd, int limit) {
    // Each page's last becomes the next call's after, so the loop ends only if last moves forward
    // until a page reports no more.
    QJsonArray all;
    qint64 after = 0;
    for (;;) {
        const RequestLog::Page page = log.page(cmd, after, limit);
        for (const auto& entry : page.entries) {
            all.append(entry);
        }
        if (!page.more) {
            return all;
        }
        after = page.last;
    }
}

} // namespace

TEST(RequestLog, KeepsTheNewestCallsOldestFirstAndFiltersByInterface) {
    RequestLog log;
    const auto total = RequestLog::kCapacity + 5;
    for (size_t i = 0; i < total; ++i) {
        log.record(i % 2 ? QStringLiteral("msg.member.msg.read") : QStringLiteral("msg.member.msg.sync"),
                   10001, QJsonObject{{QStringLiteral("n"), qint64(i)}});
    }
    const QJsonArray all = allPages(log, {}, RequestLog::kMaxPageSize);
    ASSERT_EQ(size_t(all.size()), RequestLog::kCapacity);
    // The calls are numbered from 0 and five more are made than fit, so 0 to 4 are gone and 5 is
    // the oldest left.
    EXPECT_EQ(all.first().toObject().value("params").toObject().value("n").toInteger(), 5);
    EXPECT_EQ(all.last().toObject().value("params").toObject().value("n").toInteger(), qint64(total - 1));

    const QJsonArray reads = allPages(log, QStringLiteral("msg.member.msg.read"), 300);
    // The two interfaces alternate, so with an even capacity any unbroken run of that many calls
    // holds half of each.
    EXPECT_EQ(size_t(reads.size()), RequestLog::kCapacity / 2);
    qint64 previous = 0;
    for (const auto& entry : reads) {
        EXPECT_EQ(entry.toObject().value("cmd").toString(), "msg.member.msg.read");
        EXPECT_EQ(entry.toObject().value("uid").toInteger(), 10001);
        // Strictly greater, so an entry repeated where two pages meet fails here too.
        EXPECT_GT(entry.toObject().value("seq").toInteger(), previous);
        previous = entry.toObject().value("seq").toInteger();
    }
}

TEST(RequestLog, LargeParametersAreBoundedByBytesNotOnlyByCount) {
    RequestLog log;
    // A QString takes two bytes a character, so a quarter of the limit in characters is half of it
    // in bytes.
    const QString half =
        QString(RequestLog::kMaxEntryBytes / 4, QLatin1Char('x')); // about half an entry's share
    for (int i = 0; i < 200; ++i) {
        log.record(QStringLiteral("customer.visitor.msg.send"), 10001,
                   QJsonObject{{QStringLiteral("content"), half}, {QStringLiteral("n"), i}});
        // Checked after each call: room has to be made while recording, not at some later read.
        ASSERT_LE(log.bytes(), RequestLog::kMaxBytes);
    }
    EXPECT_LT(log.size(), size_t(200));
    const QJsonArray kept = allPages(log, {}, RequestLog::kMaxPageSize);
    // The newest call survives, so room comes from dropping older ones rather than refusing new
    // ones.
    EXPECT_EQ(kept.last().toObject().value("params").toObject().value("n").toInt(), 199);

    // One call larger than an entry may be is kept by its size only.
    log.record(
        QStringLiteral("big"), 10001,
        QJsonObject{{QStringLiteral("content"), QString(RequestLog::kMaxEntryBytes, QLatin1Char('y'))}});
    const QJsonArray big = log.entries(QStringLiteral("big"));
    ASSERT_EQ(big.size(), 1);
    EXPECT_FALSE(big.first().toObject().value("params").toObject().contains("content"));
    EXPECT_GT(big.first().toObject().value("params").toObject().value("omitted_bytes").toInteger(),
              RequestLog::kMaxEntryBytes);
}

TEST(RequestLog, TheControlApiPagesThroughTheLog) {
    TempHome home;
    ServerHarness harness;
    // A reference, so the calls land in the very log the control API reads.
    RequestLog& log = harness.server().context().requests;
    for (int i = 0; i < 25; ++i) {
        log.record(QStringLiteral("test.page"), 10001, QJsonObject{{QStringLiteral("n"), i}});
    }
    QList<int> seen;
    QString query = QStringLiteral("requests?cmd=test.page&limit=10");
    // 25 calls at 10 a page take three rounds (10, 10, 5); the cap of five ends the test even if
    // more never turns false.
    for (int round = 0; round < 5; ++round) {
        const QJsonObject page = harness.get(query);
        for (const auto& entry : page.value("requests").toArray()) {
            seen << entry.toObject().value("params").toObject().value("n").toInt();
        }
        if (!page.value("more").toBool()) {
            break;
        }
        query =
            QStringLiteral("requests?cmd=test.page&limit=10&after=%1").arg(page.value("last").toInteger());
    }
    QList<int> expected;
    for (int i = 0; i < 25; ++i) {
        expected << i;
    }
    EXPECT_EQ(seen, expected);
}
