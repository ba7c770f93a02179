#include "ApiRoutes.h"
#include "Clock.h"
#include "EventLoopGaps.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The parameters signed as the client signs them, and encoded as it encodes its forms.
QByteArray signedForm(QJsonObject params) {
    params.insert(QStringLiteral("token"), apiSignature(params));
    QByteArray body;
    for (auto it = params.begin(); it != params.end(); ++it) {
        body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(it.key()) + '=' +
                QUrl::toPercentEncoding(it.value().toString());
    }
    return body;
}

QByteArray formPost(const QByteArray& target, const QByteArray& body,
                    QList<QPair<QByteArray, QByteArray>> headers = {}) {
    headers.prepend({"Content-Type", "application/x-www-form-urlencoded"});
    headers.prepend({"Host", "127.0.0.1"});
    return RawHttpClient::request("POST", target, headers, body);
}

} // namespace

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

// A form of far more fields than a client sends is refused whole, at once; neither it nor a form of
// the most fields, each large, holds the server's thread: a ping sent beside it is answered, and
// the loop never stands still for long (a form of 200,000 fields held it for seconds).
TEST(ApiForms, AFormOfManyFieldsIsRefusedAndNoFormHoldsTheServer) {
    TempHome home;
    ServerHarness harness;
    // Signed, as the client would send it, where the server reads it whole.
    const auto signedFields = [](int count, const QString& value) {
        QJsonObject params{{"cmd", "test.form"}, {"uid", "0"}};
        for (int i = 0; i < count; ++i) {
            params.insert(QStringLiteral("f%1").arg(i), value);
        }
        return signedForm(params);
    };
    QByteArray manyFields = "cmd=test.form";
    for (int i = 0; i < 200'000; ++i) {
        manyFields += "&f" + QByteArray::number(i) + "=v";
    }
    const struct {
        const char* name;
        QByteArray body;
        int status;
        const char* msg;
    } cases[] = {
        {"200,000 fields", manyFields, 413, "表单字段太多（最多 1000 个）"},
        {"1,000 fields of 1 KiB", signedFields(997, QString(1024, QChar(u'x'))), 200, "接口不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient poster(harness.server().port());
        RawHttpClient pinger(harness.server().port());
        const EventLoopGaps gaps;
        poster.send(formPost("/api", c.body));
        pinger.send(RawHttpClient::request("GET", "/control/ping", {{"Host", "127.0.0.1"}}));
        const auto pong = pinger.response();
        ASSERT_TRUE(pong.has_value());
        EXPECT_EQ(pong->status, 200);
        const auto answer = poster.response();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->json().value("msg").toString().toStdString(), c.msg);
        EXPECT_LT(gaps.longestMs(), 1000);
    }
}

// A form posted by a page of another site is refused before it acts, as the control API refuses
// one; the server's own pages, and programs (which send no Origin), are answered.
TEST(ApiForms, OnlyTheServersOwnPagesAndProgramsReachTheApi) {
    TempHome home;
    ServerHarness harness;
    const QByteArray port = QByteArray::number(harness.server().port());
    const struct {
        const char* origin;
        int status;
    } cases[] = {
        {"http://evil.example", 403},   {"null", 403},
        {"http://127.0.0.1:1", 403},    {"", 200},
        {"http://127.0.0.1:PORT", 200}, {"http://localhost:PORT", 200},
    };
    for (const auto& c : cases) {
        const QByteArray origin = QByteArray(c.origin).replace("PORT", port);
        SCOPED_TRACE(origin.constData());
        const QList<QPair<QByteArray, QByteArray>> headers =
            origin.isEmpty() ? QList<QPair<QByteArray, QByteArray>>{}
                             : QList<QPair<QByteArray, QByteArray>>{{"Origin", origin}};
        for (const QByteArray& target :
             {QByteArray("/api"), QByteArray("/api?c=file&m=upFile&dataType=json")}) {
            RawHttpClient client(harness.server().port());
            client.send(formPost(target, signedForm({{"cmd", "test.origin"}, {"uid", "0"}}), headers));
            const auto answer = client.response();
            ASSERT_TRUE(answer.has_value()) << target.constData();
            EXPECT_EQ(answer->status, c.status) << target.constData();
        }
    }
    // Only the answered ones reached the interface.
    const QJsonArray seen =
        harness.get(QStringLiteral("requests?cmd=test.origin")).value("requests").toArray();
    EXPECT_EQ(seen.size(), 3);
}
