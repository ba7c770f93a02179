// The platform server's data outlives the server: real lanxu-server processes on a data folder,
// killed (SIGKILL) while clients send and messages are pushed, and started again on the folder;
// a server whose folder was wiped; and the client's own server, which keeps its data in the
// client's home. Each client is a process of its own: this program again, running the whole
// application on its home (or the lanxu program itself).
#include "AppDelegate.h"
#include "AppState.h"
#include "ClientProcess.h"
#include "Paths.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVPrivacyPolicyAlertController.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SignInReport.h"
#include "TestSupport.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "WQSendMessageManager.h"
#include "WQSendMessageManagerDelegate.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace testing_support;

namespace {

constexpr qint64 kSender = 10001;
constexpr qint64 kReceiver = 10002;
constexpr qint64 kService = 90001; // the demo seller's customer service
// A process's start, sign-in and first sync (or a server's reconnect) on a busy machine.
constexpr int kPatience = 120'000;
// A client of this test ends by itself after this long if nobody ends it.
constexpr int kClientLifetimeMs = 300'000;
// The client watches its store for the pushed messages push-<uid>-1 to push-<uid>-kWatched.
constexpr int kWatched = 40;

const char* const kUidVariable = "LANXU_RESTART_UID";
const char* const kSendsVariable = "LANXU_RESTART_SENDS";

QString pushGuid(qint64 uid, int n) {
    return QStringLiteral("push-%1-%2").arg(uid).arg(n);
}

// A lanxu-server process on a data folder; killed with SIGKILL when it goes.
class ServerProcess {
public:
    ServerProcess(const QString& folder, quint16 port) {
        m_process.start(QStringLiteral(LANXU_SERVER_BINARY),
                        {QStringLiteral("--data"), folder, QStringLiteral("--port"), QString::number(port)});
        LineReader output(m_process, QProcess::StandardOutput);
        output.saw(
            [this](const QString& line) {
                const auto match =
                    QRegularExpression(QStringLiteral("^listening (http://127\\.0\\.0\\.1:\\d+)$"))
                        .match(line);
                if (match.hasMatch()) {
                    m_url = QUrl(match.captured(1));
                }
                return match.hasMatch();
            },
            kPatience);
        m_control = std::make_unique<ServerHarness>(ServerHarness::Remote{m_url});
    }
    ~ServerProcess() { kill(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] bool listening() const { return m_url.isValid(); }
    [[nodiscard]] const QUrl& url() const { return m_url; }
    [[nodiscard]] quint16 port() const { return quint16(m_url.port()); }
    [[nodiscard]] ServerHarness& control() { return *m_control; }
    void kill() {
        m_process.kill(); // SIGKILL
        m_process.waitForFinished();
    }
    [[nodiscard]] QString errors() { return QString::fromUtf8(m_process.readAllStandardError()).right(4000); }

private:
    QProcess m_process;
    QUrl m_url;
    std::unique_ptr<ServerHarness> m_control;
};

// Every message the server keeps for the user, read a page at a time.
QJsonArray storedMessages(ServerHarness& control, qint64 uid) {
    QJsonArray all;
    qint64 after = 0;
    for (bool more = true; more;) {
        const QJsonObject page =
            control.get(QStringLiteral("messages?uid=%1&after=%2&limit=100").arg(uid).arg(after));
        for (const QJsonValue& message : page.value(QStringLiteral("messages")).toArray()) {
            all.append(message);
        }
        more = page.value(QStringLiteral("more")).toBool() &&
               page.value(QStringLiteral("last")).toInteger() > after;
        after = page.value(QStringLiteral("last")).toInteger();
    }
    return all;
}

// A home signed in by an earlier run with the session: the account row, the privacy policy
// agreed. Written by this process, which lets go of the home's files after.
void signInHome(const QString& home, qint64 uid, const QString& session) {
    Paths::setHome(home);
    UserDefaults::resetStandard();
    RVDatabaseManager::sharedManager().closeCommonDB();
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(
        QVariantMap{{"guid", uid}, {"session_id", session}, {"user_type", 1}, {"nickname", "用户"}}));
    RVAccountManager::sharedAccountManager().clearAccountInfo();
    RVDatabaseManager::closeUserTableDatabase();
    UserDefaults::standard().setBool(RVPrivacyPolicyAlertController::kAgreeKey, true);
    UserDefaults::standard().synchronize();
    RVDatabaseManager::sharedManager().closeCommonDB();
}

// One client process: this program again, running only the client case below.
class RestartClient : public ClientProcess {
public:
    RestartClient(const QUrl& server, const QString& home, qint64 uid, bool sends = false)
        : ClientProcess(QStringLiteral("ServerRestartChild.RunsTheClient"), server, home, kPatience,
                        {{kUidVariable, QString::number(uid)},
                         {kSendsVariable, sends ? QStringLiteral("1") : QStringLiteral("0")}}) {}
    // The guids of the messages whose sending the server answered, in the order told.
    [[nodiscard]] QStringList answered() { return saidAfter(QStringLiteral("answered:")); }
    [[nodiscard]] QStringList alerts() { return saidAfter(QStringLiteral("alert:")); }
};

// The guids of the user's stored messages (pushed ones by their guid), each with its count.
std::map<QString, int> guidCounts(const QJsonArray& messages) {
    std::map<QString, int> counts;
    for (const QJsonValue& message : messages) {
        ++counts[message.toObject().value(QStringLiteral("promsgid")).toString()];
    }
    return counts;
}

// The highest version of the messages with those guids (notices have none).
qint64 highestVersion(const QJsonArray& messages, const QSet<QString>& guids) {
    qint64 highest = 0;
    for (const QJsonValue& message : messages) {
        const QJsonObject object = message.toObject();
        if (guids.contains(object.value(QStringLiteral("promsgid")).toString())) {
            highest = std::max(highest, object.value(QStringLiteral("version")).toInteger());
        }
    }
    return highest;
}

// Pushes the customer service's text to the user under the guid; whether the server answered.
bool push(ServerHarness& control, qint64 uid, const QString& guid) {
    const QJsonObject answer =
        control.post(QStringLiteral("push"), {{"uid", uid},
                                              {"from", kService},
                                              {"type", 0},
                                              {"content", QStringLiteral("消息 ") + guid},
                                              {"guid", guid}});
    return !answer.value(QStringLiteral("msgid")).isUndefined();
}

// The users whose link signed in with a session the server knows.
QSet<qint64> validLogins(ServerHarness& control) {
    QSet<qint64> users;
    for (const QJsonValue& entry :
         control.get(QStringLiteral("requests?cmd=link.login")).value(QStringLiteral("requests")).toArray()) {
        const QJsonObject login = entry.toObject();
        if (login.value(QStringLiteral("params")).toObject().value(QStringLiteral("token_valid")).toBool()) {
            users.insert(login.value(QStringLiteral("uid")).toInteger());
        }
    }
    return users;
}

struct SendOutcomes : WQSendMessageManagerDelegate {
    QString pending;
    void sendMessageBeginSending(const QString&, int, bool) override {}
    void sendMessageFinishWithGuid(const QString& guid, qint64, qint64, int) override {
        ClientProcess::say(QStringLiteral("answered:") + guid);
        pending.clear();
    }
    void sendMessageFailWithGuid(const QString& guid, int) override {
        ClientProcess::say(QStringLiteral("failed:") + guid);
        pending.clear();
    }
};

} // namespace

