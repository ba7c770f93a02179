// The reads of the message centre over a user's stored pushes: sync pages by version, history
// pages of a conversation by msgid, and the arrive report that marks a conversation seen.
#include "CommandRegistry.h"
#include "Domains.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace {

constexpr qint64 kReader = 10001;
constexpr qint64 kChatPeer = 90001;
constexpr qint64 kSecondPeer = 90002;
constexpr qint64 kNoticeGroup = 7;

qint64 idOf(const QJsonValue& value) {
    return value.isString() ? value.toString().toLongLong() : value.toInteger();
}

class MessageReads : public ::testing::Test {
protected:
    DataStore& store() { return harness.server().context().store; }

    QJsonObject call(const QString& cmd, const QJsonObject& params) {
        const CommandRegistry::Command* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        const Envelope reply = command->handler(CommandRequest{kReader, params, harness.server().context()});
        EXPECT_EQ(reply.code.toInt(), 0) << cmd.toStdString();
        return QJsonObject{{"data", reply.data}};
    }
    // A chat message of the conversation with the peer, stored for the user.
    QJsonObject chat(qint64 peer, int n) {
        return store().addPush(kReader, {{"code", 5},
                                         {"gid", peer},
                                         {"guid", peer},
                                         {"state", 0},
                                         {"content", QStringLiteral(R"({"type":0,"content":"%1"})").arg(n)}});
    }
    QJsonObject notice(qint64 type) {
        const QJsonObject content{{"msg_type", type}, {"title", "通知"}};
        return store().addPush(
            kReader, {{"code", 2},
                      {"state", 0},
                      {"content", QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}});
    }
    // The stored copy of the user's push under the msgid.
    QJsonObject stored(const QJsonValue& msgid) {
        for (const QJsonValue& entry : store().pushes(kReader)) {
            if (idOf(entry.toObject().value("msgid")) == idOf(msgid)) {
                return entry.toObject();
            }
        }
        return {};
    }

    TempHome home;
    ServerHarness harness;
};

} // namespace

// Pages of 20 from a version, lowest first, of the codes asked for only; a repull token goes on
// from the page's last version and the last page says it ends.
TEST_F(MessageReads, SyncPagesFollowTheVersionsOfTheCodesAskedFor) {
    store().addPush(kReader, {{"code", 1}, {"content", "不同步的类型"}});
    std::vector<qint64> expected; // the versions a sync of codes 2 and 5 gives, in order
    for (int i = 0; i < 45; ++i) {
        const QJsonObject push = i % 5 == 0 ? notice(kNoticeGroup) : chat(kChatPeer, i);
        expected.push_back(idOf(push.value("version")));
    }
    store().addPush(kReader, {{"code", 1}, {"content", "不同步的类型"}});
    store().addPush(kChatPeer, {{"code", 5}, {"gid", kReader}, {"content", "别人的"}}); // another user's

    std::vector<qint64> got;
    QJsonObject params{{"max_ver", "0"}, {"code", "2,5,5"}};
    std::vector<qsizetype> pageSizes;
    for (int page = 0; page < 5; ++page) {
        const QJsonObject data = call("msg.member.msg.sync", params).value("data").toObject();
        const QJsonArray list = data.value("list").toArray();
        pageSizes.push_back(list.size());
        for (const QJsonValue& item : list) {
            got.push_back(idOf(item.toObject().value("version")));
        }
        if (data.value("end").toString() == "1") {
            EXPECT_FALSE(data.contains("repull"));
            break;
        }
        ASSERT_EQ(data.value("repull").toString(), QStringLiteral("v%1").arg(got.back()));
        params = {{"repull", data.value("repull")}, {"code", "2,5"}};
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pageSizes, (std::vector<qsizetype>{20, 20, 5}));

    // Notices alone, from a position within the store.
    const QJsonObject notices =
        call("msg.member.msg.sync", {{"max_ver", QString::number(expected.at(20))}, {"code", "2"}})
            .value("data")
            .toObject();
    std::vector<qint64> noticeVersions;
    for (const QJsonValue& item : notices.value("list").toArray()) {
        EXPECT_EQ(item.toObject().value("code").toInt(), 2);
        noticeVersions.push_back(idOf(item.toObject().value("version")));
    }
    EXPECT_EQ(noticeVersions,
              (std::vector<qint64>{expected.at(25), expected.at(30), expected.at(35), expected.at(40)}));
    EXPECT_EQ(notices.value("end").toString(), "1");
}

