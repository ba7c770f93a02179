/*
 * Checks that one user's recall, read or sync touches only the messages it should, and that
 * over-long lists from clients are cut at a bound. The first tests run command handlers directly
 * under a chosen caller uid and then compare the copies that sender and receiver hold in the
 * store. The later ones send arrive reports, reads and syncs through logged-in links, with far
 * more entries than one request is allowed to use. Each test builds its own home and harness
 * first, since handlers, store and link URL are all reached through the harness.
 */
#include "ArriveReports.h"
#include "CommandRegistry.h"
#include "Domains.h"
#include "LinkClient.h"
#include "LinkHub.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace testing_support;

namespace {

const QString kText = QStringLiteral(R"({"type":"0","content":"你好"})");
// Both messages carry this same id, so a command that matched stored copies by it instead of by
// msgid would hit the wrong visitor's message too.
const QString kSharedGuid = QStringLiteral("0123456789abcdef0123456789abcdef");
constexpr qint64 kVictim = 10001;
constexpr qint64 kOther = 10002;
constexpr qint64 kService = 90001;

// Two visitors send the customer service a message under the same pro_msg_id.
class MessageOwnership : public ::testing::Test {
protected:
    // The victim sends first, then the other visitor. The tests depend on two distinct, non-empty
    // msgids, and a failed ASSERT here keeps the test body from running.
    void SetUp() override {
        victimMsgid = send(kVictim).value("msgid").toString();
        otherMsgid = send(kOther).value("msgid").toString();
        ASSERT_FALSE(victimMsgid.isEmpty());
        ASSERT_FALSE(otherMsgid.isEmpty());
        ASSERT_NE(victimMsgid, otherMsgid);
    }

    // Runs the handler in place with uid as the caller, so no login or link is involved and a test
    // can act as visitor or customer service in turn.
    Envelope call(const QString& cmd, qint64 uid, const QJsonObject& params) {
        const CommandRegistry::Command* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        return command->handler(CommandRequest{uid, params, harness.server().context()});
    }
    QJsonObject send(qint64 uid) {
        const Envelope reply = call(QStringLiteral("customer.visitor.msg.send"), uid,
                                    {{"content", kText}, {"pro_msg_id", kSharedGuid}});
        // EXPECT is used because ASSERT needs a function returning void; a refused send is then
        // also caught by the empty msgid check in SetUp.
        EXPECT_EQ(reply.code.toInt(), 0);
        return reply.data.toObject();
    }
    // The owner's stored copy of the message.
    QJsonObject copy(qint64 owner, const QString& msgid) {
        // Sender and receiver each have their own list of pushes, and the same msgid appears in
        // both, so the owner decides which copy is looked at.
        for (const auto& entry : harness.server().context().store.pushes(owner)) {
            if (entry.toObject().value("msgid").toString() == msgid) {
                return entry.toObject();
            }
        }
        // With no match the result is an empty object, whose missing fields read as empty text or
        // 0.
        return {};
    }

    // Members are built in this order and destroyed in reverse, so the home is there before the
    // harness starts and stays until the harness is gone.
    TempHome home;
    ServerHarness harness;
    QString victimMsgid;
    QString otherMsgid;
};

} // namespace

TEST_F(MessageOwnership, ARecallRewritesOnlyTheCallersOwnMessage) {
    // Both copies of the victim's message are taken before the recall and compared as whole
    // objects afterwards, so a change to any field shows, not just one to the content.
    const QJsonObject victimBefore = copy(kVictim, victimMsgid);
    const QJsonObject deliveredBefore = copy(kService, victimMsgid);

    EXPECT_EQ(call(QStringLiteral("msg.member.msg.recall"), kOther, {{"msgid", otherMsgid}}).code.toInt(), 0);

    // A recall keeps the entry under its msgid and replaces its content with the type 120 text, in
    // the sender's copy and in the receiver's.
    EXPECT_EQ(copy(kOther, otherMsgid).value("content").toString(), QStringLiteral(R"({"type":120})"));
    EXPECT_EQ(copy(kService, otherMsgid).value("content").toString(), QStringLiteral(R"({"type":120})"));
    EXPECT_EQ(copy(kVictim, victimMsgid), victimBefore);
    EXPECT_EQ(copy(kService, victimMsgid), deliveredBefore);
}