// The client of the tests below, started as a process of its own (skipped in a normal run): the
// whole application on the given home and server, saying what happens to it; with sends, it
// sends the customer service one text after another.
TEST(ServerRestartChild, RunsTheClient) {
    if (!ClientProcess::setUpApplication()) {
        GTEST_SKIP() << "runs only as a client of a server restart test";
    }
    const qint64 uid = qEnvironmentVariable(kUidVariable).toLongLong();
    const bool sends = qEnvironmentVariable(kSendsVariable) == QStringLiteral("1");
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    AppState::shared().becomeActive();

    RVContactItem service;
    service.contactId = kService;
    service.groupId = kService;
    SendOutcomes outcomes;
    WQSendMessageManager manager;
    manager.addSendObserver(&outcomes);
    QStringList watched;
    for (int n = 1; n <= kWatched; ++n) {
        watched << pushGuid(uid, n);
    }
    QSet<QString> stored;
    SignInReport report(delegate.window());
    int sent = 0;
    waitFor(
        [&] {
            report.turn();
            if (report.signedIn() && !report.alerted()) {
                for (const auto& message :
                     RVMessageDBHelper::selectLocalMessagesWithGuids(watched.join(','))) {
                    if (!stored.contains(message->guid)) {
                        stored.insert(message->guid);
                        ClientProcess::say(QStringLiteral("stored:") + message->guid);
                    }
                }
                if (sends && outcomes.pending.isEmpty()) {
                    const auto text = RVMessageFactory::factoryAndInsertMessageWithMsgType(
                        0, service, QStringLiteral("第%1条").arg(++sent), {}, {}, 0, 0, 0, {}, false, {});
                    outcomes.pending = text->guid;
                    manager.sendMessage(text, 1);
                }
            }
            return false;
        },
        kClientLifetimeMs);
}

