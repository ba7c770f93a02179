// The log pull: the control call that asks a client for its log files and the report of what
// the client uploaded, kept per request and per user.
#include "ServerHarness.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "LinkHub.h"
#include "LogPulls.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Reports are handed straight to the registered command handler, so a test can report as any uid
// without a login. The control API is used for asking and for reading back, and one test opens a
// real socket to see the push itself.
class LogPull : public ::testing::Test {
protected:
    static constexpr qint64 kUid = 10001;

    Envelope report(const QJsonObject& params, qint64 uid = kUid) {
        const auto* command = harness.server().commands().find("tamrino.Member.log.reportLogFile");
        // The function returns a value, which rules out an ASSERT. A missing command is recorded
        // as a failure and answered with code -1 in place of calling a null pointer.
        EXPECT_NE(command, nullptr);
        return command ? command->handler(CommandRequest{uid, params, harness.server().context()})
                       : Envelope::error(-1, QString());
    }

    // Declared before the server so that virtual time is set when the server is built and still
    // holds while it is destroyed.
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
    // Only a file's own name and a bounded web address are kept.
    for (const QJsonObject& bad :
         {QJsonObject{{"file_name", "../../etc/passwd"}, {"file_url", "http://h/f/4.log"}},
          QJsonObject{{"file_name", ".."}, {"file_url", "http://h/f/4.log"}},
          QJsonObject{{"file_name", "a\nb"}, {"file_url", "http://h/f/4.log"}},
          QJsonObject{{"file_name", "4.log"}, {"file_url", "file:///etc/passwd"}},
          QJsonObject{{"file_name", "4.log"},
                      {"file_url", "http://h/" + QString(200'000, QLatin1Char('u'))}}}) {
        QJsonObject params = bad;
        // A valid pull_id and the right user are filled in, so the bad name or address is the one
        // reason left for a refusal.
        params.insert("pull_id", pullId);
        EXPECT_NE(report(params).code.toInt(), 0) << params.value("file_name").toString().toStdString();
    }

    const QJsonObject stored = harness.get("logpull?pull_id=" + pullId);
    EXPECT_EQ(stored.value("uid").toInteger(), kUid);
    EXPECT_EQ(stored.value("stime").toInteger(), 1700000000);
    const QJsonArray reports = stored.value("reports").toArray();
    // One entry after all the refused reports shows that none of them was kept. It is an ASSERT
    // because the lines below index into the array.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toObject().value("file_name").toString(), "2023-11-15 06:13");
    EXPECT_EQ(reports[0].toObject().value("file_url").toString(), "http://h/f/1.log");
}

// A pull asked for while the user's client is away waits for its next login, and goes once.
TEST_F(LogPull, ARequestForAnAbsentClientIsPushedAtItsNextLoginOnly) {
    const QString pullId =
        harness.post("logpull", {{"uid", kUid}, {"stime", 1700000000}, {"etime", 1700003600}})
            .value("pull_id")
            .toString();
    // With no connection the request is stored but not marked as delivered, which is what makes it
    // wait for the login.
    EXPECT_FALSE(harness.get("logpull?pull_id=" + pullId).value("delivered").toBool());

    const QString session = harness.issueSession(kUid);
    // Opens a new connection and logs in, collecting every text frame in the caller's list. The
    // list is captured by reference, so it has to outlive the returned socket.
    auto signIn = [&](QStringList& frames) {
        auto socket = std::make_unique<QWebSocket>();
        // Connected before the socket opens, so that no early frame is missed.
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [&frames](const QString& text) { frames << text; });
        socket->open(harness.server().linkUrl());
        // Text can be sent only over an open connection, so the hello has to wait for it.
        EXPECT_TRUE(waitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        socket->sendTextMessage(
            QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})").arg(kUid).arg(session));
        socket->sendTextMessage(
            QStringLiteral(R"({"t":"login","record":{"uid":%1,"token":"%2","deviceid":"d1"}})")
                .arg(kUid)
                .arg(session));
        // The login is handled asynchronously, so the test waits until the server itself counts
        // the user as online.
        EXPECT_TRUE(waitFor([&] { return harness.server().context().link->isOnline(kUid); }));
        processEvents();
        return socket;
    };
    // Keeps the text of push frames and drops the other frames, so answers to the hello and the
    // login are not counted as pushes.
    auto pushesOf = [&](const QStringList& frames) {
        QStringList pushes;
        for (const QString& frame : frames) {
            const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
            if (object.value("t").toString() == "push") {
                pushes << object.value("text").toString();
            }
        }
        return pushes;
    };

    QStringList first;
    auto socket = signIn(first);
    ASSERT_TRUE(waitFor([&] { return !pushesOf(first).isEmpty(); }));
    // A push frame carries its payload as JSON text inside JSON, hence the second parse.
    const QJsonObject pushed = QJsonDocument::fromJson(pushesOf(first).first().toUtf8()).object();
    EXPECT_EQ(pushed.value("code").toInt(), 7);
    // Ties the push to the request made before the login, so a push for something else would not
    // pass.
    EXPECT_EQ(pushed.value("data").toObject().value("pull_id").toString(), pullId);
    // The mark changes from false to true with the push, and the second login below must then send
    // nothing.
    EXPECT_TRUE(harness.get("logpull?pull_id=" + pullId).value("delivered").toBool());

    socket->close();
    // The server has to notice the closing first. Otherwise the online check in the second sign-in
    // could be met by the old connection before the new login was handled.
    ASSERT_TRUE(waitFor([&] { return !harness.server().context().link->isOnline(kUid); }));
    QStringList second;
    auto again = signIn(second);
    // An absent push cannot be waited for, so the event loop is run a little longer to give a
    // repeated one the chance to arrive.
    processEvents(10);
    EXPECT_TRUE(pushesOf(second).isEmpty());
}

TEST_F(LogPull, ARequestKeepsABoundedNumberOfFiles) {
    const QString pullId =
        harness.post("logpull", {{"uid", kUid}, {"stime", 1700000000}, {"etime", 1700003600}})
            .value("pull_id")
            .toString();
    int accepted = 0;
    // Three times the limit is offered, with a different name and address each time, so the
    // refusals cannot come from duplicates.
    for (int i = 0; i < 3 * log_pulls::kMaxReportsPerPull; ++i) {
        accepted += report({{"pull_id", pullId},
                            {"file_name", QStringLiteral("%1.log").arg(i)},
                            {"file_url", QStringLiteral("http://h/f/%1.log").arg(i)}})
                                .code.toInt() == 0
                        ? 1
                        : 0;
    }
    // The number of accepted answers and the number of stored files must both equal the limit, so
    // a report is neither accepted and dropped nor refused and kept.
    EXPECT_EQ(accepted, log_pulls::kMaxReportsPerPull);
    EXPECT_EQ(harness.get("logpull?pull_id=" + pullId).value("reports").toArray().size(),
              log_pulls::kMaxReportsPerPull);
}

TEST_F(LogPull, ABadRangeOrUnknownRequestIsRefused) {
    // The range runs backwards, the uid is zero, or the start is missing; each body has a single
    // defect, so each check is tested by itself.
    for (const QJsonObject& body :
         {QJsonObject{{"uid", kUid}, {"stime", 20}, {"etime", 10}},
          QJsonObject{{"uid", 0}, {"stime", 10}, {"etime", 20}}, QJsonObject{{"uid", kUid}, {"etime", 20}}}) {
        EXPECT_EQ(harness
                      .http("POST", "/control/logpull", QJsonDocument(body).toJson(),
                            {{"Content-Type", "application/json"}})
                      .status,
                  400);
    }
    // Nothing was stored under this id, so the reading gets 404 and not an empty list of reports.
    EXPECT_EQ(harness.http("GET", "/control/logpull?pull_id=nope").status, 404);
}

} // namespace
