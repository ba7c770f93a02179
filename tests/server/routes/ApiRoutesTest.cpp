#include "ApiRoutes.h"
#include "Clock.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(DelayedReply, HttpApiRepliesAreHeldOnTheTestClock) {
    TempHome home;
    ServerHarness harness;
    VirtualTimeScope virtualTime;
    harness.post(QStringLiteral("delay"), {{"cmd", "test.delayed"}, {"seconds", 5}});

    QJsonObject params{{"cmd", "test.delayed"}, {"uid", "0"}, {"ctype", "3"}, {"platform", "0"}};
    params.insert(QStringLiteral("token"), apiSignature(params));
    QUrlQuery form;
    for (auto it = params.begin(); it != params.end(); ++it) {
        form.addQueryItem(it.key(), it.value().toString());
    }
    RawHttpClient client(harness.server().port());
    client.send(RawHttpClient::request(
        "POST", "/api", {{"Host", "127.0.0.1"}, {"Content-Type", "application/x-www-form-urlencoded"}},
        form.query(QUrl::FullyEncoded).toUtf8()));

    EXPECT_FALSE(client.response(300).has_value());
    Clock::advance(4.9);
    EXPECT_FALSE(client.response(100).has_value());
    Clock::advance(0.1);
    const auto response = client.response();
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->json().value("msg").toString(), QStringLiteral("接口不存在"));
}
