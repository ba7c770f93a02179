/*
 * Drives the network layer's static API against a local HTTP server and checks both what goes over
 * the wire and what comes back to the completions. The fixture points RVNetwork at that server,
 * whose /api handler answers from fixture fields, so a test sets the reply first, makes the
 * request, then waits until the completion has run. Requests are judged by decoding the recorded
 * form and recomputing its signature, replies by the status, code, message and data handed over.
 * Further tests cover forced logout, uploads, downloads with their redirects, the thread that
 * converts replies, and which addresses count as the platform server's own.
 */
#include "HttpTestServer.h"

#include "RVAccountDBHelper.h"
#include "RVNetwork.h"
#include "RVNetworkIdentity.h"
#include "RVSignedInAccount.h"

#include "AppConfig.h"
#include "NotificationCenter.h"
#include "RVNetworkNotifications.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>

using testing_support::TempHome;
using testing_support::waitFor;

namespace {

// What a completion delivered. The done flag starts false and is set together with the other
// fields, so a wait on it cannot confuse "not answered yet" with an answer whose status is false
// and code is 0.
struct Answer {
    bool done = false;
    bool status = false;
    int code = 0;
    QString msg;
    QVariant data;
};

// Decodes a form body into a map. The body is percent-encoded, hence plain ASCII, so Latin-1 reads
// it unchanged and FullyDecoded then restores the original characters. A key sent twice keeps its
// last value, because insert overwrites.
QMap<QString, QString> formOf(const QByteArray& body) {
    QMap<QString, QString> fields;
    for (const auto& [key, value] : QUrlQuery(QString::fromLatin1(body)).queryItems(QUrl::FullyDecoded)) {
        fields.insert(key, value);
    }
    return fields;
}

// Computes the signature independently of the layer: the text is wrapped in the salt on both
// sides, encoded as UTF-8, hashed with MD5 and written as upper-case hex. For the text "a2xa10y"
// the hashed input is salt, a2xa10y, salt. The salt comes from the configuration, with a fallback
// when none is set there.
QString expectedSignature(const QString& text) {
    const QString salt = AppConfig::string(QStringLiteral("signSalt"), QStringLiteral("rovikmix"));
    return QString::fromLatin1(
               QCryptographicHash::hash((salt + text + salt).toUtf8(), QCryptographicHash::Md5).toHex())
        .toUpper();
}

// Googletest builds a new fixture object for each test, so the reply fields below start from their
// defaults each time and a test changes just the ones it cares about.
class RVNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        RVNetwork::setupServer(server.url(QStringLiteral("/")));
        // The handler reads the reply fields when a request arrives, not when it is registered, so
        // a test can change them between requests without registering again. They must be set
        // before the request is made.
        server.on(QStringLiteral("/api"), [this](const HttpTestServer::Request& request) {
            // Uploads and interface calls share the /api path, and the query alone tells them
            // apart. Without this branch an upload would be answered with the interface envelope.
            if (request.query.contains("m=upFile")) {
                return HttpTestServer::Reply{200, {}, uploadReply};
            }
            return HttpTestServer::Reply{replyStatus, {}, replyBody};
        });
    }
    // The identity source, the signed-in account and the server address are set through static
    // calls and outlive the fixture object. Clearing them keeps one test's user or server from
    // leaking into the next.
    void TearDown() override {
        RVNetworkIdentity::installSource(nullptr);
        RVSignedInAccount::replace(nullptr);
        RVNetwork::setupServer(QUrl());
    }

    // Starts the request and returns at once; the caller waits for done. The lambda holds its own
    // shared pointer, so if a failed assertion ends the test early, a late completion still writes
    // into a live Answer.
    std::shared_ptr<Answer> call(const QVariantMap& paramer = {}) {
        auto answer = std::make_shared<Answer>();
        RVNetwork::reqWithMethod(QStringLiteral("customer.getSellerCustomerGroupList"), paramer, true,
                                 [answer](bool status, int code, const QString& msg, const QVariant& data) {
                                     *answer = Answer{true, status, code, msg, data};
                                 });
        return answer;
    }

    // Decodes the last recorded /api request, or gives an empty map when there was none, so a
    // missing request shows up as failed expectations rather than a crash on back().
    QMap<QString, QString> lastForm() const {
        const auto seen = server.requestsFor(QStringLiteral("/api"));
        return seen.empty() ? QMap<QString, QString>{} : formOf(seen.back().body);
    }

    // Declared before the server, so the temporary home is set up first and is torn down after the
    // server is gone.
    TempHome home;
    HttpTestServer server;
    int replyStatus = 200;
    // A well-formed envelope by default, so tests that look just at the outgoing request still get
    // a completion.
    QByteArray replyBody = R"({"code":0,"msg":"ok","data":{"list":[]}})";
    QByteArray uploadReply;
};

} // namespace

