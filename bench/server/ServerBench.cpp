// The platform server's message interfaces against a user who holds 1,000 and 100,000 stored
// messages: a sync page, a history page, a send, an arrive report, the recall of a msgid
// nobody holds, a page of the control routes' list of the user's messages and the first page of
// a full contact sync. Each figure should be about the same at both sizes: the ratio of the two
// shows whether a request's cost grows with the store.
// Then what does grow with it: the check of every page for damage, and a start on the folder,
// the check included.
//
// The stored messages are written in one transaction when a size is first measured, so setting
// up the larger store takes seconds, not minutes.
//
// Then sends answered per second over 1 and 10 links (counter sends_per_second), the server on a
// thread of its own with its data in a temporary folder (TMPDIR chooses the disk). The program
// ends with status 1 when a benchmark measured nothing (refused, unanswered or skipped).
#include "CheckedBenchmarks.h"
#include "CommandRegistry.h"
#include "DataStore.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerDatabase.h"
#include "SessionStore.h"
#include "WorkerThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kUser = 10001;
constexpr qint64 kService = 90001; // the demo user's customer service, whom a send without srcid reaches

// A server on its own folder whose user holds the given number of messages with the service.
class StoredWorld {
public:
    explicit StoredWorld(int messages) {
        PlatformServer::Options options;
        options.dataDir = m_folder.path();
        m_server = std::make_unique<PlatformServer>(options);
        DataStore& store = m_server->context().store;
        {
            ServerDatabase::Change change(store.database());
            for (int i = 0; i < messages; ++i) {
                const bool own = i % 2 == 0;
                const QJsonObject stored = store.addPush(
                    kUser, {{"code", 5},
                            {"gid", kService},
                            {"guid", own ? kUser : kService},
                            {"promsgid", QStringLiteral("stored-%1").arg(i)},
                            {"state", 1},
                            {"read_state", 0},
                            {"content", QStringLiteral(R"({"type":0,"content":"第%1条消息"})").arg(i)}});
                if (i == messages / 2) {
                    m_middleVersion = stored.value("version").toInteger();
                    m_middleMsgid = stored.value("msgid").toString();
                }
            }
        }
        // The store as a server finds it when it starts: the bulk write moved from the journal
        // into the file, so the first measured changes do not pay for it.
        store.database()->query("PRAGMA wal_checkpoint(TRUNCATE)", [](SQLite::Statement&) {});
    }

    Envelope call(const char* cmd, const QJsonObject& params) {
        const CommandRegistry::Command* command = m_server->commands().find(QString::fromLatin1(cmd));
        return command->handler(CommandRequest{kUser, params, m_server->context()});
    }
    DataStore& store() { return m_server->context().store; }
    // Ends the server, for another to start on the folder.
    QString closeServer() {
        m_server.reset();
        return m_folder.path();
    }

    qint64 m_middleVersion = 0;
    QString m_middleMsgid;
    qint64 m_sent = 0; // sends measured, each under a guid of its own

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PlatformServer> m_server;
};

StoredWorld& worldOf(int messages) {
    static std::map<int, std::unique_ptr<StoredWorld>> worlds;
    auto& world = worlds[messages];
    if (!world) {
        world = std::make_unique<StoredWorld>(messages);
    }
    return *world;
}

