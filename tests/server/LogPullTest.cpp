// The log pull: the control call that asks a client for its log files and the report of what
// the client uploaded, kept per request and per user.
#include "ServerHarness.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Each test gets a server of its own. A report goes straight to the handler found in the command
// registry, so no client has to be connected, while requests and readings go through the control
// API.
class LogPull : public ::testing::Test {
protected:
    static constexpr qint64 kUid = 10001;

    Envelope report(const QJsonObject& params, qint64 uid = kUid) {
        const auto* command = harness.server().commands().find("tamrino.Member.log.reportLogFile");
        // An ASSERT cannot be used in a function that returns a value, so a missing command is
        // recorded here and the next line answers with error code -1. That keeps a null pointer
        // from being called.
        EXPECT_NE(command, nullptr);
        return command ? command->handler(CommandRequest{uid, params, harness.server().context()})
                       : Envelope::error(-1, QString());
    }

    // Members are built in order and destroyed in reverse, so the virtual time is in place before
    // the server starts and outlasts it.
    VirtualTimeScope time;
    ServerHarness harness;
};

TEST_F(LogPull, ARequestKeepsTheFilesItsOwnUserReports) {
    const QJsonObject pull =
        harness.post("logpull", {{"uid", kUid}, {"stime", 1700000000}, {"etime", 1700003600}});
    const QString pullId = pull.value("pull_id").toString();
    ASSERT_FALSE(pullId.isEmpty());
    EXPECT_FALSE(pull.value("delivered").toBool()); // nobody is connected

    EXPECT_EQ(
        report({{"pull_id", pullId}, {"file_name", "2023-11-15 06:13"}, {"file_url", "http://h/f/1.log"}})
            .code.toInt(),
        0);
    // Another user's report, an unknown request and a report without a file are refused.
    EXPECT_NE(report({{"pull_id", pullId}, {"file_url", "http://h/f/2.log"}}, 10002).code.toInt(), 0);
    EXPECT_NE(report({{"pull_id", "pull_99"}, {"file_url", "http://h/f/3.log"}}).code.toInt(), 0);
    EXPECT_NE(report({{"pull_id", pullId}, {"file_url", ""}}).code.toInt(), 0);

    // Read after the three refused reports: exactly one entry may be there, so a refusal that
    // still stored its file would show up as a larger count.
    const QJsonObject stored = harness.get("logpull?pull_id=" + pullId);
    EXPECT_EQ(stored.value("uid").toInteger(), kUid);
    EXPECT_EQ(stored.value("stime").toInteger(), 1700000000);
    const QJsonArray reports = stored.value("reports").toArray();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toObject().value("file_name").toString(), "2023-11-15 06:13");
    EXPECT_EQ(reports[0].toObject().value("file_url").toString(), "http://h/f/1.log");
}

TEST_F(LogPull, ABadRangeOrUnknownRequestIsRefused) {
    // In turn: an end before its start, a zero uid and a missing start. The plain HTTP call is
    // used because the status itself is checked.
    for (const QJsonObject& body :
         {QJsonObject{{"uid", kUid}, {"stime", 20}, {"etime", 10}},
          QJsonObject{{"uid", 0}, {"stime", 10}, {"etime", 20}}, QJsonObject{{"uid", kUid}, {"etime", 20}}}) {
        EXPECT_EQ(harness
                      .http("POST", "/control/logpull", QJsonDocument(body).toJson(),
                            {{"Content-Type", "application/json"}})
                      .status,
                  400);
    }
    // A well-formed question about an id that was never issued gets 404, unlike the malformed
    // bodies above, which get 400.
    EXPECT_EQ(harness.http("GET", "/control/logpull?pull_id=nope").status, 404);
}

} // namespace
