/*
 * Overfills a request log and checks that the oldest calls drop out, the rest stay in order, and a
 * filter by interface name returns matching calls alone.
 */
#include "RequestLog.h"

#include <gtest/gtest.h>

TEST(RequestLog, KeepsTheNewestCallsOldestFirstAndFiltersByInterface) {
    RequestLog log;
    // Five calls beyond the capacity push out numbers 0 to 4, so the oldest one left is 5 and the
    // newest is total - 1.
    const auto total = RequestLog::kCapacity + 5;
    for (size_t i = 0; i < total; ++i) {
        log.record(i % 2 ? QStringLiteral("msg.member.msg.read") : QStringLiteral("msg.member.msg.sync"),
                   10001, QJsonObject{{QStringLiteral("n"), qint64(i)}});
    }
    const QJsonArray all = log.entries();
    ASSERT_EQ(size_t(all.size()), RequestLog::kCapacity);
    EXPECT_EQ(all.first().toObject().value("params").toObject().value("n").toInteger(), 5);
    EXPECT_EQ(all.last().toObject().value("params").toObject().value("n").toInteger(), qint64(total - 1));

    const QJsonArray reads = log.entries(QStringLiteral("msg.member.msg.read"));
    // Without this, an empty result would let the loop below pass unchecked.
    ASSERT_FALSE(reads.isEmpty());
    for (const auto& entry : reads) {
        EXPECT_EQ(entry.toObject().value("cmd").toString(), "msg.member.msg.read");
        EXPECT_EQ(entry.toObject().value("uid").toInteger(), 10001);
    }
}