// A page of 20 from a version in the middle of the store.
void BM_SyncPage(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    const QJsonObject params{{"max_ver", QString::number(world.m_middleVersion)}, {"code", "2,5"}};
    for (auto _ : state) {
        const Envelope reply = world.call("msg.member.msg.sync", params);
        if (reply.data.toObject().value("list").toArray().size() != 20) {
            state.SkipWithError("the sync page does not hold 20 messages");
            break;
        }
    }
}
BENCHMARK(BM_SyncPage)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// 20 older messages of the conversation, below a msgid in the middle of the store.
void BM_HistoryPage(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    const QJsonObject params{{"srcid", kService}, {"msgid", world.m_middleMsgid}, {"num", 20}};
    for (auto _ : state) {
        const Envelope reply = world.call("msg.member.msg.record", params);
        if (reply.data.toArray().size() != 20) {
            state.SkipWithError("the history page does not hold 20 messages");
            break;
        }
    }
}
BENCHMARK(BM_HistoryPage)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// A text to the service: the retry check, the checks of who may write, two stored copies.
void BM_Send(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    for (auto _ : state) {
        const QJsonObject params{{"pro_msg_id", QStringLiteral("bench-%1").arg(++world.m_sent)},
                                 {"content", R"({"type":0,"content":"你好"})"}};
        if (world.call("customer.visitor.msg.send", params).code.toInt() != 0) {
            state.SkipWithError("the send was refused");
            break;
        }
    }
}
BENCHMARK(BM_Send)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The conversation arrived up to a message that came just before.
void BM_Arrive(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QJsonObject arrived = world.store().addPush(
            kUser, {{"code", 5}, {"gid", kService}, {"guid", kService}, {"state", 0}, {"content", "到了"}});
        const QJsonObject params{{"srcid", kService}, {"code", 5}, {"max_msgid", arrived.value("msgid")}};
        state.ResumeTiming();
        if (world.call("msg.member.msg.arrive", params).code.toInt() != 0) {
            state.SkipWithError("the arrive report was refused");
            break;
        }
    }
}
BENCHMARK(BM_Arrive)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The recall of a msgid that no user holds.
void BM_RecallUnknown(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    for (auto _ : state) {
        if (world.call("msg.member.msg.recall", {{"msgid", "1"}}).code.toInt() == 0) {
            state.SkipWithError("an unknown msgid was recalled");
            break;
        }
    }
}
BENCHMARK(BM_RecallUnknown)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// 100 of the user's messages from the middle of the store, as the control routes list them.
void BM_ControlMessagesPage(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    for (auto _ : state) {
        if (world.store().pushPage(kUser, state.range(0) / 2, 100).rows.size() != 100) {
            state.SkipWithError("the page does not hold 100 messages");
            break;
        }
    }
}
BENCHMARK(BM_ControlMessagesPage)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The first page of a full contact sync, which looks through the user's conversations for
// partners the seller's rows do not name: here one conversation of all the messages.
void BM_FullContactSyncPage(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    const QJsonObject params{{"time", "0"}, {"current", "0"}, {"rowCount", "50"}};
    for (auto _ : state) {
        if (world.call("customer.getCustomerSellerList", params)
                .data.toObject()
                .value("list")
                .toArray()
                .size() != 50) {
            state.SkipWithError("the contact page does not hold 50 rows");
            break;
        }
    }
}
BENCHMARK(BM_FullContactSyncPage)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

constexpr int kSendsPerLink = 200; // per iteration
constexpr int kLinkWaitMs = 20000;