// A history page holds the newest messages of the conversation below the anchor, oldest first.
TEST_F(MessageReads, AHistoryPageHoldsTheNewestOlderMessagesOfItsConversationOnly) {
    std::vector<QString> ofPeer; // msgids, oldest first
    for (int i = 0; i < 30; ++i) {
        ofPeer.push_back(chat(kChatPeer, i).value("msgid").toString());
        chat(kSecondPeer, i);
    }
    notice(kChatPeer); // a notice whose group number is the peer's uid is no chat message

    const auto page = [&](const QJsonObject& params) {
        std::vector<QString> msgids;
        for (const QJsonValue& item : call("msg.member.msg.record", params).value("data").toArray()) {
            EXPECT_EQ(item.toObject().value("gid").toInteger(), kChatPeer);
            msgids.push_back(item.toObject().value("msgid").toString());
        }
        return msgids;
    };
    struct Case {
        const char* name;
        QJsonObject params;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases{
        {"newest, no anchor", {{"srcid", kChatPeer}, {"num", 5}}, {ofPeer.begin() + 25, ofPeer.end()}},
        {"below an anchor",
         {{"srcid", kChatPeer}, {"msgid", ofPeer.at(10)}, {"num", "4"}},
         {ofPeer.begin() + 6, ofPeer.begin() + 10}},
        {"near the oldest",
         {{"srcid", kChatPeer}, {"msgid", ofPeer.at(2)}, {"num", 15}},
         {ofPeer.begin(), ofPeer.begin() + 2}},
        {"below the oldest", {{"srcid", kChatPeer}, {"msgid", ofPeer.at(0)}}, {}},
        {"default size", {{"srcid", QString::number(kChatPeer)}}, {ofPeer.begin() + 15, ofPeer.end()}},
        {"no messages", {{"srcid", kChatPeer}, {"num", 0}}, {}},
        {"notices asked for", {{"srcid", kChatPeer}, {"code", 2}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page(c.params), c.expected) << c.name;
    }
}

// An arrive report marks the conversation's (or the notice group's) messages up to its msgid
// as seen, and nothing of another conversation or group or past the msgid.
TEST_F(MessageReads, AnArriveMarksItsConversationUpToItsMsgid) {
    std::vector<QJsonObject> ofPeer;
    std::vector<QJsonObject> ofOther;
    std::vector<QJsonObject> notices;
    for (int i = 0; i < 4; ++i) {
        ofPeer.push_back(chat(kChatPeer, i));
        ofOther.push_back(chat(kSecondPeer, i));
        notices.push_back(notice(i % 2 == 0 ? kNoticeGroup : kNoticeGroup + 1));
    }
    call("msg.member.msg.arrive",
         {{"srcid", kChatPeer}, {"code", 5}, {"max_msgid", ofPeer.at(2).value("msgid")}});
    const QJsonArray batch{QJsonObject{{"srcid", QString::number(kNoticeGroup)},
                                       {"code", "2"},
                                       {"max_msgid", notices.back().value("msgid")}}};
    call("msg.member.msg.arriveBatch",
         {{"msgs", QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact))}});

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stored(ofPeer.at(i).value("msgid")).value("state").toInt(), i <= 2 ? 1 : 0) << i;
        EXPECT_EQ(stored(ofOther.at(i).value("msgid")).value("state").toInt(), 0) << i;
        EXPECT_EQ(stored(notices.at(i).value("msgid")).value("state").toInt(), i % 2 == 0 ? 1 : 0) << i;
    }
}

// A list a request carries is read up to its bound, whatever its length (150,000 made-up ids or
// codes are about 1 MB, under the link's frame bound): what is past the bound is not looked at.
TEST_F(MessageReads, AReadReceiptTakesItsFirstMsgidsOnlyAndSaysWhichItTook) {
    const QString first = chat(kChatPeer, 1).value("msgid").toString();
    const QString pastTheBound = chat(kChatPeer, 2).value("msgid").toString();
    QStringList ids{first};
    for (int i = 1; i < 150'000; ++i) {
        ids.append(QString::number(800'000'000 + i));
    }
    ids.insert(kReadListLimit, pastTheBound);
    const QJsonArray taken = call("msg.member.msg.read", {{"msgid", ids.join(',')}}).value("data").toArray();
    ASSERT_EQ(taken.size(), kReadListLimit);
    EXPECT_EQ(taken.first().toString(), first);
    EXPECT_EQ(taken.last().toString(), ids.at(kReadListLimit - 1));
    EXPECT_EQ(stored(first).value("read_state").toInt(), 1);
    EXPECT_EQ(stored(pastTheBound).value("read_state").toInt(), 0)
        << "sent again in the client's next receipt";

    // What was taken is checked as before; the text past the bound is not read at all.
    const CommandRegistry::Command* read = harness.server().commands().find("msg.member.msg.read");
    for (const QString& text : {QStringLiteral("%1,x").arg(first), QStringLiteral("%1,,5").arg(first)}) {
        EXPECT_NE(read->handler(CommandRequest{kReader, {{"msgid", text}}, harness.server().context()})
                      .code.toInt(),
                  0)
            << text.toStdString();
    }
    ids.insert(kReadListLimit, QStringLiteral("not a msgid"));
    EXPECT_EQ(call("msg.member.msg.read", {{"msgid", ids.join(',')}}).value("data").toArray().size(),
              kReadListLimit);
}

TEST_F(MessageReads, ASyncReadsItsFirstCodesOnly) {
    const qint64 version = idOf(chat(kChatPeer, 1).value("version"));
    const auto synced = [&](const QString& codes) {
        const QJsonObject data =
            call("msg.member.msg.sync", {{"max_ver", QString::number(version - 1)}, {"code", codes}})
                .value("data")
                .toObject();
        return data.value("list").toArray().size();
    };
    QStringList madeUp;
    for (int i = 0; i < 150'000; ++i) {
        madeUp.append(QString::number(1'000 + i));
    }
    const QStringList within = madeUp.mid(0, kSyncCodeLimit - 1) + QStringList{"5"};
    const QStringList past = madeUp.mid(0, kSyncCodeLimit) + QStringList{"5"} + madeUp.mid(kSyncCodeLimit);
    EXPECT_EQ(synced(within.join(',')), 1);
    EXPECT_EQ(synced(past.join(',')), 0);
    EXPECT_EQ(synced(QStringLiteral("5,") + madeUp.join(',')), 1);
}