TEST_F(MessageOwnership, NobodyRecallsAMessageTheyDidNotSend) {
    // Two kinds of caller are refused: a visitor who has no part in the message, and the customer
    // service, which received it but did not send it.
    for (const qint64 caller : {kOther, kService}) {
        const Envelope reply =
            call(QStringLiteral("msg.member.msg.recall"), caller, {{"msgid", victimMsgid}});
        EXPECT_NE(reply.code.toInt(), 0) << caller;
    }
    // The two copies must still agree, and the next check shows the sender's is not the recall
    // text; together they show that neither copy was rewritten.
    EXPECT_EQ(copy(kVictim, victimMsgid).value("content").toString(),
              copy(kService, victimMsgid).value("content").toString());
    EXPECT_NE(copy(kVictim, victimMsgid).value("content").toString(), QStringLiteral(R"({"type":120})"));
}

TEST_F(MessageOwnership, AReadGivesAReceiptOnlyToTheSenderOfTheMessageRead) {
    // The customer service holds both visitors' messages but reads only one. Its own copy and the
    // sender's copy go to read_state 1, while both copies of the victim's message stay at 0
    // despite the shared pro_msg_id.
    EXPECT_EQ(call(QStringLiteral("msg.member.msg.read"), kService, {{"msgid", otherMsgid}}).code.toInt(), 0);

    EXPECT_EQ(copy(kService, otherMsgid).value("read_state").toInt(), 1);
    EXPECT_EQ(copy(kOther, otherMsgid).value("read_state").toInt(), 1);
    EXPECT_EQ(copy(kVictim, victimMsgid).value("read_state").toInt(), 0);
    EXPECT_EQ(copy(kService, victimMsgid).value("read_state").toInt(), 0);
}

// A reader who names a message they sent themselves has read nothing: their own copy keeps
// telling them whether the receiver has read it, and the receiver's copy stays unread.
TEST_F(MessageOwnership, ReadingOnesOwnSentMessageMarksNothing) {
    const Envelope reply = call(QStringLiteral("msg.member.msg.read"), kOther, {{"msgid", otherMsgid}});
    // Naming one's own message is not an error: the command answers 0 and simply changes nothing.
    EXPECT_EQ(reply.code.toInt(), 0);
    EXPECT_EQ(copy(kOther, otherMsgid).value("read_state").toInt(), 0);
    EXPECT_EQ(copy(kService, otherMsgid).value("read_state").toInt(), 0);
}

TEST_F(MessageOwnership, ReadingAnotherUsersMessageIdMarksNothing) {
    // The other visitor names the victim's msgid: it holds no copy of it, so nothing changes.
    EXPECT_EQ(call(QStringLiteral("msg.member.msg.read"), kOther, {{"msgid", victimMsgid}}).code.toInt(), 0);
    EXPECT_EQ(copy(kVictim, victimMsgid).value("read_state").toInt(), 0);
    EXPECT_EQ(copy(kService, victimMsgid).value("read_state").toInt(), 0);
}

