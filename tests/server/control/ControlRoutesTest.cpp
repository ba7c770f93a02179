// The control API's answers that a test or a demo builds on.
#include "DataStore.h"
#include "LinkClient.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

// An unknown uid and a zero uid are told apart: the first is a valid question about nobody and
// gets 404, the second is a bad request and gets 400.
TEST(ControlSession, SessionsAreIssuedOnlyForUsersThatExist) {
    TempHome home;
    ServerHarness harness;
    const struct {
        const char* name;
        QJsonObject body;
        int status;
    } cases[] = {
        {"a demo user", {{"uid", 10001}}, 200},
        {"customer service", {{"uid", 90001}}, 200},
        {"a made-up user", {{"uid", 424242}}, 404},
        {"no user", {{"uid", 0}}, 400},
    };
    QString session;
    for (const auto& c : cases) {
        const auto answer = harness.http("POST", "/control/session", QJsonDocument(c.body).toJson(),
                                         {{"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.json().contains("session_id"), c.status == 200) << c.name;
        // Keeps the first session issued, which is the one for user 10001 from the first row.
        // Later answers do not replace it, and the round after the loop needs a session that
        // matches its uid.
        if (session.isEmpty()) {
            session = answer.json().value("session_id").toString();
        }
    }
    // Goes beyond the status: the issued session has to carry a client of the same user through a
    // usual round.
    EXPECT_EQ(usualClientRound(harness, 10001, {}, session), "");
}

TEST(ControlPush, PushesAndNoticesGoOnlyToUsersThatExist) {
    TempHome home;
    ServerHarness harness;
    const struct {
        const char* name;
        const char* path;
        QJsonObject body;
    } calls[] = {
        {"a chat message", "/control/push", {{"from", 90001}, {"type", 0}, {"content", "hi"}}},
        {"a raw push", "/control/push", {{"raw", R"({"code":5})"}}},
        {"a notice", "/control/notice", {{"notice", QJsonObject{{"title", "t"}}}}},
        {"a template notice", "/control/notice/template", {{"template", "1"}}},
    };
    for (const auto& call : calls) {
        // Each call is made once for a user the data has and once for one it lacks, so a 404
        // cannot be blamed on the rest of the body.
        for (const qint64 uid : {qint64(10001), qint64(424242)}) {
            // The table is const, so the uid goes into a copy of the row's body.
            QJsonObject body = call.body;
            body.insert("uid", uid);
            const auto answer = harness.http("POST", call.path, QJsonDocument(body).toJson(),
                                             {{"Content-Type", "application/json"}});
            EXPECT_EQ(answer.status, uid == 10001 ? 200 : 404) << call.name << " to " << uid;
        }
    }
    // Both push calls and both notice calls have been tried for the unknown user by now, and none
    // may have left a push in its store.
    EXPECT_TRUE(harness.server().context().store.pushes(424242).isEmpty());
}

TEST(ControlPush, AChatMessageFromASenderTheDataDoesNotHaveIsRefusedAndNotStored) {
    TempHome home;
    ServerHarness harness;
    const struct {
        const char* name;
        qint64 from;
        int status;
    } senders[] = {
        {"customer service", 90001, 200},
        {"another user", 10002, 200},
        {"a customer of the contact sync", 20001, 200},
        {"a made-up sender", 424242, 404},
    };
    for (const auto& sender : senders) {
        // The sender's label doubles as the message text, so the stored texts tell later which
        // senders got through.
        const QJsonObject body{{"uid", 10001}, {"from", sender.from}, {"type", 0}, {"content", sender.name}};
        const auto answer = harness.http("POST", "/control/push", QJsonDocument(body).toJson(),
                                         {{"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, sender.status) << sender.name;
        EXPECT_EQ(answer.json().contains("msgid"), sender.status == 200) << sender.name;
    }
    QStringList stored;
    for (const QJsonValue& push : harness.server().context().store.pushes(10001)) {
        // A stored push holds its chat message as JSON text in the content field, so that text is
        // parsed again before the inner content can be read.
        stored << QJsonDocument::fromJson(push.toObject().value("content").toString().toUtf8())
                      .object()
                      .value("content")
                      .toString();
    }
    // One joined string checks the accepted senders, their order and the absence of the refused
    // one together.
    EXPECT_EQ(stored.join(", ").toStdString(),
              "customer service, another user, a customer of the contact sync");
}

// Every call that names the user it acts on answers 404 for one the data does not have, as a
// session or a push does, and leaves nothing behind for it.
TEST(ControlUsers, CallsOnAUserAnswerOnlyForUsersThatExist) {
    TempHome home;
    ServerHarness harness;
    const struct {
        const char* path;
        QJsonObject body;
    } calls[] = {
        {"/control/kick", {}},
        {"/control/disconnect", {}},
        {"/control/state", {{"state", 3}}},
        {"/control/syncclear", {}},
    };
    for (const auto& call : calls) {
        // The known user comes first in each pair, so a route that refused everybody would fail
        // too.
        for (const qint64 uid : {qint64(10001), qint64(424242)}) {
            QJsonObject body = call.body;
            body.insert("uid", uid);
            const auto answer = harness.http("POST", call.path, QJsonDocument(body).toJson(),
                                             {{"Content-Type", "application/json"}});
            EXPECT_EQ(answer.status, uid == 10001 ? 200 : 404) << call.path << " for " << uid;
        }
    }
    // The refused call for the unknown user must not have added a row here, so every row has to
    // belong to user 10001.
    for (const QJsonValue& row : harness.server().context().store.table(kSyncClearTable)) {
        EXPECT_EQ(row.toObject().value("uid").toInteger(), 10001);
    }
}

// GET messages answers a user's store a page at a time, oldest first, each message once; a page
// asked without a limit is bounded by count and by size.
TEST(ControlMessages, AUsersStoreIsAnsweredInPages) {
    constexpr qint64 kUid = 10001;
    ServerHarness harness;
    DataStore& store = harness.server().context().store;
    for (int i = 0; i < 5; ++i) {
        // Messages go directly into the store, and the running number in the content makes a lost,
        // repeated or misplaced one visible.
        store.addPush(kUid, {{"code", 5}, {"gid", 90001}, {"content", QString::number(i)}});
    }
    QStringList seen;
    // Zero lies before the first message; from then on each page's last value is the position the
    // next page starts after.
    qint64 after = 0;
    for (int pageNumber = 0; pageNumber < 3; ++pageNumber) {
        const QJsonObject page =
            harness.get(QStringLiteral("messages?uid=%1&after=%2&limit=2").arg(kUid).arg(after));
        for (const QJsonValue& message : page.value("messages").toArray()) {
            seen << message.toObject().value("content").toString();
        }
        after = page.value("last").toInteger();
        // Five messages at two a page come as 2, 2 and 1, so more is true for pages 0 and 1 and
        // false for page 2.
        EXPECT_EQ(page.value("more").toBool(), pageNumber < 2) << pageNumber;
    }
    EXPECT_EQ(seen, (QStringList{"0", "1", "2", "3", "4"}));
    // With neither limit nor position given, the page starts at the oldest message and holds all
    // five.
    EXPECT_EQ(harness.get(QStringLiteral("messages?uid=%1").arg(kUid)).value("messages").toArray().size(), 5);

    // By count: past a thousand messages, a page without a limit holds a thousand.
    for (int i = 5; i < 1001; ++i) {
        store.addPush(kUid, {{"code", 5}, {"gid", 90001}, {"content", QString::number(i)}});
    }
    // Even an explicit limit of 100000 is cut to 1000, and the one message left over keeps more
    // true.
    const QJsonObject counted = harness.get(QStringLiteral("messages?uid=%1&limit=100000").arg(kUid));
    EXPECT_EQ(counted.value("messages").toArray().size(), 1000);
    EXPECT_TRUE(counted.value("more").toBool());
    // By size: messages of 3 MiB come two to a page, and one larger than a page comes alone.
    constexpr qint64 kOther = 10002;
    // The letter takes one byte in UTF-8, so the text is 3 MiB in the answer as well.
    const QString big(3 * 1024 * 1024, QLatin1Char('x'));
    for (int i = 0; i < 3; ++i) {
        store.addPush(kOther, {{"code", 5}, {"gid", 90001}, {"content", big}});
    }
    store.addPush(kOther, {{"code", 5}, {"gid", 90001}, {"content", big + big + big}});
    QList<qsizetype> sizes;
    // Paging starts again from zero because the position reached so far was in the other user's
    // store.
    after = 0;
    // The bound of eight pages ends the loop if the position stops advancing while more stays
    // true.
    for (bool more = true; more && sizes.size() < 8;) {
        const QJsonObject page =
            harness.get(QStringLiteral("messages?uid=%1&after=%2").arg(kOther).arg(after));
        sizes << page.value("messages").toArray().size();
        after = page.value("last").toInteger();
        more = page.value("more").toBool();
    }
    // Two messages of 3 MiB fill the first page. The third comes alone because the 9 MiB one does
    // not fit beside it, and that one then comes alone although it exceeds a page, since otherwise
    // paging would never get past it.
    EXPECT_EQ(sizes, (QList<qsizetype>{2, 1, 1}));
}

TEST(ControlPush, AUidGivenAsAStringNamesTheSameUser) {
    TempHome home;
    ServerHarness harness;
    LinkClient client(harness.server().linkUrl());
    // The client has to be logged in before the push, because delivered is true only when there is
    // a connection to send it over.
    ASSERT_TRUE(client.logIn(10001, harness.issueSession(10001)));
    // Both uid and from are strings here, so the two fields must each be read as numbers for the
    // user and the sender to be found.
    const QJsonObject body{{"uid", "10001"}, {"from", "10002"}, {"type", 0}, {"content", "as strings"}};
    const auto answer = harness.http("POST", "/control/push", QJsonDocument(body).toJson(),
                                     {{"Content-Type", "application/json"}});
    EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_TRUE(answer.json().value("delivered").toBool());
    // The status and the delivered flag are the server's own word; this looks for the message in a
    // push frame that the client received.
    EXPECT_FALSE(client
                     .frame([](const QJsonObject& frame) {
                         return frame.value("t").toString() == "push" &&
                                frame.value("text").toString().contains("as strings");
                     })
                     .isEmpty());
}
