// A storm of pushed texts: the platform server keeps 3,000 texts for one signed-in client and pushes
// them as they come in over many connections at once, faster than the client's message centre
// stores them and past the bound of what it holds, while the sync that fetches what it set aside
// starts slowly (its arrive batch waits for the server). Every text is on the device once, and its
// chat's row counts each once, after a reconnect and after a restart of the client too.
#include "ClientProcess.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVChatListDBHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SignedInAppClient.h"
#include "TestSupport.h"
#include "UINavigationController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr qint64 kReader = 10001; // whose client takes the storm
constexpr qint64 kWriter = 10002; // in whose chat the texts are
constexpr int kTexts = 3000;
// A client's start, sign-in and first sync on a busy machine.
constexpr int kClientPatienceMs = 90'000;
// A client of this test ends by itself after this long if nobody ends it.
constexpr int kClientLifetimeMs = 280'000;
const QString kStormPrefix = QStringLiteral("storm-");

// One client process: this program again, running only the client case below.
class StormClient : public ClientProcess {
public:
    StormClient(ServerHarness& harness, const QString& home)
        : ClientProcess(QStringLiteral("PushStormChild.RunsTheClient"), harness.baseUrl(), home,
                        kClientPatienceMs,
                        SignedInAppClient::variables(kReader, harness.issueSession(kReader))) {}

    // What the client holds of the storm: the texts stored, what the chat's row counts unread and the
    // message centre's state ("1": live, nothing held for a sync).
    struct Holding {
        int stored = -1;
        int unread = -1;
        QString state;
    };
    Holding holding() {
        tell(QStringLiteral("holding"));
        const QStringList words =
            takeSaid(QStringLiteral("holding ")).value_or(QString()).split(QLatin1Char(' '));
        return {words.value(0, QStringLiteral("-1")).toInt(), words.value(1, QStringLiteral("-1")).toInt(),
                words.value(2)};
    }
    // Waits, as long as more texts keep arriving, until the client holds every text and is live.
    bool holdsEveryText(Holding* last) {
        return waitWhileMoving(
            [&] {
                *last = holding();
                return last->stored == kTexts && last->state == QLatin1String("1");
            },
            [&] { return qint64(last->stored); }, 60'000);
    }
};

const QString kArrive = QStringLiteral("msg.member.msg.arrive");

int syncRequests(ServerHarness& harness) {
    return int(harness.server().context().requests.entries(QStringLiteral("msg.member.msg.sync")).size());
}

} // namespace

// The client of the test below, started as a process of its own (skipped in a normal run): the
// whole application signed in as the reader, saying once that its message centre set pushed texts
// aside for want of room. "read PEER" opens the chat by its row and goes back; "holding" says what
// it holds of the storm.
TEST(PushStormChild, RunsTheClient) {
    QObject context;
    bool setAside = false;
    NotificationCenter::defaultCenter().addObserver(RVMessageCenterTextsNotStoredNoti, &context,
                                                    [&setAside](const Notification&) {
                                                        if (!setAside) {
                                                            setAside = true;
                                                            ClientProcess::say(QStringLiteral("set aside"));
                                                        }
                                                    });
    const auto answer = [](const QStringList& words) {
        if (words.value(0) == QLatin1String("read")) {
            UINavigationController* stack = SignedInAppClient::messagesStack();
            if (!SignedInAppClient::openChatByRow(words.value(1).toLongLong(), kClientPatienceMs)) {
                return;
            }
            // Taken once the push is over, as a tap on 返回 would be.
            stack->popViewController(false);
            if (waitFor([stack] { return stack->viewControllers().size() == 1; }, kClientPatienceMs)) {
                ClientProcess::say(words.join(QLatin1Char(' ')));
            }
            return;
        }
        if (words.value(0) != QLatin1String("holding")) {
            return;
        }
        QSet<QString> stored;
        for (const auto& message : RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, kWriter)) {
            if (message->guid.startsWith(kStormPrefix)) {
                stored.insert(message->guid);
            }
        }
        const auto row = RVChatListDBHelper::selectChatListItemWithoutContent(kWriter);
        ClientProcess::say(QStringLiteral("holding %1 %2 %3")
                               .arg(stored.size())
                               .arg(row ? row->unReadCount : -1)
                               .arg(RVMessageParserManager::shared().parserState()));
    };
    // A slow device: its message centre stores a pushed text every 0.1 s, so the storm passes the
    // bound however busy the machine that pushes it.
    RVMessageParserManager::shared().setItemPause(0.1);
    if (!SignedInAppClient::run(answer, kClientLifetimeMs)) {
        GTEST_SKIP() << "runs only as a client of a push-storm test";
    }
}