// A client whose store was filled by a server whose data is gone asks from a version past all
// this server gave out: it is sent everything from the start, with "clear" set; a position the
// server did give out is answered as ever.
TEST(MessageSync, APositionPastEveryVersionOfTheUserStartsOverWithClear) {
    TempHome home;
    ServerHarness harness;
    for (const char* text : {"一", "二"}) {
        harness.post("push", {{"uid", kVictim}, {"from", kService}, {"type", 0}, {"content", text}});
    }
    // The highest version given out to this user is the edge between a known position and one that
    // is past everything.
    const qint64 last = harness.server().context().store.lastVersion(kVictim);
    const QJsonValue first =
        harness.server().context().store.pushes(kVictim).at(0).toObject().value("version");
    const CommandRegistry::Command* sync = harness.server().commands().find("msg.member.msg.sync");
    ASSERT_NE(sync, nullptr);
    // Asks for one sync page as the victim. The position goes in as text, and the pushes posted
    // above come back under the codes 2 and 5 asked for here.
    const auto page = [&](qint64 maxVersion) {
        return sync
            ->handler(CommandRequest{kVictim,
                                     {{"max_ver", QString::number(maxVersion)}, {"code", "2,5"}},
                                     harness.server().context()})
            .data.toObject();
    };
    // last + 1 is the smallest position that was never given out, so it catches an off-by-one in
    // the comparison; last + 36 lies well past it. Both must return the two messages, beginning
    // with the oldest.
    for (const qint64 beyond : {last + 1, last + 36}) {
        const QJsonObject data = page(beyond);
        EXPECT_EQ(data.value("clear").toInt(), 1) << beyond;
        ASSERT_EQ(data.value("list").toArray().size(), 2) << beyond;
        EXPECT_EQ(data.value("list").toArray().at(0).toObject().value("version"), first);
    }
    // A sync returns versions above the position, so last - 1 gives just the final message. Asking
    // from last itself gives an empty list without "clear", because that position was given out.
    const QJsonObject within = page(last - 1);
    EXPECT_EQ(within.value("clear").toInt(), 0);
    ASSERT_EQ(within.value("list").toArray().size(), 1);
    EXPECT_EQ(within.value("list").toArray().at(0).toObject().value("version").toInteger(), last);
    EXPECT_EQ(page(last).value("clear").toInt(), 0);
    EXPECT_TRUE(page(last).value("list").toArray().isEmpty());
}

namespace {

// A signed-in link of the demo user, and the server's kept arrive reports.
class ArriveReportsOverTheLink : public ::testing::Test {
protected:
    // The link is declared after the harness because its initialiser needs the running server's
    // URL. A constructor cannot use ASSERT, so a failed login is recorded with EXPECT.
    ArriveReportsOverTheLink() : link(harness.server().linkUrl()) {
        EXPECT_TRUE(link.logIn(kVictim, harness.issueSession(kVictim)));
    }
    // The numbers travel as decimal text, not as JSON numbers.
    static QJsonObject report(qint64 srcid, qint64 maxMsgid, int code = 5) {
        return {{"max_msgid", QString::number(maxMsgid)},
                {"code", QString::number(code)},
                {"srcid", QString::number(srcid)}};
    }
    // The reports the server took, as its answer lists them; empty when it did not answer.
    QJsonArray arriveBatch(const QJsonArray& reports) {
        // The batch is sent as JSON text inside the "msgs" field, not as a nested array. The
        // default of -1 makes a missing code fail, where plain toInt() would read it as the
        // success value 0.
        const QJsonObject answer = link.request(
            "msg.member.msg.arriveBatch",
            {{"msgs", QString::fromUtf8(QJsonDocument(reports).toJson(QJsonDocument::Compact))}});
        EXPECT_EQ(answer.value("code").toInt(-1), 0);
        return answer.value("data").toArray();
    }
    ArriveReports& arrives() { return harness.server().context().arrives; }

    TempHome home;
    ServerHarness harness;
    LinkClient link;
};

} // namespace

