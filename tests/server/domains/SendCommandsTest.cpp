/*
 * Runs the handler of one send command against a server started for each test, then compares the
 * reply with what the store holds for both sides. A test gives its message an id in pro_msg_id,
 * and the stored copies carry the same id as promsgid, which is how copy() finds them again.
 * send() uses the registry of the running server, while call() takes a registry from the test, so
 * the quota test can register the same command with a small limit over the same store. A refusal
 * is checked from both ends: by the reply's code or text, and by the absence of a stored copy.
 */
#include "CommandRegistry.h"
#include "Domains.h"
#include "MessageContentBounds.h"
#include "MessageQuota.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kSend = QStringLiteral("customer.visitor.msg.send");
const QString kHello = QStringLiteral(R"({"type":"0","content":"你好"})");
constexpr qint64 kSender = 10001;
constexpr qint64 kFellowUser = 10002; // another user of the sender's seller
constexpr qint64 kServiceUid = 90001; // the seller's customer service
constexpr qint64 kCustomer = 20001;   // a customer of the seller's contact sync
constexpr qint64 kOtherSeller = 2;
constexpr qint64 kWriter = 30001;   // a user of another seller who wrote to the sender
constexpr qint64 kStranger = 30002; // a user of another seller who did not
// Compared in full with the reply's msg, so a change of the server's wording has to be made here
// too.
const QString kRefused = QStringLiteral("对方不是您的联系人，无法发送消息");

class SendCommands : public ::testing::Test {
protected:
    // Gives kWriter and kStranger the same kind of user row under the other seller. The one
    // difference between them is the push added below, so the routing test shows that having
    // written first is what opens the conversation.
    void SetUp() override {
        DataStore& data = store();
        // The new rows are appended to the table as read and the whole array is handed back, which
        // keeps the users that were there before.
        QJsonArray users = data.table(QStringLiteral("users"));
        for (const qint64 uid : {kWriter, kStranger}) {
            users.append(
                QJsonObject{{"uid", uid}, {"nickname", QString::number(uid)}, {"seller_id", kOtherSeller}});
        }
        data.setTable(QStringLiteral("users"), users);
        data.addPush(kSender, QJsonObject{{"code", 5},
                                          {"gid", kWriter},
                                          {"guid", kWriter},
                                          {"promsgid", "from-the-writer"},
                                          {"content", kHello}});
    }

    DataStore& store() { return harness.server().context().store; }
    // The server's own address of a file it holds under that name.
    QString storedFileUrl(const QString& name) {
        // The file is written straight into the server's folder, with no upload. QFile flushes and
        // closes when this function returns, so the content is on disk before a test sends the
        // address.
        QFile file(QDir(harness.server().context().filesDir).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("held");
        return harness.server().baseUrl().toString() + "/files/" + name;
    }
    // Runs the handler directly with the given uid as the caller, so no connection or login takes
    // part. The context is that of the harness's server whichever registry is passed, and so all
    // registries work on the same store.
    Envelope call(CommandRegistry& commands, qint64 uid, const QJsonObject& params) {
        const CommandRegistry::Command* command = commands.find(kSend);
        EXPECT_NE(command, nullptr);
        return command->handler(CommandRequest{uid, params, harness.server().context()});
    }
    Envelope send(qint64 uid, const QJsonObject& params) {
        return call(harness.server().commands(), uid, params);
    }
    // The owner's copy of the message with that guid; empty when there is none.
    QJsonObject copy(qint64 owner, const QString& guid) {
        // Stops at the first match, so it cannot tell one copy from two. A test that cares about
        // duplicates has to count the pushes, as the retry test does.
        for (const QJsonValue& entry : store().pushes(owner)) {
            if (entry.toObject().value("promsgid").toString() == guid) {
                return entry.toObject();
            }
        }
        return {};
    }

    // Members are built in this order and destroyed in reverse, so the temporary home exists
    // before the server starts and outlives it.
    TempHome home;
    ServerHarness harness;
};

} // namespace

