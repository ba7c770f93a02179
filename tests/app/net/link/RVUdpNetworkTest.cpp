/*
 * Exercises the request client without a server: a test sends a request, then feeds the reply to
 * onResponce from another thread under the id it got back. The client looks up the pending request
 * by that id, reads the reply and answers the caller on the main thread, or raises a forced logout
 * for certain codes. The network object is shared by the whole process, so counts are compared
 * with a value taken beforehand or expected to return to zero. Signing and parameter text are
 * tested as plain functions.
 */
#include "RVUdpNetwork.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVNetworkNotifications.h"
#include "RVUdpConfig.h"
#include "RVUdpNetworkCallbackDelegate.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;

namespace {

// Collects what the client reports beside the caller's answer: business error codes as text, and
// log lines.
struct ErrorCodes : RVUdpNetworkCallbackDelegate {
    QStringList codes;
    QStringList logs;
    void udpNetworkCommonReqErrorCallback(const QString& code) override { codes << code; }
    void udpNetworkOutputLog(const QString& line) override { logs << line; }
};

// 99 is not among the statuses or codes expected below, so a field that was never written stands
// out.
struct Answer {
    int calls = 0;
    bool onMain = false;
    unsigned int status = 99;
    int code = 99;
    QString msg;
    QVariant data;
};

// The link's user for the length of a case.
struct SignedInAs {
    explicit SignedInAs(unsigned int uid) { RVUdpConfig::setupUid(uid); }
    // Runs on an early return from a failed ASSERT too, so later tests start with nobody signed
    // in.
    ~SignedInAs() { RVUdpConfig::setupUid(0); }
    // A copy would sign the user out when it was destroyed, while the original was still in scope.
    SignedInAs(const SignedInAs&) = delete;
    SignedInAs& operator=(const SignedInAs&) = delete;
};

// Requests go nowhere (no server is set), so the test plays the library and answers them itself,
// from another thread as the library would.
class RequestClient : public ::testing::Test {
protected:
    void SetUp() override { RVUdpNetwork::shared().setCallbackDelegate(&errors); }
    // The delegate is a member of the fixture and the network outlives it, so the pointer has to
    // be withdrawn here.
    void TearDown() override { RVUdpNetwork::shared().setCallbackDelegate(nullptr); }

    // Leaves a request pending and returns its id. The callback writes through the raw pointer, so
    // the Answer must stay alive until the request is answered or cancelled.
    int send(Answer* answer) {
        const int before = RVUdpNetwork::shared().pendingCount();
        const int id = RVUdpNetwork::shared().reqWithInterface(
            QStringLiteral("msg.member.msg.sync"), {{QStringLiteral("version"), QStringLiteral("1")}},
            [answer](unsigned int status, int code, const QString& msg, const QVariant& data) {
                ++answer->calls;
                answer->onMain = dispatch::isMainThread();
                answer->status = status;
                answer->code = code;
                answer->msg = msg;
                answer->data = data;
            });
        // The request is registered in the background after reqWithInterface returns; a reply
        // played before that would find nothing to answer.
        EXPECT_TRUE(waitFor([before] { return RVUdpNetwork::shared().pendingCount() == before + 1; }));
        return id;
    }

    static void replyFromLibraryThread(int id, unsigned int transport, const QString& text) {
        // Joining at once means onResponce has returned before the test goes on, so whatever it
        // left for the main thread is queued by then.
        std::thread([=] { RVUdpNetwork::shared().onResponce(unsigned(id), transport, text); }).join();
    }