// With nobody signed in the uid goes out as 0. The signed text is each key followed directly by
// its value, keys in order and without separators: cmd and its name, ctype3, platform0,
// rowCount500, uid0. The token is not part of it, since it carries the result.
TEST_F(RVNetworkTest, SignsTheCommonParametersWithNobodySignedIn) {
    auto answer = call(QVariantMap{{QStringLiteral("rowCount"), QStringLiteral("500")}});
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    const auto form = lastForm();
    EXPECT_EQ(form.value(QStringLiteral("cmd")), QStringLiteral("customer.getSellerCustomerGroupList"));
    EXPECT_EQ(form.value(QStringLiteral("uid")), QStringLiteral("0"));
    EXPECT_EQ(form.value(QStringLiteral("ctype")), QStringLiteral("3"));
    EXPECT_EQ(form.value(QStringLiteral("platform")), QStringLiteral("0"));
    // These keys must be absent, not sent empty: a key sent with an empty value would still put
    // its name into the signed text.
    EXPECT_FALSE(form.contains(QStringLiteral("session_token")));
    EXPECT_FALSE(form.contains(QStringLiteral("seller_id")));
    EXPECT_EQ(form.value(QStringLiteral("token")),
              expectedSignature(
                  QStringLiteral("cmdcustomer.getSellerCustomerGroupListctype3platform0rowCount500uid0")));
    EXPECT_EQ(server.requestsFor(QStringLiteral("/api")).back().method, QByteArray("POST"));
}

// Merging and signing have a fixed order: the identity's values replace the caller's, the
// signature is taken over the result including the caller's token, and the token field is then
// overwritten with that signature. Signing after the overwrite, or dropping the caller's token
// first, would give another hash.
TEST_F(RVNetworkTest, TheAccountOverridesCallerKeysAndACallerTokenIsSignedThenReplaced) {
    const QVariantMap paramer{{QStringLiteral("seller_id"), QStringLiteral("caller")},
                              {QStringLiteral("token"), QStringLiteral("mine")},
                              {QStringLiteral("current"), QStringLiteral("1")}};
    struct Row {
        RVNetworkIdentity identity;
        QString sellerSent;
        QString signedText;
    };
    // The first identity has seller 7, so "caller" is replaced both in the form and in the signed
    // text. The second has no seller, so the caller's seller_id stays. In both, "tokenmine" is
    // signed although "mine" is not what is sent as the token.
    const Row rows[] = {
        {{10001, QStringLiteral("s1"), QStringLiteral("7")},
         QStringLiteral("7"),
         QStringLiteral("cmdcustomer.getSellerCustomerGroupListctype3current1platform0seller_id7session_"
                        "tokens1tokenmineuid10001")},
        {{10002, QStringLiteral("s2"), QString()},
         QStringLiteral("caller"),
         QStringLiteral("cmdcustomer.getSellerCustomerGroupListctype3current1platform0seller_idcallersession_"
                        "tokens2tokenmineuid10002")},
    };
    for (const auto& row : rows) {
        // The source gets its own copy of the identity, so it does not depend on the loop
        // variable.
        RVNetworkIdentity::installSource([identity = row.identity] { return identity; });
        auto answer = call(paramer);
        ASSERT_TRUE(waitFor([&] { return answer->done; }));
        const auto form = lastForm();
        EXPECT_EQ(form.value(QStringLiteral("seller_id")), row.sellerSent);
        EXPECT_EQ(form.value(QStringLiteral("session_token")), row.identity.sessionId);
        EXPECT_EQ(form.value(QStringLiteral("token")), expectedSignature(row.signedText));
    }
}

