// The control API's answers that a test or a demo builds on.
#include "DataStore.h"
#include "LinkClient.h"
#include "PlatformServer.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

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
        if (session.isEmpty()) {
            session = answer.json().value("session_id").toString();
        }
    }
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
        for (const qint64 uid : {qint64(10001), qint64(424242)}) {
            QJsonObject body = call.body;
            body.insert("uid", uid);
            const auto answer = harness.http("POST", call.path, QJsonDocument(body).toJson(),
                                             {{"Content-Type", "application/json"}});
            EXPECT_EQ(answer.status, uid == 10001 ? 200 : 404) << call.name << " to " << uid;
        }
    }
    EXPECT_TRUE(harness.server().context().store.pushes(424242).isEmpty());
}
