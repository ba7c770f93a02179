// The server as a client meets it: idle connections, silent or churning links, peers that stop
// moving and pages of other sites do not keep it out.
#include "PlatformServer.h"
#include "Clock.h"
#include "DamagedStore.h"
#include "HttpConnection.h"
#include "HttpServer.h"
#include "LinkClient.h"
#include "LinkHub.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "TransferPace.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

using namespace testing_support;

namespace {

// Threads that open links all the time without signing in and talk on each, keeping more
// links than the server has places; the oldest of each thread's links is let go for a new one.
class LinkChurn {
public:
    LinkChurn(quint16 port, int threads, int linksPerThread) {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this, port, linksPerThread] { churn(port, linksPerThread); });
        }
    }
    ~LinkChurn() {
        m_stop = true;
        for (auto& thread : m_threads) {
            thread.join();
        }
    }
    [[nodiscard]] int opened() const { return m_opened; }

private:
    // Blocking sockets: the thread has no event loop.
    void churn(quint16 port, int linksPerThread) {
        const QByteArray talk =
            RawHttpClient::maskedTextFrame(R"({"t":"req","id":1,"cmd":"no.such","data":""})");
        std::deque<std::unique_ptr<QTcpSocket>> links;
        while (!m_stop) {
            auto link = std::make_unique<QTcpSocket>();
            link->connectToHost(QHostAddress::LocalHost, port);
            if (!link->waitForConnected(2000)) {
                continue;
            }
            link->write(RawHttpClient::linkUpgrade());
            QByteArray head;
            while (!head.contains("\r\n\r\n") && link->waitForReadyRead(2000)) {
                head += link->readAll();
            }
            if (!head.startsWith("HTTP/1.1 101")) {
                continue;
            }
            ++m_opened;
            links.push_back(std::move(link));
            if (int(links.size()) > linksPerThread) {
                links.pop_front();
            }
            for (const auto& held : links) {
                held->write(talk);
                held->waitForBytesWritten(0);
                held->waitForReadyRead(0);
                held->readAll();
            }
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_opened = 0;
    std::vector<std::thread> m_threads;
};

// Peers that take the server's connections or its body budget and then stop moving. On the
// virtual clock, so their stall is reached without waiting for it.
class StalledPeers : public ::testing::Test {
protected:
    quint16 port() { return harness.server().port(); }
    static QByteArray postHead(qint64 length) {
        return "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) +
               "\r\n\r\n";
    }
    // Past the point where a peer that has not moved counts as stalled, and before its limit.
    static void letThemStall() {
        Clock::advance(TransferPace::kStallSeconds + 1);
        processEvents(20);
    }
    [[nodiscard]] bool allHeld() const {
        return std::all_of(held.begin(), held.end(), [](const auto& c) { return c->connected(); });
    }

    VirtualTimeScope time;
    TempHome home;
    ServerHarness harness;
    std::vector<std::unique_ptr<RawHttpClient>> held;
};

} // namespace

TEST(PlatformServer, IdleConnectionsAndSilentLinksDoNotKeepAClientOut) {
    // The server's own timeouts stand still: a client that gets in was let in without one.
    VirtualTimeScope time;
    TempHome home;
    ServerHarness harness;
    const quint16 port = harness.server().port();
    // Opened a batch at a time: more upgrades than HTTP connections at once would have the
    // server shed some of them before they are links, on a busy machine.
    std::vector<std::unique_ptr<QWebSocket>> silentLinks;
    const int batch = HttpServer::kMaxConnections / 4;
    while (int(silentLinks.size()) < LinkHub::kMaxPeers) {
        for (int i = 0; i < batch; ++i) {
            silentLinks.push_back(std::make_unique<QWebSocket>());
            silentLinks.back()->open(harness.server().linkUrl());
        }
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(silentLinks.end() - batch, silentLinks.end(), [](const auto& link) {
                return link->state() == QAbstractSocket::ConnectedState;
            });
        }));
    }
    std::vector<std::unique_ptr<RawHttpClient>> idleConnections;
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        idleConnections.push_back(std::make_unique<RawHttpClient>(port));
    }
    processEvents(20);

    EXPECT_EQ(usualClientRound(harness, 10001, "13800000001"), "")
        << "signed in, sent and received while every slot was taken";
}