// Without a source of its own the layer speaks for the account manager's current account, never
// for a row of the account table that merely says it is signed in.
TEST_F(RVNetworkTest, WithoutASourceTheSignedInAccountSpeaks) {
    // This row claims to be signed in, but no account has been made current. The first request
    // must therefore go out with uid 0 and no session token, despite the table.
    RVAccount stale;
    stale.uid = 10009;
    stale.sessionId = QStringLiteral("stale");
    stale.isLogin = 1;
    ASSERT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(stale));
    auto answer = call();
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    auto form = lastForm();
    EXPECT_EQ(form.value(QStringLiteral("uid")), QStringLiteral("0"));
    EXPECT_FALSE(form.contains(QStringLiteral("session_token")));

    // Making an account current is enough to change the next request: the table is left alone, and
    // uid, session and seller now come from this object.
    auto seller = std::make_shared<RVAccountSellerItem>();
    seller->sellerId = QStringLiteral("5");
    auto account = std::make_shared<RVAccount>();
    account->uid = 10003;
    account->sessionId = QStringLiteral("s3");
    account->sellerInfo = seller;
    RVSignedInAccount::replace(account);
    answer = call();
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    form = lastForm();
    EXPECT_EQ(form.value(QStringLiteral("uid")), QStringLiteral("10003"));
    EXPECT_EQ(form.value(QStringLiteral("session_token")), QStringLiteral("s3"));
    EXPECT_EQ(form.value(QStringLiteral("seller_id")), QStringLiteral("5"));
}

TEST_F(RVNetworkTest, KeysSortWithDigitRunsByValueAndUpperCaseFirst) {
    // Plain character order would put a10 before a2, as 1 sorts before 2. Comparing digit runs as
    // numbers gives 2 before 10, so the signed text is a2x then a10y.
    EXPECT_EQ(RVNetwork::secretKeyWithParamer({{QStringLiteral("a10"), QStringLiteral("y")},
                                               {QStringLiteral("a2"), QStringLiteral("x")}}),
              expectedSignature(QStringLiteral("a2xa10y")));
    // Upper case sorts before lower case, so Z comes before a; a case-insensitive sort would
    // reverse them and change the hash. Number values are signed as their decimal text.
    EXPECT_EQ(RVNetwork::secretKeyWithParamer({{QStringLiteral("a"), 1}, {QStringLiteral("Z"), 2}}),
              expectedSignature(QStringLiteral("Z2a1")));
    // With no parameters a signature is still produced, over the salt written twice with nothing
    // between.
    EXPECT_EQ(RVNetwork::secretKeyWithParamer({}), expectedSignature(QString()));
}