// Links signed in with sessions of the demo users in turn (a session, not an IM login: business
// requests need no more), each sending texts to its user's customer service one at a time,
// the next as soon as the last is answered; the server runs on a thread of its own.
class SendingLinks {
public:
    explicit SendingLinks(int links) {
        std::vector<QString> sessions;
        m_serverThread.runAndWait([&] {
            PlatformServer::Options options;
            options.dataDir = m_folder.path();
            m_server = std::make_unique<PlatformServer>(options);
            m_server->listen(0);
            m_url = m_server->linkUrl();
            for (int i = 0; i < links; ++i) {
                sessions.push_back(m_server->context().sessions.issue(kUser + i % kDemoUsers));
            }
        });
        for (int i = 0; i < links; ++i) {
            auto link = std::make_unique<Link>();
            link->uid = kUser + i % kDemoUsers;
            QObject::connect(&link->socket, &QWebSocket::textMessageReceived, &link->socket,
                             [this, raw = link.get()](const QString& text) { onFrame(*raw, text); });
            link->socket.open(m_url);
            m_links.push_back(std::move(link));
        }
        const QDeadlineTimer deadline(kLinkWaitMs);
        while (!allOpen() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        for (size_t i = 0; i < m_links.size(); ++i) {
            m_links[i]->socket.sendTextMessage(
                QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})")
                    .arg(m_links[i]->uid)
                    .arg(sessions[i]));
        }
    }

    ~SendingLinks() {
        m_links.clear();
        m_serverThread.runAndWait([this] { m_server.reset(); });
    }

    [[nodiscard]] bool allOpen() const {
        return std::all_of(m_links.begin(), m_links.end(), [](const auto& link) {
            return link->socket.state() == QAbstractSocket::ConnectedState;
        });
    }

    // Sends `perLink` texts on every link; false when one was refused or the answers stopped.
    bool sendOnEach(int perLink) {
        m_failed = false;
        for (const auto& link : m_links) {
            link->left = perLink;
            sendNext(*link);
        }
        const QDeadlineTimer deadline(kLinkWaitMs);
        while (!m_failed && !allAnswered() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return !m_failed && allAnswered();
    }

private:
    static constexpr int kDemoUsers = 5; // 10001 to 10005

    struct Link {
        QWebSocket socket;
        qint64 uid = 0;
        int left = 0;
        qint64 lastId = 0;
    };

    [[nodiscard]] bool allAnswered() const {
        return std::all_of(m_links.begin(), m_links.end(), [](const auto& link) { return link->left == 0; });
    }

    void sendNext(Link& link) {
        const QJsonObject params{{"pro_msg_id", QStringLiteral("link-send-%1").arg(++m_sent)},
                                 {"content", R"({"type":0,"content":"你好"})"}};
        const QJsonObject frame{
            {"t", "req"},
            {"id", ++link.lastId},
            {"cmd", "customer.visitor.msg.send"},
            {"data", QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact))}};
        link.socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    void onFrame(Link& link, const QString& text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        if (frame.value("t").toString() != QLatin1String("reply") ||
            frame.value("id").toInteger() != link.lastId) {
            return;
        }
        const QJsonObject envelope =
            QJsonDocument::fromJson(frame.value("data").toString().toUtf8()).object();
        if (frame.value("code").toInt(-1) != 0 || envelope.value("code").toInt(-1) != 0) {
            m_failed = true;
            return;
        }
        if (--link.left > 0) {
            sendNext(link);
        }
    }

    QTemporaryDir m_folder;
    WorkerThread m_serverThread;
    std::unique_ptr<PlatformServer> m_server; // lives on m_serverThread
    QUrl m_url;
    std::vector<std::unique_ptr<Link>> m_links;
    qint64 m_sent = 0;
    bool m_failed = false;
};

// Sends answered per second with 1 and 10 links, each keeping one send in flight.
void BM_SendsOverLinks(benchmark::State& state) {
    SendingLinks links(int(state.range(0)));
    if (!links.allOpen()) {
        state.SkipWithError("the links did not open");
        return;
    }
    qint64 answered = 0;
    for (auto _ : state) {
        if (!links.sendOnEach(kSendsPerLink)) {
            state.SkipWithError("a send was refused or not answered");
            break;
        }
        answered += state.range(0) * kSendsPerLink;
    }
    state.counters["sends_per_second"] = benchmark::Counter(double(answered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendsOverLinks)->Arg(1)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The check a start makes of every page of the file for damage.
void BM_PageCheck(benchmark::State& state) {
    StoredWorld& world = worldOf(int(state.range(0)));
    for (auto _ : state) {
        QString result;
        world.store().database()->query("PRAGMA quick_check", [&result](SQLite::Statement& row) {
            result = ServerDatabase::textOf(row.getColumn(0));
        });
        if (result != QLatin1String("ok")) {
            state.SkipWithError("the check did not pass");
            break;
        }
    }
}
BENCHMARK(BM_PageCheck)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A server's start on the folder: opening the data, the check of every page included. Last: it
// ends the server the benchmarks above measured.
void BM_StartOnTheFolder(benchmark::State& state) {
    PlatformServer::Options options;
    options.dataDir = worldOf(int(state.range(0))).closeServer();
    for (auto _ : state) {
        const PlatformServer server(options);
        if (!server.seeded()) {
            state.SkipWithError("the server did not start");
            break;
        }
    }
}
BENCHMARK(BM_StartOnTheFolder)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return checked_benchmarks::run(&argc, argv);
}