TEST(PlatformServer, LinksThatChurnAndTalkDoNotKeepAClientOut) {
    // The server's own timeouts stand still: a client that gets in was let in without one.
    VirtualTimeScope time;
    TempHome home;
    ServerHarness harness;
    const QString session = harness.issueSession(10001);
    LinkChurn churn(harness.server().port(), 8, 2 * LinkHub::kMaxPeers / 8);
    ASSERT_TRUE(waitFor([&] { return churn.opened() > 2 * LinkHub::kMaxPeers; })) << churn.opened();

    const int rounds = 20;
    int failed = 0;
    std::string failures;
    for (int i = 0; i < rounds; ++i) {
        if (const std::string failure = usualClientRound(harness, 10001, {}, session); !failure.empty()) {
            ++failed;
            failures += failure + "; ";
        }
    }
    EXPECT_EQ(failed, 0) << "of " << rounds << " rounds, as: " << failures << "(" << churn.opened()
                         << " links opened)";
}

TEST(PlatformServer, OnlyPagesOfTheServersOwnOriginReachTheLink) {
    TempHome home;
    ServerHarness harness;
    const QByteArray port = QByteArray::number(harness.server().port());
    const struct {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
    } cases[] = {
        {"the client's link, which sends no Origin", {}, 101},
        {"a page of the server's own", {{"Origin", "http://127.0.0.1:" + port}}, 101},
        {"a page of the server's own by name", {{"Origin", "http://localhost:" + port}}, 101},
        {"a page of another site", {{"Origin", "http://evil.example"}}, 403},
        {"a page on another local port", {{"Origin", "http://127.0.0.1:1"}}, 403},
        {"a sandboxed page", {{"Origin", "null"}}, 403},
    };
    for (const auto& c : cases) {
        RawHttpClient raw(harness.server().port());
        raw.send(RawHttpClient::linkUpgrade(c.headers));
        const auto answer = raw.response();
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(answer->status, c.status) << c.name;
    }

    // What a page of another site would do with the link: ask a code and sign in with it.
    LinkClient page(harness.server().linkUrl(), QStringLiteral("http://evil.example"));
    EXPECT_FALSE(page.connected());
    EXPECT_TRUE(page.signInByCode("13800000001", 1000).isEmpty());
    EXPECT_EQ(usualClientRound(harness, 10001, "13800000001"), "");
}

TEST_F(StalledPeers, BodiesTricklingAByteNowAndThenDoNotKeepAClientOut) {
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<RawHttpClient>(port()));
        held.back()->send(postHead(1000) + "{");
    }
    processEvents(20);
    letThemStall();
    for (const auto& client : held) {
        client->send("\"");
    }
    processEvents(20);
    ASSERT_TRUE(allHeld());

    EXPECT_EQ(usualClientRound(harness, 10001, "13800000001"), "");
}

TEST_F(StalledPeers, DownloadsNobodyReadsDoNotKeepAClientOut) {
    const QString filesDir = harness.server().context().filesDir;
    QDir().mkpath(filesDir);
    QFile big(QDir(filesDir).filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(20 * 1024 * 1024));
    big.close();
    constexpr qint64 kClientBuffer = 64 * 1024;
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<RawHttpClient>(port()));
        // The peer stops reading once this much waits in its own buffer.
        held.back()->socket().setReadBufferSize(kClientBuffer);
        held.back()->send("GET /files/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(held.begin(), held.end(),
                           [](const auto& c) { return c->socket().bytesAvailable() >= kClientBuffer; });
    }));
    processEvents(50); // what the kernel still takes goes before the clock moves
    letThemStall();
    ASSERT_TRUE(allHeld());

    EXPECT_EQ(usualClientRound(harness, 10001, "13800000001"), "");
}

TEST_F(StalledPeers, BodiesThatStopArrivingGiveBackTheBodyBudget) {
    const int holders = int(HttpServer::kMaxBufferedBytes / HttpConnection::kMaxBufferedBodyBytes);
    for (int i = 0; i < holders; ++i) {
        held.push_back(std::make_unique<RawHttpClient>(port()));
        held.back()->send(postHead(HttpConnection::kMaxBufferedBodyBytes));
        held.back()->sendFiller(64 * 1024);
    }
    processEvents(20);
    letThemStall();
    for (const auto& client : held) {
        client->send("x");
    }
    processEvents(20);
    ASSERT_TRUE(allHeld());

    // Its push goes through the control API, with a body.
    EXPECT_EQ(usualClientRound(harness, 10001, "13800000001"), "");
}