TEST(PushStorm, EveryTextOfAStormPastTheBoundIsStoredOnceAcrossAReconnectAndARestart) {
    TempHome home;
    ServerHarness harness;
    QTemporaryDir clientHome;
    QList<QJsonObject> texts;
    for (int i = 1; i <= kTexts; ++i) {
        texts << QJsonObject{{"uid", kReader},
                             {"from", kWriter},
                             {"type", 0},
                             {"content", QStringLiteral("风暴 %1").arg(i)},
                             {"guid", kStormPrefix + QString::number(i)}};
    }
    // The chat's first texts reach the reader by the first sync of the client, which then knows
    // where the sync stands.
    for (const char* guid : {"opening-1", "opening-2"}) {
        harness.post(QStringLiteral("push"),
                     {{"uid", kReader}, {"from", kWriter}, {"type", 0}, {"content", "开场"}, {"guid", guid}});
    }
    StormClient::Holding held;
    {
        StormClient client(harness, clientHome.path());
        ASSERT_TRUE(client.takeSaid(QStringLiteral("ready"))) << client.errors().toStdString();
        // The reader reads the chat, but the server does not take the report of it: the report goes
        // with the next sync, in an arrive batch that the server is slow to answer.
        harness.post(QStringLiteral("fail"),
                     {{"cmd", "msg.member.msg.arrive"}, {"code", 1}, {"msg", "失败"}, {"times", 100}});
        client.tell(QStringLiteral("read %1").arg(kWriter));
        ASSERT_TRUE(client.said(QStringLiteral("read %1").arg(kWriter))) << client.errors().toStdString();
        ASSERT_TRUE(waitFor([&] { return !harness.server().context().requests.entries(kArrive).isEmpty(); }));
        harness.post(QStringLiteral("delay"), {{"cmd", "msg.member.msg.arriveBatch"}, {"seconds", 2}});

        harness.postAll(QStringLiteral("push"), texts);
        ASSERT_TRUE(client.said(QStringLiteral("set aside"))) << "the storm stayed within the bound";
        EXPECT_TRUE(client.holdsEveryText(&held))
            << held.stored << " of " << kTexts << ", state " << held.state.toStdString();
        EXPECT_EQ(held.unread, kTexts);

        // The link drops and comes back: the client syncs again and still holds each text once.
        const int syncs = syncRequests(harness);
        harness.post(QStringLiteral("disconnect"), {{"uid", kReader}});
        ASSERT_TRUE(waitFor([&] { return syncRequests(harness) > syncs; }, kClientPatienceMs));
        EXPECT_TRUE(client.holdsEveryText(&held)) << held.stored << ", state " << held.state.toStdString();
        EXPECT_EQ(held.unread, kTexts);
        client.tell(QStringLiteral("quit"));
    }

    // The client starts again on its home.
    StormClient again(harness, clientHome.path());
    ASSERT_TRUE(again.takeSaid(QStringLiteral("ready"))) << again.errors().toStdString();
    EXPECT_TRUE(again.holdsEveryText(&held)) << held.stored << ", state " << held.state.toStdString();
    EXPECT_EQ(held.unread, kTexts);
}