// The status tells whether an envelope was read, not whether the interface succeeded: code 7 still
// arrives with status true. An unreadable reply gives status false with -2 and a fixed text, while
// an unreachable server gives -1.
TEST_F(RVNetworkTest, RepliesReachTheCompletionAsEnvelopeOrFixedFailure) {
    struct Row {
        int status;
        QByteArray body;
        bool expectedStatus;
        int expectedCode;
        QString expectedMsg;
    };
    // The body decides, not the HTTP status: a 500 carrying an envelope is passed on as one, a 502
    // carrying HTML is a format error. A missing code counts as 0 and a missing msg as empty, but
    // a code that is present and null is refused. Whole numbers in strings are accepted, negative
    // ones too; 99999999999 is refused because it exceeds the 32-bit limit of 2147483647.
    const std::vector<Row> rows = {
        {200, R"({"code":0,"msg":"ok","data":{"a":1}})", true, 0, QStringLiteral("ok")},
        {200, R"({"code":"7","msg":"没有权限"})", true, 7, QStringLiteral("没有权限")},
        {200, R"({"data":[1]})", true, 0, QString()},
        {500, R"({"code":1,"msg":"busy"})", true, 1, QStringLiteral("busy")},
        {200, "not json", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, "", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, "[1,2]", false, -2, RVNetwork::kReplyFormatErrorText},
        {502, "<html>bad gateway</html>", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":"-3","msg":"m"})", true, -3, QStringLiteral("m")},
        // A code that is not a whole number is no envelope, never a success.
        {200, R"({"code":"10002x","msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":"","msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":" 0","msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":"0.5","msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":1.5,"msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":true,"msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":null,"msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
        {200, R"({"code":"99999999999","msg":"m"})", false, -2, RVNetwork::kReplyFormatErrorText},
    };
    // The body is appended to each failure message, because all rows run through the same
    // expectations and the line number alone would not tell which one failed.
    for (const auto& row : rows) {
        replyStatus = row.status;
        replyBody = row.body;
        auto answer = call();
        ASSERT_TRUE(waitFor([&] { return answer->done; })) << row.body.constData();
        EXPECT_EQ(answer->status, row.expectedStatus) << row.body.constData();
        EXPECT_EQ(answer->code, row.expectedCode) << row.body.constData();
        EXPECT_EQ(answer->msg, row.expectedMsg) << row.body.constData();
    }
    replyBody = R"({"code":0,"data":{"list":[{"sg_id":3}]}})";
    auto answer = call();
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    // The chained lookups give empty values when a level is missing, so a lost list or key ends in
    // 0 and fails against 3 instead of crashing.
    EXPECT_EQ(answer->data.toMap()
                  .value(QStringLiteral("list"))
                  .toList()
                  .value(0)
                  .toMap()
                  .value(QStringLiteral("sg_id"))
                  .toInt(),
              3);

    // Nothing is expected to listen on this port, so the connection itself fails and no reply
    // exists to parse. That must stay distinguishable from a bad reply: -1 with the request-failed
    // text, not -2.
    RVNetwork::setupServer(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    auto unreachable = call();
    ASSERT_TRUE(waitFor([&] { return unreachable->done; }));
    EXPECT_FALSE(unreachable->status);
    EXPECT_EQ(unreachable->code, -1);
    EXPECT_EQ(unreachable->msg, RVNetwork::kRequestFailedText);
}

// The requester must hear the answer before the logout is announced, so both handlers write to one
// list and its order is compared. The code is recognised both as a number and as a string.
TEST_F(RVNetworkTest, CodeOtherDeviceForcesLogoutAfterTheCompletion) {
    RVNetworkIdentity::installSource([] { return RVNetworkIdentity{10001, QStringLiteral("s1"), {}}; });
    QObject context;
    QStringList events;
    NotificationCenter::defaultCenter().addObserver(
        RVUserDidExistForReqErrorNotification, &context, [&](const Notification& note) {
            events << QStringLiteral("logout");
            // The session ended: nobody need have
            // signed in elsewhere.
            EXPECT_EQ(note.object.toString(), RVSignInExpiredText);
        });
    // The second body has the code as a string and no msg. The observer's check on the note's text
    // holds for both bodies, so the announced text does not come from the server's msg.
    for (const QByteArray& body :
         {QByteArray(R"({"code":10002,"msg":"elsewhere"})"), QByteArray(R"({"code":"10002"})")}) {
        replyBody = body;
        events.clear();
        RVNetwork::reqWithMethod(QStringLiteral("x"), {}, true,
                                 [&](bool status, int code, const QString&, const QVariant&) {
                                     // The bool is formatted as a number, hence the 1 in
                                     // "completion 1 10002": the envelope was read, even though
                                     // its code ends the session.
                                     events << QStringLiteral("completion %1 %2").arg(status).arg(code);
                                 });
        ASSERT_TRUE(waitFor([&] { return events.size() == 2; })) << body.constData();
        EXPECT_EQ(events, (QStringList{QStringLiteral("completion 1 10002"), QStringLiteral("logout")}));
    }
    // A different code with a similar look must not be taken for the other-device code. Since the
    // absence of an event cannot be waited for, the event loop is run on after the completion to
    // give a wrong logout time to appear.
    replyBody = R"({"code":100010})";
    events.clear();
    auto other = call();
    ASSERT_TRUE(waitFor([&] { return other->done; }));
    testing_support::processEvents(5);
    EXPECT_TRUE(events.isEmpty());
}

// Like the link's replies: a late "signed in elsewhere" for a session that has ended since, or
// for a request made before anyone signed in, must not force out whoever is signed in now.
TEST_F(RVNetworkTest, CodeOtherDeviceForcesNobodyOutWhenTheRequestsSessionHasEnded) {
    // One situation: who was signed in when the request was made, who is when the reply arrives,
    // and whether a logout may follow.
    struct Case {
        const char* name;
        RVNetworkIdentity whenMade;
        RVNetworkIdentity whenAnswered;
        bool forcedLogout;
    };
    const RVNetworkIdentity nobody;
    const RVNetworkIdentity first{10001, QStringLiteral("s1"), {}};
    // A logout needs a signed-in identity at the start and the same session at the end. Two empty
    // identities are equal yet force nobody out, and the last row keeps uid 10001 but changes the
    // session from s1 to s3, so comparing uids alone would give the wrong result.
    const Case cases[] = {
        {"made and answered in the same session", first, first, true},
        {"made for nobody", nobody, nobody, false},
        {"made for nobody, answered after a sign-in", nobody, first, false},
        {"the user signed out since", first, nobody, false},
        {"another user signed in since", first, {10002, QStringLiteral("s2"), {}}, false},
        {"the same user signed in again since", first, {10001, QStringLiteral("s3"), {}}, false},
    };
    QObject context;
    int forcedLogouts = 0;
    NotificationCenter::defaultCenter().addObserver(RVUserDidExistForReqErrorNotification, &context,
                                                    [&](const Notification&) { ++forcedLogouts; });
    replyBody = R"({"code":10002,"msg":"elsewhere"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forcedLogouts = 0;
        // The source reads through this shared pointer on every call, so assigning to it after the
        // request has started changes who is signed in without installing another source.
        auto identity = std::make_shared<RVNetworkIdentity>(c.whenMade);
        RVNetworkIdentity::installSource([identity] { return *identity; });
        auto answer = std::make_shared<Answer>();
        RVNetwork::reqWithMethod(QStringLiteral("x"), {}, true,
                                 [answer](bool status, int code, const QString& msg, const QVariant& data) {
                                     *answer = Answer{true, status, code, msg, data};
                                 });
        *identity = c.whenAnswered; // the request has gone out with the identity it was made for
        ASSERT_TRUE(waitFor([&] { return answer->done; }));
        testing_support::processEvents(5);
        // The completion receives the code in every case; only the logout depends on the session.
        EXPECT_EQ(answer->code, RVNetwork::kOtherDeviceCode);
        EXPECT_EQ(forcedLogouts, c.forcedLogout ? 1 : 0);
    }
}

// The upload reply is not the usual envelope but an object with img_path. That relative path is
// joined to the server's base: "2019/a.png" becomes the base, a slash and 2019/a.png. An empty
// path or a body that is not JSON counts as a failed upload.
TEST_F(RVNetworkTest, UploadAnswersTheFileUrlBesideTheApiPath) {
    const QString path = home.path() + QStringLiteral("/a.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png bytes");
    file.close();
    auto account = std::make_shared<RVAccount>();
    account->uid = 10003;
    account->sessionId = QStringLiteral("s3");
    RVSignedInAccount::replace(account);
    struct Row {
        QByteArray reply;
        bool success;
        QString urlOrMessage;
    };
    const QString base = server.url(QString()).toString();
    const std::vector<Row> rows = {
        {R"({"img_path":"2019/a.png"})", true, base + QStringLiteral("/2019/a.png")},
        {R"({"img_path":""})", false, RVNetwork::kUploadFailedText},
        {"oops", false, RVNetwork::kUploadFailedText},
    };
    for (const auto& row : rows) {
        uploadReply = row.reply;
        bool done = false;
        bool success = false;
        QString text;
        // The extra text starts with its own ampersand because it is appended to the fixed query,
        // as the expected query below shows.
        RVNetwork::reqForUploadWithFilepath(path, QStringLiteral("&dir=chat"), nullptr,
                                            [&](bool ok, const QString& url, const QString& message) {
                                                done = true;
                                                success = ok;
                                                text = ok ? url : message;
                                            });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(success, row.success) << row.reply.constData();
        EXPECT_EQ(text, row.urlOrMessage) << row.reply.constData();
    }
    // Each row sent the same file and parameters, so looking at the last request is enough.
    const auto sent = server.requestsFor(QStringLiteral("/api")).back();
    EXPECT_EQ(sent.query, QByteArray("c=file&m=upFile&dataType=json&dir=chat"));
    // The part carries just the file's name, not its local path, and its type is text/plain even
    // for a .png.
    EXPECT_TRUE(sent.body.contains("name=\"filename\"; filename=\"a.png\""));
    EXPECT_TRUE(sent.body.contains("Content-Type: text/plain"));
    // The file host stores only for a session: it goes along as form fields.
    EXPECT_TRUE(sent.body.contains("name=\"session_token\"\r\n\r\ns3\r\n")) << sent.body.constData();
    EXPECT_TRUE(sent.body.contains("name=\"uid\"\r\n\r\n10003\r\n"));

    // With no server and an empty upload address there is nowhere to send the file. The call then
    // returns null instead of a request.
    RVNetwork::setupServer(QUrl());
    AppConfig::setOverride(QStringLiteral("httpFileUploadUrl"), QString());
    bool refused = false;
    EXPECT_EQ(RVNetwork::reqForUploadWithFilepath(path, {}, nullptr,
                                                  [&](bool ok, const QString&, const QString& message) {
                                                      refused = !ok && message == RVNetwork::kNoFileHostText;
                                                  }),
              nullptr);
    // The refusal is not delivered inside the call but later, through the event loop. Callers may
    // thus rely on the completion running after the call has returned, even when no request was
    // started.
    EXPECT_FALSE(refused);
    ASSERT_TRUE(waitFor([&] { return refused; }));
}

TEST_F(RVNetworkTest, DownloadIntoAFolderAnswersNoData) {
    server.on(QStringLiteral("/files/v.amr"),
              [](const auto& request) { return HttpTestServer::fileReply(request, "voice", "\"1\""); });
    // The target is an existing directory, so the file takes its name from the last part of the
    // address and lands as v.amr inside it.
    const QString folder = home.path() + QStringLiteral("/voices");
    QDir().mkpath(folder);
    bool done = false;
    bool success = false;
    // Both start true so that the false expected below can come only from the completion having
    // set them.
    bool hasData = true;
    bool hasError = true;
    RVNetwork::reqForDownloadWithUrl(
        server.url(QStringLiteral("/files/v.amr")).toString(), folder, nullptr,
        [&](bool ok, const std::optional<QByteArray>& data, const std::optional<RVNetworkError>& error) {
            done = true;
            success = ok;
            hasData = data.has_value();
            hasError = error.has_value();
        });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(success);
    EXPECT_FALSE(hasData);
    EXPECT_FALSE(hasError);
    QFile landed(folder + QStringLiteral("/v.amr"));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), QByteArray("voice"));
}