// lanxu-server restarted on its data folder: it listens on its earlier port, a signed-in link
// signs in again with its session, the messages and notices are there once, and the new ones
// take the versions after them.
TEST(PlatformServerRestart, KeepsSessionsMessagesAndVersionsOnItsFolder) {
    constexpr qint64 kUid = 10001;
    QTemporaryDir folder;
    QString session;
    QJsonArray before;
    quint16 port = 0;
    {
        ServerHarness harness(QStringLiteral("demo"), folder.path(), true);
        port = harness.server().port();
        session = harness.issueSession(kUid);
        LinkClient client(harness.server().linkUrl());
        ASSERT_TRUE(client.logIn(kUid, session));
        const QJsonObject sent = client.request(
            QStringLiteral("customer.visitor.msg.send"),
            {{"content", R"({"type":"0","content":"重启前"})"}, {"pro_msg_id", "restart-guid-1"}});
        ASSERT_EQ(sent.value("code").toInt(), 0);
        before = harness.server().context().store.pushes(kUid);
        ASSERT_GT(before.size(), 1); // the demo notices and the message
    }
    ServerHarness harness(QStringLiteral("demo"), folder.path(), true);
    EXPECT_EQ(harness.server().port(), port); // the addresses it gave out still lead to it
    EXPECT_EQ(harness.server().context().store.pushes(kUid), before); // no notice seeded again
    LinkClient client(harness.server().linkUrl());
    ASSERT_TRUE(client.logIn(kUid, session));
    const qint64 highest = harness.server().context().store.lastVersion(kUid);
    const QJsonObject sync = client.request(QStringLiteral("msg.member.msg.sync"),
                                            {{"max_ver", QString::number(highest)}, {"code", "2,5"}});
    EXPECT_TRUE(sync.value("data").toObject().value("list").toArray().isEmpty());
    EXPECT_EQ(sync.value("data").toObject().value("clear").toInt(), 0);
    const QJsonObject sent =
        client.request(QStringLiteral("customer.visitor.msg.send"),
                       {{"content", R"({"type":"0","content":"重启后"})"}, {"pro_msg_id", "restart-guid-2"}});
    ASSERT_EQ(sent.value("code").toInt(), 0);
    const QJsonObject stored = harness.server().context().store.pushes(kUid).last().toObject();
    EXPECT_GT(stored.value("version").toInteger(), highest);
    for (const QJsonValue& old : before) {
        EXPECT_NE(old.toObject().value("msgid"), stored.value("msgid"));
    }
}

// The client's own server on a disk that fills up: a send it cannot keep is refused with a reason
// the person can read, the server goes on answering, and once there is room again sends go through.
TEST(PlatformServerDataFaults, AFullDiskRefusesTheSendItCannotKeepAndTheServerGoesOn) {
    constexpr qint64 kUid = 10001;
    SmallDisk disk(6 * 1024 * 1024);
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    ServerHarness harness(QStringLiteral("demo"), disk.path() + "/server-data", true);
    LinkClient client(harness.server().linkUrl());
    ASSERT_TRUE(client.logIn(kUid, harness.issueSession(kUid)));
    ASSERT_TRUE(disk.fill());

    const auto send = [&client](const QString& text, int n) {
        return client.request(
            QStringLiteral("customer.visitor.msg.send"),
            QJsonObject{
                {"content", QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "0"}, {"content", text}})
                                                  .toJson(QJsonDocument::Compact))},
                {"pro_msg_id", QStringLiteral("full-disk-%1").arg(n)}});
    };
    // The write-ahead log may have room left from earlier changes: it takes a few to fill.
    const QString text(64 * 1024, QChar(u'满'));
    QJsonObject refused;
    int sent = 0;
    for (; sent < 200 && refused.isEmpty(); ++sent) {
        const QJsonObject reply = send(text, sent);
        ASSERT_FALSE(reply.isEmpty()) << "no answer to send " << sent;
        if (reply.value("code").toInt() != 0) {
            refused = reply;
        }
    }
    ASSERT_FALSE(refused.isEmpty()) << "a full disk took " << sent << " sends of 192 KB";
    EXPECT_EQ(refused.value("msg").toString(), "磁盘空间不足，无法保存，请清理后再试");
    const QJsonArray pushes = harness.server().context().store.pushes(kUid);
    EXPECT_FALSE(
        harness.server().context().store.sentPush(kUid, QStringLiteral("full-disk-%1").arg(sent - 1)));

    // Still answering: a read, and once there is room, a send.
    const QJsonObject sync =
        client.request(QStringLiteral("msg.member.msg.sync"), {{"max_ver", "0"}, {"code", "2,5"}});
    EXPECT_EQ(sync.value("code").toInt(), 0) << QJsonDocument(sync).toJson().toStdString();
    disk.makeRoom();
    const QJsonObject kept = send(QStringLiteral("有空间了"), sent);
    EXPECT_EQ(kept.value("code").toInt(), 0) << QJsonDocument(kept).toJson().toStdString();
    EXPECT_EQ(harness.server().context().store.pushes(kUid).size(), pushes.size() + 1);
}

