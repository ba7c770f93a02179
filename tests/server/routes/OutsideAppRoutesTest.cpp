// What the messaging app's stand-in recorded is read back a page at a time.
#include "ServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(OutsideAppRoutes, TheRecordedSharesAreAnsweredInPages) {
    ServerHarness harness;
    for (int i = 0; i < 5; ++i) {
        const auto answer = harness.http("POST", "/messaging/share",
                                         QJsonDocument(QJsonObject{{"title", QString::number(i)}}).toJson(),
                                         {{"Content-Type", "application/json"}});
        ASSERT_EQ(answer.status, 200);
    }
    QStringList seen;
    qint64 after = 0;
    // Five shares at two a page take three requests: titles 0 and 1, then 2 and 3, then 4 alone
    // with more false. The bound of 10 titles ends the loop if shares keep coming while more stays
    // true.
    for (bool more = true; more && seen.size() < 10;) {
        const QJsonObject page = harness.get(QStringLiteral("shares?kind=share&after=%1&limit=2").arg(after));
        const QJsonArray shares = page.value("shares").toArray();
        EXPECT_LE(shares.size(), 2);
        for (const QJsonValue& share : shares) {
            seen << share.toObject().value("title").toString();
        }
        // The last of one page is sent as the after of the next, so reading goes on past what was
        // already seen.
        after = page.value("last").toInteger();
        more = page.value("more").toBool();
    }
    EXPECT_EQ(seen, (QStringList{"0", "1", "2", "3", "4"}));
    // Asked with no kind, after or limit, the same request answers the five together.
    EXPECT_EQ(harness.get("shares").value("shares").toArray().size(), 5);
}
