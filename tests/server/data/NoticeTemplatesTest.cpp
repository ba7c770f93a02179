// Notices of every card template pushed through the control API, and the demo accounts' notices.
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The content is JSON kept as text inside the push, so it is parsed a second time. Text that does
// not parse gives an empty object, which then fails the checks on its members.
QJsonObject contentOf(const QJsonObject& push) {
    return QJsonDocument::fromJson(push.value("content").toString().toUtf8()).object();
}

// Reads through the control API, as a tool outside the server would. The tests take the last
// element as the push just made, so they rely on the oldest coming first.
QJsonArray storedPushes(ServerHarness& harness, qint64 uid) {
    return harness.get(QStringLiteral("messages?uid=%1").arg(uid)).value("messages").toArray();
}

} // namespace

TEST(NoticeTemplates, EveryTemplatePushesAsANoticeWithOrWithoutItsLink) {
    ServerHarness harness;
    const QString base = harness.baseUrl().toString();
    for (const char* tpl : {"1", "2", "3", "4", "5", "8"}) {
        for (bool link : {true, false}) {
            const QJsonObject answer = harness.post(
                "notice/template", {{"uid", 10002}, {"template", tpl}, {"link", link}, {"msg_type", 9}});
            EXPECT_FALSE(answer.value("msgid").toString().isEmpty()) << tpl;
            const QJsonObject push = storedPushes(harness, 10002).last().toObject();
            EXPECT_EQ(push.value("code").toInt(), 2);
            const QJsonObject content = contentOf(push);
            EXPECT_EQ(content.value("tpl_id").toString(), tpl);
            EXPECT_EQ(content.value("msg_type").toInt(), 9);
            // Without a link the member must be absent altogether, not present and empty.
            EXPECT_EQ(content.contains("link_data"), link) << tpl;
            EXPECT_FALSE(content.value("tpl_data").toObject().isEmpty());
            EXPECT_GT(content.value("time").toDouble(), 0);
            // The whole content is searched as text, so a placeholder left at any depth of the
            // template data is found.
            EXPECT_FALSE(QJsonDocument(content).toJson().contains("{base}"))
                << "demo texts point at this server";
        }
    }
    // The banner of template 2 and the link rows of template 8.
    harness.post("notice/template", {{"uid", 10002}, {"template", "2"}});
    const QString banner = contentOf(storedPushes(harness, 10002).last().toObject())
                               .value("tpl_data")
                               .toObject()
                               .value("key_1")
                               .toObject()
                               .value("text")
                               .toString();
    EXPECT_TRUE(banner.startsWith(base));
    // The banner is a full address, but only its path is requested, from this same server: 200
    // shows that the picture it points at is really served.
    EXPECT_EQ(harness.http("GET", QUrl(banner).path()).status, 200);
    harness.post("notice/template", {{"uid", 10002}, {"template", "8"}});
    EXPECT_EQ(contentOf(storedPushes(harness, 10002).last().toObject())
                  .value("tpl_data")
                  .toObject()
                  .value("key_link")
                  .toArray()
                  .size(),
              2);
}

TEST(NoticeTemplates, UnknownTemplatesAndUsersAreRefused) {
    ServerHarness harness;
    // 7 is not among the templates pushed above, while the user is one that can receive notices,
    // so only the template can be the reason for the refusal.
    const QJsonObject unknown = harness.post("notice/template", {{"uid", 10002}, {"template", "7"}});
    EXPECT_TRUE(unknown.contains("error"));
    const QJsonObject noUser = harness.post("notice/template", {{"template", "1"}});
    EXPECT_TRUE(noUser.contains("error"));
    // The first request named this user, so a notice stored before its template was checked would
    // show up here.
    EXPECT_TRUE(storedPushes(harness, 10002).isEmpty());
}

TEST(NoticeTemplates, TheDemoServerGivesEveryUserANoticeOfEachTemplate) {
    TempHome home;
    PlatformServer::Options options;
    options.demoNotices = true;
    PlatformServer server(options);
    // Port 0 lets the system pick a free port, so this server and the plain one below can listen
    // at the same time.
    ASSERT_TRUE(server.listen(0));
    // Read straight from the store, since no harness runs here to ask over HTTP.
    const QJsonArray pushes = server.context().store.pushes(10003);
    QStringList templates;
    for (const QJsonValue& push : pushes) {
        templates << contentOf(push.toObject()).value("tpl_id").toString();
    }
    // Comparing the whole list also fixes the order and rules out a template given twice.
    EXPECT_EQ(templates, QStringList({"1", "2", "3", "4", "5", "8"}));
    // Without the option (tests), users start with nothing.
    PlatformServer plain(PlatformServer::Options{});
    ASSERT_TRUE(plain.listen(0));
    EXPECT_TRUE(plain.context().store.pushes(10003).isEmpty());
}