namespace {

// Every file and folder under the folder, with its size and time of change.
QStringList treeOf(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        entries << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

constexpr qint64 kReader = 10001;
constexpr qint64 kChatPeer = 90001;
constexpr int kStoredMessages = 406;

// Where damage goes in the file, and how much; a length of 0 runs to the end.
struct Damage {
    const char* name;
    qint64 (*from)(qint64 size);
    qint64 length;
};
const Damage kPageDamage[] = {
    {"pages in the middle", [](qint64 size) { return size / 2; }, 8192},
    {"pages near the end", [](qint64 size) { return size - 8192 - 1000; }, 8192},
};

void damage(const QString& path, const Damage& where) {
    damageFile(path, where.from(QFileInfo(path).size()), where.length);
}

PlatformServer::Options onFolder(const QString& folder) {
    PlatformServer::Options options;
    options.dataDir = folder;
    options.demoNotices = true;
    return options;
}

} // namespace

// A database broken in whole or in part, in its header or in a few pages that no read at the
// start needs: the start is refused as damaged, naming the folder, and nothing else is written.
TEST(PlatformServerDataFaults, ADamagedDatabaseRefusesTheStartAsDamagedAndWritesNothing) {
    std::vector<Damage> cases{{"garbage", [](qint64) { return qint64(0); }, 0},
                              {"first page kept", [](qint64) { return qint64(4096); }, 0}};
    cases.insert(cases.end(), std::begin(kPageDamage), std::end(kPageDamage));
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        storeMessages(folder.path(), kReader, kChatPeer, kStoredMessages);
        QDir(folder.filePath("files")).removeRecursively();
        const QString path = folder.filePath("server.sqlite");
        ASSERT_GT(QFileInfo(path).size(), 64 * 4096);
        damage(path, c);
        const QStringList before = treeOf(folder.path());

        PlatformServer server(onFolder(folder.path()));
        EXPECT_FALSE(server.seeded());
        EXPECT_EQ(server.startFault(), DataFault::Damaged) << server.seedError().toStdString();
        EXPECT_TRUE(server.seedError().contains(folder.path())) << server.seedError().toStdString();
        EXPECT_TRUE(server.seedError().contains("damaged")) << server.seedError().toStdString();
        EXPECT_FALSE(server.listen(0));
        EXPECT_EQ(treeOf(folder.path()), before);
    }
}