    TempHome home;
    ErrorCodes errors;
};

TEST_F(RequestClient, RepliesAreReadIntoStatusCodeMessageAndData) {
    struct Case {
        const char* name;
        unsigned int transport;
        QString reply;
        unsigned int status;
        int code;
        QString msg;
        QVariant data;
        QStringList errorCodes;
    };
    // Status 3 covers every failure and the code tells them apart: -1 for transport trouble or an
    // empty reply, -2 for a reply that is not a JSON object, otherwise the server's own number.
    // Codes count the same as text or number, so "0" succeeds like 0. A reply without a code fails
    // with code 0 and is reported to the delegate as (null).
    const Case cases[] = {
        {"number 0", 0, R"({"code":0,"msg":"ok","data":{"n":1}})", 0, 0, "ok", QVariantMap{{"n", 1}}, {}},
        {"text 0", 0, R"({"code":"0","msg":"ok","data":[1,2]})", 0, 0, "ok", QVariantList{1, 2}, {}},
        {"business error",
         0,
         R"({"code":"20001","msg":"库存不足","data":null})",
         3,
         20001,
         "库存不足",
         QVariant::fromValue(nullptr),
         {"20001"}},
        {"no code", 0, R"({"msg":"?"})", 3, 0, "?", QVariant(), {"(null)"}},
        {"transport 1", 1, "", 3, -1, RVUdpNetwork::kParameterErrorText, QVariant(), {}},
        {"transport 2", 2, "", 3, -1, RVUdpNetwork::kTimeoutText, QVariant(), {}},
        {"empty reply", 0, "", 3, -1, RVUdpNetwork::kEmptyReplyText, QVariant(), {}},
        {"not JSON", 0, "<html>", 3, -2, RVUdpNetwork::kJsonErrorText, QVariant(), {}},
        {"JSON array", 0, "[0]", 3, -2, RVUdpNetwork::kJsonErrorText, QVariant(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.codes.clear();
        Answer answer;
        const int id = send(&answer);
        replyFromLibraryThread(id, c.transport, c.reply);
        EXPECT_EQ(answer.calls, 0) << "never inside the reply call";
        ASSERT_TRUE(waitFor([&] { return answer.calls == 1; }));
        EXPECT_TRUE(answer.onMain);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.msg, c.msg);
        EXPECT_EQ(answer.data, c.data);
        // Only codes read from a well-formed reply reach the delegate; transport and parse
        // failures leave the list empty.
        EXPECT_EQ(errors.codes, c.errorCodes);
        // A second reply for the same id is dropped.
        replyFromLibraryThread(id, 0, R"({"code":0})");
        processEvents();
        EXPECT_EQ(answer.calls, 1);
    }
}

TEST_F(RequestClient, OtherDeviceCodesRaiseTheForcedLogoutInsteadOfAnsweringTheCaller) {
    const SignedInAs user(10001);
    QObject context;
    int forcedLogouts = 0;
    QStringList texts;
    NotificationCenter::defaultCenter().addObserver(RVUserDidExistForReqErrorNotification, &context,
                                                    [&](const Notification& note) {
                                                        ++forcedLogouts;
                                                        texts << note.object.toString();
                                                    });
    // These codes take a separate path: the delegate still hears the code, but the caller's
    // callback is dropped and a notification goes out instead.
    const QStringList codes{"10002", "100010", "110105", "110111"};
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        Answer answer;
        const int id = send(&answer);
        const int before = forcedLogouts;
        replyFromLibraryThread(id, 0, QStringLiteral(R"({"code":%1,"msg":"异地登录"})").arg(code));
        ASSERT_TRUE(waitFor([&] { return forcedLogouts == before + 1; }));
        processEvents();
        // Events were processed after the notification, so an answer that was merely late would
        // have been counted.
        EXPECT_EQ(answer.calls, 0);
        EXPECT_EQ(errors.codes.last(), code);
        EXPECT_EQ(errors.logs.last(), QStringLiteral("UDP_CommonReq_接口请求异地登录"));
        // The server no longer takes the session: that is what the person is told.
        EXPECT_EQ(texts.last(), RVSignInExpiredText);
    }
    // Although no caller was answered, each request must have left the pending table.
    EXPECT_EQ(RVUdpNetwork::shared().pendingCount(), 0);
}

// The forced logout is for the session the request was made in: a late sync that was asked for
// as the user signed out, or before anyone signed in, must not greet the next screen with the
// another-device alert.
TEST_F(RequestClient, AnOtherDeviceCodeForcesNobodyOutWhenTheRequestsSessionHasEnded) {
    struct Case {
        const char* name;
        unsigned int uidWhenMade;
        unsigned int uidWhenAnswered;
        bool forcedLogout;
    };
    // A logout is forced only when the uid at sending equals the uid at answering and is not 0;
    // equality alone would let the made-for-nobody row through.
    const Case cases[] = {
        {"made and answered for the same user", 10001, 10001, true},
        {"made for nobody", 0, 0, false},
        {"made for nobody, answered after a sign-in", 0, 10001, false},
        {"the user signed out since", 10001, 0, false},
        {"another user signed in since", 10001, 10002, false},
    };
    QObject context;
    int forcedLogouts = 0;
    NotificationCenter::defaultCenter().addObserver(RVUserDidExistForReqErrorNotification, &context,
                                                    [&](const Notification&) { ++forcedLogouts; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forcedLogouts = 0;
        Answer answer;
        RVUdpConfig::setupUid(c.uidWhenMade);
        const int id = send(&answer);
        RVUdpConfig::setupUid(c.uidWhenAnswered);
        replyFromLibraryThread(id, 0, QStringLiteral(R"({"code":110111,"msg":"请先登录"})"));
        if (c.forcedLogout) {
            // Only the positive case can wait for a change. The others process events and then
            // check that nothing came.
            ASSERT_TRUE(waitFor([&] { return forcedLogouts > 0; }));
        }
        processEvents();
        // Checking for exactly 1 also catches a logout raised twice for one reply.
        EXPECT_EQ(forcedLogouts, c.forcedLogout ? 1 : 0);
        EXPECT_EQ(answer.calls, 0);
    }
    RVUdpConfig::setupUid(0);
    EXPECT_EQ(RVUdpNetwork::shared().pendingCount(), 0);
}

TEST_F(RequestClient, CancelledRequestIsNeverAnswered) {
    Answer answer;
    const int id = send(&answer);
    // The request is already registered here, because send waits for that; the next test covers a
    // cancel that may come sooner.
    RVUdpNetwork::shared().reqCancel(id);
    replyFromLibraryThread(id, 0, R"({"code":0})");
    processEvents();
    EXPECT_EQ(answer.calls, 0);
}

TEST_F(RequestClient, RequestCancelledRightAfterItWasMadeIsNeverAnswered) {
    auto& network = RVUdpNetwork::shared();
    const int before = network.pendingCount();
    Answer answer;
    // Goes around send on purpose: without its wait, the cancel can overtake the background step
    // that registers the request.
    const int id = network.reqWithInterface(
        QStringLiteral("msg.member.msg.sync"), {},
        [&answer](unsigned int, int, const QString&, const QVariant&) { ++answer.calls; });
    network.reqCancel(id);
    // Whatever the request left to run in the background has run by now.
    QThreadPool::globalInstance()->waitForDone();
    // An unchanged count shows that the background step did not register the request after its
    // cancel.
    EXPECT_EQ(network.pendingCount(), before);
    replyFromLibraryThread(id, 0, R"({"code":0})");
    processEvents();
    EXPECT_EQ(answer.calls, 0);
}

TEST_F(RequestClient, IdsAreConsecutiveAndAnEmptyInterfaceSendsNothing) {
    Answer first;
    Answer second;
    const int a = send(&first);
    const int b = send(&second);
    EXPECT_EQ(b, a + 1);
    EXPECT_GE(a, 1);
    // The upper bound allows for ids that start as high as 100000000 and for 1000 more taken
    // earlier in the same run.
    EXPECT_LE(a, 100000000 + 1000);
    // An empty interface name is refused with -1, which cannot be a real id as those start at 1,
    // and the refusal is logged.
    EXPECT_EQ(RVUdpNetwork::shared().reqWithInterface(QString(), {}, {}), -1);
    EXPECT_EQ(errors.logs.last(), QStringLiteral("UDP_CommonReq_Interface = nil!!!"));
    // Both callbacks point at locals of this test, so the requests are cancelled before those go
    // out of scope.
    RVUdpNetwork::shared().reqCancel(a);
    RVUdpNetwork::shared().reqCancel(b);
}

// The signature is the upper-case MD5 of each key followed by its value, in sorted order, with the
// mix-in before and after. The parameters b=2 and a=1 become a1b2 whether a value is text or a
// number.
TEST(RequestSigning, SortsKeysWithNumbersAsNumbersAndWrapsInTheMixIn) {
    TempHome home;
    auto md5 = [](const QString& text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex())
            .toUpper();
    };
    EXPECT_EQ(RVUdpNetwork::secretKeyWithParamer({{"b", "2"}, {"a", 1}}), md5("rorfyczah3c1waounqvu"));
    // Plain text order would put k10 before k2; comparing the digits as numbers puts k2 first.
    EXPECT_EQ(RVUdpNetwork::secretKeyWithParamer({{"k10", "x"}, {"k2", "y"}}),
              md5("rovikmixk2yk10xrovikmix"));
    // No parameters still yield a signature, that of the mix-in written twice, so the caller needs
    // no special case.
    EXPECT_EQ(RVUdpNetwork::secretKeyWithParamer({}), md5("rovikmixrovikmix"));
    EXPECT_EQ(RVUdpNetwork::secretKeyWithParamer({}).size(), 32);
}

// An empty map gives an empty string rather than an empty JSON object, and other maps are indented
// by four spaces.
TEST(RequestText, ParametersArePrettyPrintedJsonAndNoneIsEmpty) {
    EXPECT_EQ(RVUdpNetwork::stringWithDictionary({}), QString());
    const QString text = RVUdpNetwork::stringWithDictionary({{"uid", "7"}});
    EXPECT_TRUE(text.contains(QStringLiteral("\n    \"uid\": \"7\"")));
}

TEST(RequestText, ParameterTextIsExactlyWhatQJsonDocumentWritesIndented) {
    // The rows cover what a hand-written writer could get wrong: key order, escapes for quotes,
    // backslashes and control characters, text outside ASCII, and values that are not strings.
    // Here a10 sorts before a2, by plain text order, unlike in the signature.
    const QVariantMap cases[] = {
        {{"uid", "7"}},
        {{"version", "12"}, {"page", "1"}, {"Size", "20"}, {"a10", "x"}, {"a2", "y"}},
        {{"content", "引号\" 反斜杠\\ 换行\n 制表\t \u0001 😀"}, {"guid", ""}},
        {{"名字", "张三"}, {"😀", "emoji key"}, {"z", "last"}},
        {{"count", 3}, {"text", "mixed with a number"}},
        {{"flag", true}, {"list", QVariantList{1, "a"}}},
    };
    for (const QVariantMap& paramer : cases) {
        SCOPED_TRACE(paramer.firstKey().toStdString());
        EXPECT_EQ(RVUdpNetwork::stringWithDictionary(paramer),
                  QString::fromUtf8(
                      QJsonDocument(QJsonObject::fromVariantMap(paramer)).toJson(QJsonDocument::Indented)));
    }
}

} // namespace

// At launch the replies wait for the first frame; once it is shown they come in the order they
// arrived, the held ones before any that came after.
TEST_F(RequestClient, RepliesWaitForTheFirstFrameWhileTheLaunchHoldsIt) {
    Answer first;
    Answer second;
    const int firstId = send(&first);
    const int secondId = send(&second);
    // Both requests are registered by now, so closing the gate affects only the delivery of their
    // replies.
    dispatch::holdUntilFirstFrame();
    replyFromLibraryThread(firstId, 0, R"({"code":0,"msg":"first"})");
    // Running the event loop with the gate closed shows that the reply is really held and not just
    // waiting for its turn.
    processEvents();
    EXPECT_EQ(first.calls, 0);

    dispatch::openFirstFrameGate();
    // The second reply arrives after the gate opens, so one answer comes from the held ones and
    // the other by the normal route.
    replyFromLibraryThread(secondId, 0, R"({"code":0,"msg":"second"})");
    ASSERT_TRUE(waitFor([&] { return first.calls == 1 && second.calls == 1; }));
    EXPECT_EQ(first.msg, "first");
    EXPECT_EQ(second.msg, "second");
}