// A download the client makes by itself is held to the platform server's origin, its address and
// every redirect's: nothing is asked elsewhere, at another port, under another name of the
// machine, or of another program at another loopback address on the platform's port. One the
// person asked for follows its redirects anywhere on the web.
TEST_F(RVNetworkTest, ADownloadHeldToThePlatformServerFollowsNoRedirectAway) {
    using Reach = RVNetwork::Reach;
    const QString file = QStringLiteral("/files/v.amr");
    HttpTestServer elsewhere;
    // This server has the platform server's port and differs from it just in the loopback address,
    // so a check of the port alone would let it through. Not every machine accepts that address,
    // hence the check that it is listening.
    HttpTestServer alias(QHostAddress(QStringLiteral("127.0.0.2")), server.port());
    ASSERT_TRUE(alias.isListening());
    // All three hosts serve the same file, so a redirect wrongly followed would succeed and be
    // counted, rather than fail for some other reason.
    for (HttpTestServer* host : {&server, &elsewhere, &alias}) {
        host->on(file,
                 [](const auto& request) { return HttpTestServer::fileReply(request, "voice", "\"1\""); });
    }
    QUrl byName = server.url(file);
    byName.setHost(QStringLiteral("localhost"));
    // Registers a 302 on the platform server and returns its address. The destination is captured
    // by value because the handler runs after this lambda has returned.
    const auto redirect = [this](const QString& path, const QUrl& to) {
        server.on(path, [to](const auto&) {
            return HttpTestServer::Reply{302, {{"Location", to.toEncoded()}}, "<a>moved</a>"};
        });
        return server.url(path);
    };
    // The rows are initialised in order, and that matters: the last one reuses /r/elsewhere, which
    // the second row registers. The refused rows cover both redirects and addresses that are out
    // of reach from the start.
    const struct {
        const char* name;
        QUrl address;
        Reach reach;
        HttpTestServer* landsFrom; // null: refused before anything is asked elsewhere
    } rows[] = {
        {"to the platform server", redirect(QStringLiteral("/r/own"), server.url(file)), Reach::OwnServerOnly,
         &server},
        {"elsewhere", redirect(QStringLiteral("/r/elsewhere"), elsewhere.url(file)), Reach::OwnServerOnly,
         nullptr},
        {"to another loopback address", redirect(QStringLiteral("/r/alias"), alias.url(file)),
         Reach::OwnServerOnly, nullptr},
        {"to the machine's name", redirect(QStringLiteral("/r/name"), byName), Reach::OwnServerOnly, nullptr},
        {"an address elsewhere", elsewhere.url(file), Reach::OwnServerOnly, nullptr},
        {"an address at another loopback address", alias.url(file), Reach::OwnServerOnly, nullptr},
        {"elsewhere, asked for by the person", elsewhere.url(file), Reach::AnyWebAddress, &elsewhere},
        {"redirected elsewhere, asked for by the person", server.url(QStringLiteral("/r/elsewhere")),
         Reach::AnyWebAddress, &elsewhere},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The servers keep their requests across rows, so counts are compared before and after.
        // Only requests for the file itself are counted; the request for the redirecting path is
        // not.
        const std::size_t before[] = {server.requestsFor(file).size(), elsewhere.requestsFor(file).size(),
                                      alias.requestsFor(file).size()};
        // A new target for each row, so a file left by an earlier download cannot make a refused
        // one look as if it had written something.
        const QString target = home.path() + QStringLiteral("/voice%1.amr").arg(++n);
        // The outer optional says whether the completion has run, the inner one whether it brought
        // an error. Assigning an empty error still fills the outer one, so success also ends the
        // wait.
        std::optional<std::optional<RVNetworkError>> outcome;
        RVNetwork::reqForDownloadWithUrl(
            row.address.toString(), target, nullptr,
            [&](bool, const std::optional<QByteArray>&, const std::optional<RVNetworkError>& error) {
                outcome = error;
            },
            0, 0, row.reach);
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
        const std::size_t after[] = {server.requestsFor(file).size(), elsewhere.requestsFor(file).size(),
                                     alias.requestsFor(file).size()};
        const HttpTestServer* hosts[] = {&server, &elsewhere, &alias};
        for (int i = 0; i < 3; ++i) {
            // Exactly one request at the host the download should land on and none at the others.
            // For a refused row all three differences must be 0, so asking and then discarding the
            // reply would fail too.
            EXPECT_EQ(after[i] - before[i], hosts[i] == row.landsFrom ? 1u : 0u) << "host " << i;
        }
        if (row.landsFrom) {
            EXPECT_FALSE(outcome->has_value());
            EXPECT_EQ(testing_support::readFile(target), QByteArray("voice"));
        } else {
            // A refusal has its own kind of error and leaves no file at the target.
            EXPECT_TRUE(isAddressOutOfReach(*outcome));
            EXPECT_FALSE(QFile::exists(target));
        }
    }
}