// The server is killed while one client sends and both are pushed messages, and started again
// on its folder: every message it answered is there once, on the server and in the clients, both
// clients are still signed in, and what comes after takes versions above all that came before.
TEST(ServerRestart, AKilledServerStartedAgainOnItsFolderLosesNothingItAnsweredAndSignsNobodyOut) {
    TempHome testHome;
    QTemporaryDir folder;
    QTemporaryDir senderHome;
    QTemporaryDir receiverHome;
    auto server = std::make_unique<ServerProcess>(folder.path(), 0);
    ASSERT_TRUE(server->listening()) << server->errors().toStdString();
    const quint16 port = server->port();
    signInHome(senderHome.path(), kSender, server->control().issueSession(kSender));
    signInHome(receiverHome.path(), kReceiver, server->control().issueSession(kReceiver));

    RestartClient sender(server->url(), senderHome.path(), kSender, true);
    RestartClient receiver(server->url(), receiverHome.path(), kReceiver);
    ASSERT_TRUE(sender.said("signed-in")) << sender.errors().toStdString();
    ASSERT_TRUE(receiver.said("signed-in")) << receiver.errors().toStdString();

    // Pushes to both while the sender's texts go out; the kill comes in the middle of it all.
    std::map<qint64, QStringList> pushed;
    int n = 0;
    const auto pushToBoth = [&] {
        ++n;
        for (const qint64 uid : {kSender, kReceiver}) {
            if (push(server->control(), uid, pushGuid(uid, n))) {
                pushed[uid] << pushGuid(uid, n);
            }
        }
    };
    for (int i = 0; i < 5; ++i) {
        pushToBoth();
    }
    ASSERT_TRUE(waitFor([&] { return sender.answered().size() >= 5; }, kPatience))
        << sender.errors().toStdString();
    for (int i = 0; i < 5; ++i) {
        pushToBoth();
    }
    server->kill();
    const QStringList answeredBefore = sender.answered();
    QSet<QString> beforeKill{QString()};
    for (const auto& [uid, guids] : pushed) {
        beforeKill.unite(QSet<QString>(guids.begin(), guids.end()));
    }
    beforeKill.unite(QSet<QString>(answeredBefore.begin(), answeredBefore.end()));

    server = std::make_unique<ServerProcess>(folder.path(), port);
    ASSERT_TRUE(server->listening()) << server->errors().toStdString();
    // Pushed while the clients come back: they get them live or by their next sync.
    QSet<QString> after;
    for (int more = 0; more < 3; ++more) {
        ++n;
        for (const qint64 uid : {kSender, kReceiver}) {
            ASSERT_TRUE(push(server->control(), uid, pushGuid(uid, n)));
            pushed[uid] << pushGuid(uid, n);
            after.insert(pushGuid(uid, n));
        }
    }
    RestartClient* clients[] = {&sender, &receiver};
    const qint64 uids[] = {kSender, kReceiver};
    for (int c = 0; c < 2; ++c) {
        for (const QString& guid : pushed[uids[c]]) {
            EXPECT_TRUE(clients[c]->said(QStringLiteral("stored:") + guid)) << guid.toStdString();
        }
    }
    // The sender's texts go out again once its link is back.
    ASSERT_TRUE(waitFor([&] { return sender.answered().size() > answeredBefore.size() + 1; }, kPatience));
    EXPECT_TRUE(waitFor(
        [&] {
            return validLogins(server->control()).contains({kSender, kReceiver});
        },
        kPatience));
    EXPECT_TRUE(sender.alerts().isEmpty()) << sender.alerts().join(", ").toStdString();
    EXPECT_TRUE(receiver.alerts().isEmpty()) << receiver.alerts().join(", ").toStdString();

    const QStringList answered = sender.answered();
    const QJsonArray senderStore = storedMessages(server->control(), kSender);
    const QJsonArray receiverStore = storedMessages(server->control(), kReceiver);
    const QJsonArray serviceStore = storedMessages(server->control(), kService);
    const auto senderCounts = guidCounts(senderStore);
    const auto serviceCounts = guidCounts(serviceStore);
    for (const QString& guid : answered) {
        EXPECT_EQ(senderCounts.count(guid) ? senderCounts.at(guid) : 0, 1) << guid.toStdString();
        EXPECT_EQ(serviceCounts.count(guid) ? serviceCounts.at(guid) : 0, 1) << guid.toStdString();
    }
    const auto receiverCounts = guidCounts(receiverStore);
    for (const QString& guid : pushed[kSender]) {
        EXPECT_EQ(senderCounts.count(guid) ? senderCounts.at(guid) : 0, 1) << guid.toStdString();
    }
    for (const QString& guid : pushed[kReceiver]) {
        EXPECT_EQ(receiverCounts.count(guid) ? receiverCounts.at(guid) : 0, 1) << guid.toStdString();
    }
    // No message id twice in a store; what came after the restart is above all before it.
    for (const QJsonArray& store : {senderStore, receiverStore, serviceStore}) {
        QSet<QString> msgids;
        for (const QJsonValue& message : store) {
            const QString msgid = message.toObject().value(QStringLiteral("msgid")).toString();
            EXPECT_FALSE(msgids.contains(msgid)) << msgid.toStdString();
            msgids.insert(msgid);
        }
    }
    for (const auto& [store, uid] : {std::pair{senderStore, kSender}, std::pair{receiverStore, kReceiver}}) {
        const qint64 before = highestVersion(store, beforeKill);
        ASSERT_GT(before, 0) << uid;
        for (const QJsonValue& message : store) {
            const QJsonObject object = message.toObject();
            if (after.contains(object.value(QStringLiteral("promsgid")).toString())) {
                EXPECT_GT(object.value(QStringLiteral("version")).toInteger(), before) << uid;
            }
        }
    }
}

