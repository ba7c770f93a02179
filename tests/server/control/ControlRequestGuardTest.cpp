/*
 * Sends hand-built HTTP requests to a running server and checks which ones the control API lets
 * in, judging by the Host, Origin and Content-Type headers. Every call opens its own connection,
 * and the expected outcome is either the normal answer or 403. Further tests cover reads, the
 * absence of side effects after a refusal, and a page route outside the control API that accepts a
 * foreign host.
 */
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

class ControlGuard : public ::testing::Test {
protected:
    RawHttpClient::Response call(const QByteArray& method, const QByteArray& target, const Headers& headers,
                                 const QByteArray& body = {}) {
        // The raw client sends the header list the test gives, which lets a case leave out Host or
        // set an Origin of its choice.
        RawHttpClient client(harness.server().port());
        client.send(RawHttpClient::request(method, target, headers, body));
        const auto response = client.response();
        EXPECT_TRUE(response.has_value());
        // A missing answer has already been recorded as a failure; the default response lets the
        // caller go on without reading an empty optional.
        return response.value_or(RawHttpClient::Response{});
    }
    // Host and Origin values are built from the port the server really listens on, since an origin
    // that differs in its port alone must be refused.
    QByteArray port() { return QByteArray::number(harness.server().port()); }

    TempHome home;
    ServerHarness harness;
};

} // namespace

// Each row departs from an accepted request in its headers while the body stays the same, so the
// status can depend on nothing else. An accepted Host may come without a port, and an accepted
// Content-Type may carry a charset.
TEST_F(ControlGuard, OnlyLoopbackHostsOwnOriginsAndJsonBodiesReachTheControlApi) {
    const QByteArray json = "application/json";
    const QByteArray body = R"({"uid":10001})";
    const struct {
        const char* name;
        Headers headers;
        int status;
    } cases[] = {
        {"a local program", {{"Host", "127.0.0.1:" + port()}, {"Content-Type", json}}, 200},
        {"localhost by name", {{"Host", "localhost:" + port()}, {"Content-Type", json}}, 200},
        {"the v6 loopback", {{"Host", "[::1]:" + port()}, {"Content-Type", json}}, 200},
        {"another loopback address",
         {{"Host", "127.0.0.2"}, {"Content-Type", "application/json; charset=utf-8"}},
         200},
        {"the server's own page",
         {{"Host", "127.0.0.1:" + port()}, {"Origin", "http://127.0.0.1:" + port()}, {"Content-Type", json}},
         200},
        {"a rebound name", {{"Host", "attacker.example:" + port()}, {"Content-Type", json}}, 403},
        {"a name that starts like localhost",
         {{"Host", "localhost.attacker.example"}, {"Content-Type", json}},
         403},
        {"no host at all", {{"Content-Type", json}}, 403},
        {"a page of another origin",
         {{"Host", "127.0.0.1:" + port()}, {"Origin", "http://attacker.example"}, {"Content-Type", json}},
         403},
        {"a page on another local port",
         {{"Host", "127.0.0.1:" + port()}, {"Origin", "http://127.0.0.1:1"}, {"Content-Type", json}},
         403},
        {"a sandboxed page",
         {{"Host", "127.0.0.1:" + port()}, {"Origin", "null"}, {"Content-Type", json}},
         403},
        {"a form post",
         {{"Host", "127.0.0.1:" + port()}, {"Content-Type", "application/x-www-form-urlencoded"}},
         403},
        {"a plain-text post", {{"Host", "127.0.0.1:" + port()}, {"Content-Type", "text/plain"}}, 403},
        {"no content type", {{"Host", "127.0.0.1:" + port()}}, 403},
    };
    for (const auto& c : cases) {
        const auto response = call("POST", "/control/session", c.headers, body);
        EXPECT_EQ(response.status, c.status) << c.name;
        // A refusal must not hand out a session in its body either, so the field has to be present
        // exactly when the status is 200.
        EXPECT_EQ(response.json().contains("session_id"), c.status == 200) << c.name;
    }
}

TEST_F(ControlGuard, AReadFromAForeignOriginIsRefusedToo) {
    // This read carries no Content-Type and is still answered, so the JSON rule that applies to
    // the posts above does not apply here. Host and Origin are checked for reads as well.
    EXPECT_EQ(call("GET", "/control/ping", {{"Host", "127.0.0.1:" + port()}}).status, 200);
    EXPECT_EQ(call("GET", "/control/requests", {{"Host", "evil.example"}}).status, 403);
    EXPECT_EQ(call("GET", "/control/messages?uid=10001",
                   {{"Host", "127.0.0.1:" + port()}, {"Origin", "http://evil.example"}})
                  .status,
              403);
}

TEST_F(ControlGuard, ARefusedPushStoresAndDeliversNothing) {
    // The sender and the fields are those of an ordinary chat message, so the refusal comes from
    // the headers and not from the body.
    const QByteArray push = R"({"uid":10001,"from":90001,"type":0,"content":"hi"})";
    EXPECT_EQ(call("POST", "/control/push",
                   {{"Host", "127.0.0.1:" + port()},
                    {"Content-Type", "text/plain"},
                    {"Origin", "http://evil.example"}},
                   push)
                  .status,
              403);
    // The status alone would not show whether the message was stored before the refusal, so the
    // user's store is read directly.
    EXPECT_TRUE(harness.server().context().store.pushes(10001).isEmpty());
}

TEST_F(ControlGuard, OtherRoutesKeepTheirOwnRules) {
    // The H5 pages and the messaging stand-in are called by pages and by the client itself.
    const auto page =
        call("GET", "/mobile/H5/index.html", {{"Host", "h5.example"}, {"Origin", "http://h5.example"}});
    // The same kind of foreign Host and Origin that gets 403 on a control path is accepted here,
    // so the guard must not be widened to all routes.
    EXPECT_EQ(page.status, 200);
}