// An interface's answer reaches the window's thread converted: its envelope and data were made
// on the layer's thread, before the completion was posted.
TEST_F(RVNetworkTest, AnAnswersDataIsConvertedOffTheWindowsThread) {
    replyBody = R"({"code":0,"msg":"ok","data":{"list":[{"sg_id":3}]}})";
    QVariant convertedBeforeCompletion;
    bool done = false;
    // Declared before the call because the completion reads the converted reply through it. This
    // works because the completion is posted and runs after the assignment, once the wait below
    // turns the event loop.
    RVBaseRequest::Ptr request;
    request = RVNetwork::reqWithMethod(QStringLiteral("customer.getSellerCustomerGroupList"), {}, true,
                                       [&](bool, int, const QString&, const QVariant&) {
                                           convertedBeforeCompletion = request->convertedResponse();
                                           done = true;
                                       });
    // The request already carries a conversion when it is handed back, although the test set none.
    // Its result is the whole envelope, which is why the lookup below starts at "data".
    ASSERT_TRUE(request->responseConversionBlock());
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(convertedBeforeCompletion.toMap()
                  .value(QStringLiteral("data"))
                  .toMap()
                  .value(QStringLiteral("list"))
                  .toList()
                  .value(0)
                  .toMap()
                  .value(QStringLiteral("sg_id"))
                  .toInt(),
              3);

    // The layer runs a request's conversion on its own thread.
    std::atomic<QThread*> convertedOn{nullptr};
    // Set by success and failure alike, so the wait ends either way and the checks below decide.
    // The thread pointer is atomic because the conversion writes it from another thread.
    bool converted = false;
    auto custom = RVBaseRequest::create();
    custom->setMethodName(server.url(QStringLiteral("/api")).toString());
    custom->setResponseConversionBlock([&convertedOn](const RVBaseRequest&) {
        convertedOn = QThread::currentThread();
        return QVariant(1);
    });
    custom->startWithCompletionBlockWithSuccess([&](const RVBaseRequest::Ptr&) { converted = true; },
                                                [&](const RVBaseRequest::Ptr&) { converted = true; });
    ASSERT_TRUE(waitFor([&] { return converted; }));
    // Null would mean the conversion did not run at all; without this check the comparison with
    // the current thread would pass for that reason.
    ASSERT_NE(convertedOn.load(), nullptr);
    EXPECT_NE(convertedOn.load(), QThread::currentThread());
    EXPECT_EQ(custom->convertedResponse(), QVariant(1));
}