// Each kind of party the sender may write to gets the message in the conversation it was written
// in, on both sides; a party it may not write to gets nothing, and the sender keeps nothing.
TEST_F(SendCommands, AMessageGoesToThePartyOfItsConversationWhenTheSenderMayWriteThere) {
    const struct {
        const char* name;
        QJsonValue srcid; // undefined: not sent
        qint64 party;     // 0: refused
    } cases[] = {
        {"no srcid: the customer service", QJsonValue::Undefined, kServiceUid},
        {"the customer service by name", QString::number(kServiceUid), kServiceUid},
        {"another user of the seller", QString::number(kFellowUser), kFellowUser},
        {"a customer of the seller, as a number", kCustomer, kCustomer},
        {"a user who wrote to the sender", QString::number(kWriter), kWriter},
        {"a user of another seller", QString::number(kStranger), 0},
        {"the sender itself", QString::number(kSender), 0},
        {"nobody", QStringLiteral("0"), 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each case needs an id of its own (route-0, route-1 and so on), because a repeated id is
        // answered with the earlier message instead of being routed again.
        const QString guid = QStringLiteral("route-%1").arg(index++);
        QJsonObject params{{"content", kHello}, {"pro_msg_id", guid}};
        // Only the first case leaves the key out. The others send it, as a string or, for the
        // customer, as a number, and both forms have to be understood.
        if (!c.srcid.isUndefined()) {
            params.insert("srcid", c.srcid);
        }
        // Counted before the send, so that a refused message shows up in the stranger's pushes
        // even if it was stored under some other id.
        const qsizetype strangerHeld = store().pushes(kStranger).size();
        const Envelope reply = send(kSender, params);
        if (c.party == 0) {
            EXPECT_EQ(reply.code.toInt(), 1) << c.name;
            EXPECT_EQ(reply.msg, kRefused) << c.name;
            EXPECT_TRUE(copy(kSender, guid).isEmpty()) << c.name;
            EXPECT_EQ(store().pushes(kStranger).size(), strangerHeld) << c.name;
            continue;
        }
        ASSERT_EQ(reply.code.toInt(), 0) << c.name << ": " << reply.msg.toStdString();
        // In each copy gid names the other side of the conversation. For kFellowUser the sender's
        // copy has gid 10002 and the delivered one 10001, while guid in the delivered copy is the
        // writer, 10001. Both copies and the reply share one msgid.
        const QJsonObject own = copy(kSender, guid);
        const QJsonObject delivered = copy(c.party, guid);
        EXPECT_EQ(own.value("gid").toInteger(), c.party) << c.name;
        EXPECT_EQ(delivered.value("gid").toInteger(), kSender) << c.name;
        EXPECT_EQ(delivered.value("guid").toInteger(), kSender) << c.name;
        EXPECT_EQ(delivered.value("msgid"), own.value("msgid")) << c.name;
        EXPECT_EQ(reply.data.toObject().value("msgid").toString(), own.value("msgid").toString()) << c.name;
        // When the service is the party, its copy is the delivered one. For any other party a copy
        // there would mean that the message also went to the default conversation.
        if (c.party != kServiceUid) {
            EXPECT_TRUE(copy(kServiceUid, guid).isEmpty()) << c.name << ": the service got a copy";
        }
    }
}

// The id alone decides what a retry is. The third send names another party, yet it gets the first
// reply's data and nothing reaches that party.
TEST_F(SendCommands, ARetryIsAnsweredOnceWhateverConversationItNames) {
    const QJsonObject params{
        {"content", kHello}, {"pro_msg_id", "retried"}, {"srcid", QString::number(kFellowUser)}};
    const Envelope first = send(kSender, params);
    ASSERT_EQ(first.code.toInt(), 0);
    QJsonObject again = params;
    again.insert("srcid", QString::number(kCustomer));
    EXPECT_EQ(send(kSender, params).data, first.data);
    EXPECT_EQ(send(kSender, again).data, first.data);
    // Two sends named this user under the same id, and one push is all that may come of them.
    EXPECT_EQ(store().pushes(kFellowUser).size(), 1);
    EXPECT_TRUE(copy(kCustomer, "retried").isEmpty());
}

// Text that is no number gets an error of its own, unlike "0" in the routing test, which is a
// number but names nobody and gets kRefused.
TEST_F(SendCommands, ASrcidThatIsNoNumberIsAParameterError) {
    const Envelope reply = send(kSender, {{"content", kHello}, {"pro_msg_id", "bad"}, {"srcid", "周一鸣"}});
    EXPECT_EQ(reply.msg, QStringLiteral("参数错误"));
    EXPECT_TRUE(copy(kSender, "bad").isEmpty());
}

// The content of a message is bounded by what the composer can make, kind by kind.
TEST_F(SendCommands, ContentBeyondWhatTheComposerMakesIsRefused) {
    using namespace message_content_bounds;
    // U+4F60 is one UTF-16 unit but three bytes in UTF-8, so the longest text passes only if the
    // server counts units and not bytes.
    const auto text = [](qsizetype units) {
        return QJsonObject{{"type", "0"}, {"content", QString(units, QChar(0x4F60))}};
    };
    // The place name travels in the member called content, as a text does, but its bound is
    // kMaxMemberUnits: the type decides which limit applies.
    const auto location = [](qsizetype units) {
        return QJsonObject{{"type", "4"},
                           {"content", QString(units, QLatin1Char('x'))},
                           {"filename", "上海"},
                           {"longitude", "121.47"},
                           {"latitude", "31.23"}};
    };
    // With type already in the object, the loop's kMaxMembers entries bring it to kMaxMembers + 1,
    // one over the bound.
    QJsonObject manyMembers{{"type", "3"}};
    for (int i = 0; i < kMaxMembers; ++i) {
        manyMembers.insert(QStringLiteral("k%1").arg(i), "v");
    }
    const struct {
        const char* name;
        QJsonObject content;
        bool accepted;
    } cases[] = {
        {"the longest text", text(kMaxTextUnits), true},
        {"a longer text", text(kMaxTextUnits + 1), false},
        {"a place name of the longest", location(kMaxMemberUnits), true},
        {"a longer place name", location(kMaxMemberUnits + 1), false},
        {"a picture",
         {{"type", "3"}, {"url", storedFileUrl("a.jpg")}, {"width", "20"}, {"height", "30"}},
         true},
        {"a text as long as a text in a picture's member",
         {{"type", "3"}, {"url", text(kMaxTextUnits)["content"]}},
         false},
        {"too many members", manyMembers, false},
        {"a nested member", {{"type", "3"}, {"url", QJsonObject{{"a", "b"}}}}, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString guid = QStringLiteral("bound-%1").arg(index++);
        // The command takes content as a string of JSON text, so the object is serialised first
        // and not nested in the parameters.
        const Envelope reply =
            send(kSender, {{"content", QString::fromUtf8(QJsonDocument(c.content).toJson())},
                           {"pro_msg_id", guid},
                           {"srcid", QString::number(kFellowUser)}});
        EXPECT_EQ(reply.code.toInt() == 0, c.accepted) << c.name << ": " << reply.msg.toStdString();
        EXPECT_EQ(copy(kSender, guid).isEmpty(), !c.accepted) << c.name;
        EXPECT_EQ(copy(kFellowUser, guid).isEmpty(), !c.accepted) << c.name;
    }
}

// A user's sent messages keep at most the quota; beyond it a send is refused with a message the
// sender can read, nothing is stored, and a server started again on the data counts the same.
TEST_F(SendCommands, SendsBeyondTheUsersQuotaAreRefusedAndStoreNothing) {
    // The content is 31 bytes in UTF-8, each of the two characters taking three, and the order of
    // the keys does not change that. The limit of twice this, 62, is filled exactly by two
    // messages, and a third would need 93.
    const qint64 textBytes = QByteArray(R"({"content":"你好","type":"0"})").size();
    CommandRegistry commands;
    registerSendCommands(commands, 2 * textBytes);
    const auto sendText = [&](const QString& guid) {
        return call(commands, kSender,
                    {{"content", kHello}, {"pro_msg_id", guid}, {"srcid", QString::number(kFellowUser)}});
    };
    EXPECT_EQ(sendText("q1").code.toInt(), 0);
    EXPECT_EQ(sendText("q2").code.toInt(), 0);
    const Envelope over = sendText("q3");
    EXPECT_EQ(over.code.toInt(), 1);
    EXPECT_EQ(over.msg, QStringLiteral("消息存储空间已满，无法继续发送"));
    EXPECT_TRUE(copy(kSender, "q3").isEmpty());
    EXPECT_TRUE(copy(kFellowUser, "q3").isEmpty());
    EXPECT_EQ(sendText("q1").code.toInt(), 0) << "a retry of a stored message is still answered";
    // Another user has a quota of its own.
    EXPECT_EQ(call(commands, kFellowUser,
                   {{"content", kHello}, {"pro_msg_id", "q1"}, {"srcid", QString::number(kSender)}})
                  .code.toInt(),
              0);

    // A fresh registration has seen none of the earlier sends, so it can refuse q4 only by
    // counting what the store holds. q4 names no srcid and would go to the customer service, which
    // shows that the quota spans all the sender's conversations.
    CommandRegistry restarted;
    registerSendCommands(restarted, 2 * textBytes);
    EXPECT_EQ(call(restarted, kSender, {{"content", kHello}, {"pro_msg_id", "q4"}}).msg,
              QStringLiteral("消息存储空间已满，无法继续发送"));
}

// A file message names an address its party's client fetches: only the address of a file this
// server holds is taken, and any other is refused with the reason and stored for nobody.
TEST_F(SendCommands, AFileAddressThatIsNotOneOfTheServersFilesIsRefused) {
    const QString held = storedFileUrl("voice.aac");
    const QUrl base = harness.server().baseUrl();
    // Differs from the server's address in the port alone, so matching the host is not enough to
    // be accepted.
    QUrl otherPort = base;
    otherPort.setPort(base.port() + 1);
    QUrl byName = base;
    byName.setHost("localhost");
    // The refused addresses each break one condition: host, port, scheme, existence, folder or
    // exact form. In ..%2Fdata.db the %2F is an encoded slash, so the name leaves the folder only
    // once it is decoded.
    const struct {
        const char* name;
        QString url;
        bool accepted;
    } cases[] = {
        {"a file the server holds", held, true},
        {"the same file by the loopback's name", byName.toString() + "/files/voice.aac", true},
        {"another host", "http://198.51.100.7/files/voice.aac", false},
        {"another port of the server's host", otherPort.toString() + "/files/voice.aac", false},
        {"another scheme", "https://" + base.authority() + "/files/voice.aac", false},
        {"a file the server does not hold", base.toString() + "/files/missing.aac", false},
        {"out of the files folder", base.toString() + "/files/..%2Fdata.db", false},
        {"not under the files", base.toString() + "/api", false},
        {"with a query", held + "?x=1", false},
        {"no address at all", "", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString guid = QStringLiteral("voice-%1").arg(index++);
        // A voice that states no size, as a hostile sender writes it.
        const QJsonObject voice{{"type", "5"}, {"url", c.url}, {"duration", "3"}};
        const Envelope reply = send(kSender, {{"content", QString::fromUtf8(QJsonDocument(voice).toJson())},
                                              {"pro_msg_id", guid},
                                              {"srcid", QString::number(kFellowUser)}});
        if (c.accepted) {
            EXPECT_EQ(reply.code.toInt(), 0) << c.name << ": " << reply.msg.toStdString();
            EXPECT_FALSE(copy(kFellowUser, guid).isEmpty()) << c.name;
            continue;
        }
        // Whatever is wrong with the address, the sender reads the same message.
        EXPECT_EQ(reply.code.toInt(), 1) << c.name;
        EXPECT_EQ(reply.msg, QStringLiteral("文件不在服务器上，无法发送")) << c.name;
        EXPECT_TRUE(copy(kSender, guid).isEmpty()) << c.name;
        EXPECT_TRUE(copy(kFellowUser, guid).isEmpty()) << c.name;
    }
}