// Damage met by a read after the start (the file broken under the running server): the read
// answers with its reason, never with the rows before the damage as the whole, and from then on
// every request is refused alike; the server says so once.
TEST(PlatformServerDataFaults, AReadThatMeetsDamageAnswersItsReasonNotAShortPage) {
    for (const Damage& where : kPageDamage) {
        SCOPED_TRACE(where.name);
        QTemporaryDir folder;
        storeMessages(folder.path(), kReader, kChatPeer, kStoredMessages);
        ServerHarness harness(QStringLiteral("demo"), folder.path(), true);
        QStringList told;
        QObject::connect(&harness.server(), &PlatformServer::dataDamaged,
                         [&told](const QString& reason) { told << reason; });
        LinkClient client(harness.server().linkUrl());
        ASSERT_TRUE(client.logIn(kReader, harness.issueSession(kReader)));
        damage(folder.filePath("server.sqlite"), where);

        // Sync pages from the first version, then history pages back from the newest, as a
        // client on a new phone reads the conversation.
        int synced = 0;
        QJsonObject refused;
        QJsonObject params{{"max_ver", "0"}, {"code", "2,5"}};
        while (refused.isEmpty()) {
            const QJsonObject page = client.request(QStringLiteral("msg.member.msg.sync"), params);
            ASSERT_FALSE(page.isEmpty());
            if (page.value("code").toInt() != 0) {
                refused = page;
                break;
            }
            const QJsonObject data = page.value("data").toObject();
            synced += int(data.value("list").toArray().size());
            if (data.value("end").toString() == "1") {
                break;
            }
            params = {{"repull", data.value("repull")}, {"code", "2,5"}};
        }
        EXPECT_FALSE(refused.isEmpty()) << synced << " synced as the whole";
        EXPECT_EQ(refused.value("msg").toString(), "数据已损坏，无法读取");
        const QJsonObject history = client.request(QStringLiteral("msg.member.msg.record"),
                                                   {{"srcid", QString::number(kChatPeer)}, {"num", "100"}});
        const QJsonObject sent = client.request(
            QStringLiteral("customer.visitor.msg.send"),
            {{"content", R"({"type":"0","content":"损坏之后"})"}, {"pro_msg_id", "after-damage"}});
        for (const QJsonObject& reply : {history, sent}) {
            EXPECT_NE(reply.value("code").toInt(), 0);
            EXPECT_TRUE(reply.value("msg").toString().startsWith("数据已损坏"))
                << reply.value("msg").toString().toStdString();
        }
        const ServerHarness::HttpResult listed =
            harness.http("GET", QStringLiteral("/control/messages?uid=%1&limit=1000").arg(kReader));
        EXPECT_EQ(listed.status, 500);
        EXPECT_EQ(listed.json().value("error").toString(), "数据已损坏，无法读取");

        ASSERT_TRUE(waitFor([&told] { return !told.isEmpty(); }));
        processEvents(20);
        EXPECT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(folder.path())) << told.first().toStdString();
    }
}

// A start refused before its data opens touches nothing: not the upload in progress of the server
// that holds the folder, not a read-only folder, not where a dangling link points.
TEST(PlatformServerDataFaults, ARefusedStartWritesNothing) {
    QTemporaryDir dir;
    {
        SCOPED_TRACE("in use");
        const QString folder = dir.filePath("in-use");
        ServerHarness running(QStringLiteral("demo"), folder, true);
        writeFile(folder + "/files/.incoming/upload.part", "half an upload");
        const QStringList before = treeOf(folder);
        PlatformServer second(onFolder(folder));
        EXPECT_FALSE(second.seeded());
        EXPECT_EQ(second.startFault(), DataFault::InUse) << second.seedError().toStdString();
        EXPECT_EQ(treeOf(folder), before);
        EXPECT_EQ(readFile(folder + "/files/.incoming/upload.part"), "half an upload");
    }
    {
        SCOPED_TRACE("dangling link");
        const QString folder = dir.filePath("linked");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(dir.filePath("elsewhere/server.sqlite"), folder + "/server.sqlite"));
        PlatformServer server(onFolder(folder));
        EXPECT_FALSE(server.seeded());
        EXPECT_TRUE(server.seedError().contains("does not exist")) << server.seedError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere")));
        EXPECT_FALSE(QFileInfo::exists(folder + "/files"));
    }
    SmallDisk readOnly(1024 * 1024, true);
    if (!readOnly.error().isEmpty()) {
        GTEST_SKIP() << readOnly.error().toStdString();
    }
    PlatformServer server(onFolder(readOnly.path()));
    EXPECT_FALSE(server.seeded());
    EXPECT_EQ(server.startFault(), DataFault::NotWritable);
    EXPECT_TRUE(server.seedError().contains("cannot be written")) << server.seedError().toStdString();
}