// Media is fetched without a tap only from the platform server itself: the scheme, host and
// port it was given. Another name or loopback address of the machine may be another program.
TEST_F(RVNetworkTest, OnlyThePlatformServersOwnAddressesAreItsOwn) {
    // Each refused address departs from this one in a single respect, such as the host, port,
    // scheme or added user name, or is no absolute address at all.
    RVNetwork::setupServer(QUrl(QStringLiteral("http://127.0.0.1:8123")));
    const struct {
        const char* url;
        bool own;
    } cases[] = {
        {"http://127.0.0.1:8123/files/a.aac", true},
        {"http://localhost:8123/files/a.aac", false},
        {"http://[::1]:8123/files/a.aac", false},
        {"http://127.0.0.2:8123/files/a.aac", false},
        {"http://127.0.0.1:8124/files/a.aac", false},
        {"https://127.0.0.1:8123/files/a.aac", false},
        {"http://198.51.100.7:8123/files/a.aac", false},
        {"http://user@127.0.0.1:8123/files/a.aac", false},
        {"/files/a.aac", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RVNetwork::isOwnServerUrl(QString::fromUtf8(c.url)), c.own) << c.url;
    }
    // The comparison is on meaning, not on text: host names ignore case and 443 is the default
    // port of https, so the spelled-out form matches. Plain http to the same host does not.
    RVNetwork::setupServer(QUrl(QStringLiteral("https://im.example.com")));
    EXPECT_TRUE(RVNetwork::isOwnServerUrl(QStringLiteral("https://IM.example.com:443/files/a.aac")));
    EXPECT_FALSE(RVNetwork::isOwnServerUrl(QStringLiteral("https://localhost/files/a.aac")));
    EXPECT_FALSE(RVNetwork::isOwnServerUrl(QStringLiteral("http://im.example.com/files/a.aac")));
}