TEST_F(ArriveReportsOverTheLink, ReportsNamingConversationsNotTheUsersAreNotTakenAndLeaveNothing) {
    // A chat the customer service wrote in, and the customer service's own chat with no message yet.
    const qint64 colleague = kOther;
    // This push is what makes the colleague's chat one of the user's conversations; without it the
    // report for that srcid would name a stranger.
    harness.post("push", {{"uid", kVictim}, {"from", colleague}, {"type", 0}, {"content", kText}});
    // The two real conversations come first so that they fall within the part of the batch that is
    // read.
    QJsonArray reports{report(kService, 7), report(colleague, 9)};
    constexpr qint64 kMadeUp = 5'000;
    for (qint64 srcid = 1; srcid <= kMadeUp; ++srcid) {
        // The made-up ids run from 70,000,001 to 70,005,000, even ones with code 5 and odd ones
        // with code 2, so both kinds are tried. With the two real reports the batch holds 5,002.
        reports.append(report(70'000'000 + srcid, srcid, srcid % 2 == 0 ? 5 : 2));
    }
    const QJsonArray taken = arriveBatch(reports);
    ASSERT_EQ(taken.size(), kArriveBatchLimit) << "each report read is answered, so none is sent again";
    EXPECT_EQ(taken.at(0).toObject().value("srcid").toString(), QString::number(kService));
    EXPECT_EQ(taken.at(1).toObject().value("srcid").toString(), QString::number(colleague));
    // Being answered and being kept are separate: the answer lists as many reports as the bound
    // allows, yet only the two for real conversations are stored.
    EXPECT_EQ(arrives().count(), 2);
    EXPECT_EQ(arrives().maxMsgid(kVictim, 5, colleague), 9);
    // 70,000,002 is even and so was sent with code 5, which makes this lookup use the very key it
    // would have been kept under.
    EXPECT_FALSE(arrives().maxMsgid(kVictim, 5, 70'000'002).has_value());

    // The message the colleague wrote counts as arrived once its id is reported.
    const QJsonArray stored =
        harness.get(QStringLiteral("messages?uid=%1").arg(kVictim)).value("messages").toArray();
    const qint64 msgid = stored.last().toObject().value("msgid").toString().toLongLong();
    ASSERT_EQ(arriveBatch({report(colleague, msgid)}).size(), 1);
    const QJsonArray after =
        harness.get(QStringLiteral("messages?uid=%1").arg(kVictim)).value("messages").toArray();
    EXPECT_EQ(after.last().toObject().value("state").toInt(), 1);
    // The key is user, code and srcid, so the second report overwrites the 9 kept before and the
    // count stays at 2.
    EXPECT_EQ(arrives().maxMsgid(kVictim, 5, colleague), msgid) << "the later report replaces the earlier";
    EXPECT_EQ(arrives().count(), 2);
}

TEST_F(ArriveReportsOverTheLink, ABatchIsReadUpToItsBoundAndTheRestIsLeftToTheNextOne) {
    QJsonArray reports;
    for (int i = 0; i < kArriveBatchLimit + 50; ++i) {
        // Each report has its position as max_msgid, so the value kept at the end tells how far
        // the batch was read: reading all of it would leave the bound plus 50.
        reports.append(report(kService, i + 1));
    }
    EXPECT_EQ(arriveBatch(reports).size(), kArriveBatchLimit);
    EXPECT_EQ(arrives().maxMsgid(kVictim, 5, kService), kArriveBatchLimit) << "the last report read";
    // Even an unknown command gets a reply, which shows that the oversized batch did not cost the
    // client its connection.
    EXPECT_FALSE(link.request("no.such", {}).isEmpty()) << "the link goes on";
}