// A server whose folder was wiped holds fewer versions than the client has synced: the client,
// signed in on it again, still gets the messages it is sent.
TEST(ServerRestart, AClientOfAWipedServerReceivesTheMessagesSentToItThere) {
    TempHome testHome;
    QTemporaryDir home;
    quint16 port = 0;
    {
        QTemporaryDir folder;
        ServerProcess server(folder.path(), 0);
        ASSERT_TRUE(server.listening()) << server.errors().toStdString();
        port = server.port();
        // Synced at the start: the demo notices and these, well past what the wiped server holds.
        for (int n = 1; n <= 12; ++n) {
            ASSERT_TRUE(push(server.control(), kSender, pushGuid(kSender, n)));
        }
        signInHome(home.path(), kSender, server.control().issueSession(kSender));
        RestartClient client(server.url(), home.path(), kSender);
        ASSERT_TRUE(client.said("signed-in")) << client.errors().toStdString();
        for (int n = 1; n <= 12; ++n) {
            ASSERT_TRUE(client.said(QStringLiteral("stored:") + pushGuid(kSender, n)));
        }
    }
    QTemporaryDir wiped;
    ServerProcess server(wiped.path(), port);
    ASSERT_TRUE(server.listening()) << server.errors().toStdString();
    for (int n = 13; n <= 15; ++n) {
        ASSERT_TRUE(push(server.control(), kSender, pushGuid(kSender, n)));
    }
    signInHome(home.path(), kSender, server.control().issueSession(kSender));
    RestartClient client(server.url(), home.path(), kSender);
    ASSERT_TRUE(client.said("signed-in")) << client.errors().toStdString();
    for (int n = 13; n <= 15; ++n) {
        EXPECT_TRUE(client.said(QStringLiteral("stored:") + pushGuid(kSender, n))) << n;
    }
    // And what comes while it is signed in.
    ASSERT_TRUE(push(server.control(), kSender, pushGuid(kSender, 16)));
    EXPECT_TRUE(client.said(QStringLiteral("stored:") + pushGuid(kSender, 16)));
}

// The client without --server starts its own server on a folder of its home: started again on
// the home, it is still signed in, and its server is where it was.
TEST(ServerRestart, TheClientStartedAgainOnItsHomeWithItsOwnServerStaysSignedIn) {
    TempHome testHome;
    QTemporaryDir home;
    QString session;
    {
        // The home's server as an earlier start of the client left it, with the user signed in.
        PlatformServer::Options options;
        options.dataDir = home.path() + QStringLiteral("/server-data");
        options.demoNotices = true;
        PlatformServer earlier(options);
        ASSERT_TRUE(earlier.seeded()) << earlier.seedError().toStdString();
        session = earlier.context().sessions.issue(kSender);
    }
    signInHome(home.path(), kSender, session);
    QList<QUrl> urls;
    for (int start = 0; start < 2; ++start) {
        QProcess client;
        client.start(QStringLiteral(LANXU_CLIENT_BINARY),
                     {QStringLiteral("--home"), home.path(), QStringLiteral("--offscreen"),
                      QStringLiteral("--devices"), QStringLiteral("synthetic")});
        LineReader errors(client, QProcess::StandardError);
        QUrl url;
        ASSERT_TRUE(errors.saw(
            [&url](const QString& line) {
                const auto match =
                    QRegularExpression(QStringLiteral("platform server (http://127\\.0\\.0\\.1:\\d+)"))
                        .match(line);
                if (match.hasMatch()) {
                    url = QUrl(match.captured(1));
                }
                return match.hasMatch();
            },
            kPatience))
            << start;
        urls << url;
        ServerHarness control(ServerHarness::Remote{url});
        EXPECT_TRUE(waitFor([&] { return validLogins(control).contains(kSender); }, kPatience)) << start;
        client.kill();
        client.waitForFinished();
    }
    // On the port of the earlier start: the addresses in the stored messages still lead to it.
    EXPECT_EQ(urls.value(0), urls.value(1));
}