// Peers that send long lists again and again (each request about 800 KB, under the link's frame
// bound) take a short share of the server each: another link's pings are answered at once,
// and every request of theirs is answered, with what was read of it.
TEST(MessageListsOverTheLink, PeersLoopingOnLongListsLeaveAnotherLinksPingsAnswered) {
    // A ping waits for a few requests of the others, each a few milliseconds; one that read its
    // whole list held the server for a second and more.
    constexpr qint64 kPromptMs = 2'000;
    // Must be even: each peer sends half of them as reads and half as syncs, here three of each,
    // and the final wait expects exactly this many replies.
    constexpr int kRequestsEach = 6;
    TempHome home;
    ServerHarness harness;
    LinkClient bystander(harness.server().linkUrl());
    ASSERT_TRUE(bystander.logIn(kVictim, harness.issueSession(kVictim)));
    QStringList madeUp;
    for (int i = 1; i <= 120'000; ++i) {
        madeUp.append(QString::number(i));
    }
    const QString list = madeUp.join(',');
    const auto frame = [](int id, const char* cmd, const QJsonObject& params) {
        // The params are encoded to text first and put in "data" as a string, so they are JSON
        // within JSON; the reply handler below has to decode twice for the same reason.
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{"t", "req"},
                                      {"id", id},
                                      {"cmd", cmd},
                                      {"data", QString::fromUtf8(
                                                   QJsonDocument(params).toJson(QJsonDocument::Compact))}})
                .toJson(QJsonDocument::Compact));
    };
    // The request id tells the replies apart: 1 marks a read, whose answer is counted below, and 2
    // marks a sync.
    const QString read = frame(1, "msg.member.msg.read", {{"msgid", list}});
    const QString sync = frame(2, "msg.member.msg.sync", {{"max_ver", "0"}, {"code", list}});
    // The frame must fit the link's bound, or the test would exercise the refusal of large frames
    // instead of the cut made in the handler.
    ASSERT_LT(quint64(read.toUtf8().size()), LinkHub::kMaxIncomingBytes);
    std::vector<std::unique_ptr<LinkClient>> peers;
    std::vector<int> answered(4, 0);
    std::vector<qsizetype> readTaken(4, 0);
    for (int i = 0; i < 4; ++i) {
        // The peers use uids 10002 to 10005, so none of them shares the bystander's 10001.
        const qint64 uid = 10002 + i;
        peers.push_back(std::make_unique<LinkClient>(harness.server().linkUrl()));
        ASSERT_TRUE(peers.back()->logIn(uid, harness.issueSession(uid), QStringLiteral("looper%1").arg(i)));
        // Connected before anything is sent, so no reply is missed. The index is captured by value
        // because the loop variable changes, while the counters are shared by reference.
        QObject::connect(&peers.back()->socket(), &QWebSocket::textMessageReceived,
                         [&answered, &readTaken, i](const QString& text) {
                             const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
                             // Other frames on the socket are skipped, since counting them would
                             // upset the exact total waited for.
                             if (reply.value("t").toString() != "reply") {
                                 return;
                             }
                             ++answered[i];
                             if (reply.value("id").toInt() == 1) {
                                 readTaken[i] =
                                     QJsonDocument::fromJson(reply.value("data").toString().toUtf8())
                                         .object()
                                         .value("data")
                                         .toArray()
                                         .size();
                             }
                         });
        // Sent without waiting for answers, so up to 24 long requests from the four peers are
        // pending when the pings begin.
        for (int n = 0; n < kRequestsEach / 2; ++n) {
            peers.back()->socket().sendTextMessage(read);
            peers.back()->socket().sendTextMessage(sync);
        }
    }
    for (int ping = 0; ping < 5; ++ping) {
        QElapsedTimer elapsed;
        elapsed.start();
        const QJsonObject pong = bystander.request("public.ping", {{"n", ping}});
        // The echoed number ties each pong to its ping, and the -1 default keeps a missing echo
        // from passing for ping 0.
        EXPECT_EQ(pong.value("data").toObject().value("echo").toObject().value("n").toInt(-1), ping);
        EXPECT_LT(elapsed.elapsed(), kPromptMs) << "ping " << ping;
    }
    // Waits for all replies before the read sizes are looked at; until then an entry may still
    // hold its initial 0.
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(answered.begin(), answered.end(), [](int n) { return n == kRequestsEach; });
    })) << answered[0]
        << " " << answered[1] << " " << answered[2] << " " << answered[3];
    // Each peer's last read reply lists exactly the bound's worth of ids out of the 120,000 sent.
    for (const qsizetype taken : readTaken) {
        EXPECT_EQ(taken, kReadListLimit);
    }
}
