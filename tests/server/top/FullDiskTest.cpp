// The server's data on a disk that fills up while a sender and its party are both online: what
// the server could not keep reaches nobody, and counts against nobody's quota.
#include "Domains.h"
#include "LinkClient.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerDatabase.h"
#include "ServerHarness.h"
#include "SessionStore.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace testing_support;

namespace {

constexpr qint64 kSender = 10001;
constexpr qint64 kParty = 10002; // a user of the sender's seller
const QString kSend = QStringLiteral("customer.visitor.msg.send");
const std::string kDiskFull = "磁盘空间不足，无法保存，请清理后再试";

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!disk.error().isEmpty()) {
            GTEST_SKIP() << disk.error().toStdString();
        }
        harness = std::make_unique<ServerHarness>(QStringLiteral("demo"), disk.path() + "/server-data");
        sender = std::make_unique<LinkClient>(harness->server().linkUrl());
        party = std::make_unique<LinkClient>(harness->server().linkUrl());
        partySession = harness->issueSession(kParty);
        ASSERT_TRUE(sender->logIn(kSender, harness->issueSession(kSender)));
        ASSERT_TRUE(party->logIn(kParty, partySession, QStringLiteral("d2")));
    }

    // Fills the disk with the journal emptied into the database first: a change of any size, a
    // small one too, then finds no room.
    void fillWithTheJournalEmpty() {
        bool checkpointed = false;
        harness->server().context().store.database()->query(
            "PRAGMA wal_checkpoint(TRUNCATE)",
            [&checkpointed](SQLite::Statement& row) { checkpointed = row.getColumn(0).getInt() == 0; });
        ASSERT_TRUE(checkpointed);
        ASSERT_TRUE(disk.fill());
    }

    // Stops the server and starts another on its folder.
    void restart() {
        sender.reset();
        party.reset();
        harness.reset();
        harness = std::make_unique<ServerHarness>(QStringLiteral("demo"), disk.path() + "/server-data");
    }

    ServerHarness::HttpResult postControl(const QString& path, const QJsonObject& body) {
        return harness->http("POST", QStringLiteral("/control/") + path,
                             QJsonDocument(body).toJson(QJsonDocument::Compact),
                             {{"Content-Type", "application/json"}});
    }
    [[nodiscard]] qint64 userOf(const QString& session) const {
        return harness->server().context().sessions.userOf(session);
    }

    QJsonObject send(const QString& guid, const QString& text = QString(64 * 1024, QChar(u'满'))) {
        const QJsonObject content{{"type", "0"}, {"content", text}};
        return sender->request(
            kSend, {{"content", QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))},
                    {"pro_msg_id", guid},
                    {"srcid", QString::number(kParty)}});
    }

    // Fills the disk, then sends until one is refused (the write-ahead log may have room left
    // from earlier changes: it takes a few); the guids of those kept before it.
    std::set<QString> sendUntilRefused() {
        std::set<QString> kept;
        EXPECT_TRUE(disk.fill());
        for (int i = 0; i < 200; ++i) {
            const QString guid = QStringLiteral("before-full-%1").arg(i);
            const QJsonObject reply = send(guid);
            EXPECT_FALSE(reply.isEmpty()) << "no answer to " << guid.toStdString();
            if (reply.value("code").toInt() != 0) {
                EXPECT_EQ(reply.value("msg").toString().toStdString(), kDiskFull);
                return kept;
            }
            kept.insert(guid);
        }
        ADD_FAILURE() << "the disk did not fill";
        return kept;
    }

    // What the party was pushed so far: each push's text, read.
    std::vector<QJsonObject> pushedToParty() const {
        std::vector<QJsonObject> pushes;
        for (const QJsonObject& frame : party->frames()) {
            if (frame.value("t").toString() == "push") {
                pushes.push_back(QJsonDocument::fromJson(frame.value("text").toString().toUtf8()).object());
            }
        }
        return pushes;
    }

    // Waits for the push of the message with the guid: what was pushed before it is in by then.
    bool partyReceives(const QString& guid) {
        const QJsonObject frame = party->frame([&guid](const QJsonObject& f) {
            return f.value("t").toString() == "push" && f.value("text").toString().contains(guid);
        });
        return !frame.isEmpty();
    }

    SmallDisk disk{6 * 1024 * 1024};
    TempHome home;
    std::unique_ptr<ServerHarness> harness;
    QString partySession;
    std::unique_ptr<LinkClient> sender;
    std::unique_ptr<LinkClient> party;
};

} // namespace

// A chat send, a control push and a control notice the server cannot keep are refused, and the
// party online is pushed none of them; once there is room, what is kept is pushed once.
TEST_F(FullDisk, NothingThatIsNotKeptIsPushed) {
    std::set<QString> kept = sendUntilRefused();
    for (int i = 0; i < 3; ++i) {
        const QJsonObject reply = send(QStringLiteral("refused-%1").arg(i));
        EXPECT_EQ(reply.value("msg").toString().toStdString(), kDiskFull);
    }
    struct ControlCase {
        const char* path;
        QJsonObject body;
    };
    const QString bigText(64 * 1024, QChar(u'控'));
    for (const ControlCase& c :
         {ControlCase{"push",
                      {{"uid", kParty},
                       {"from", kSender},
                       {"type", "0"},
                       {"content", bigText},
                       {"guid", "control-refused"}}},
          ControlCase{"notice", {{"uid", kParty}, {"notice", QJsonObject{{"title", bigText}}}}}}) {
        SCOPED_TRACE(c.path);
        const auto answer = harness->http("POST", QStringLiteral("/control/") + c.path,
                                          QJsonDocument(c.body).toJson(QJsonDocument::Compact),
                                          {{"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, 507);
        EXPECT_FALSE(answer.json().contains("delivered"));
        EXPECT_EQ(answer.json().value("msg").toString().toStdString(), kDiskFull);
    }

    disk.makeRoom();
    ASSERT_EQ(send(QStringLiteral("after-room"), QStringLiteral("有空间了")).value("code").toInt(), 0);
    kept.insert(QStringLiteral("after-room"));
    ASSERT_TRUE(partyReceives(QStringLiteral("after-room")));
    std::multiset<std::string> pushedGuids;
    for (const QJsonObject& push : pushedToParty()) {
        EXPECT_EQ(push.value("code").toInt(), 5) << "a notice that was not kept was pushed";
        pushedGuids.insert(push.value("promsgid").toString().toStdString());
    }
    std::multiset<std::string> keptGuids;
    for (const QString& guid : kept) {
        keptGuids.insert(guid.toStdString());
    }
    EXPECT_EQ(pushedGuids, keptGuids);
    for (const QJsonValue& stored : harness->server().context().store.pushes(kParty)) {
        EXPECT_TRUE(kept.contains(stored.toObject().value("promsgid").toString()) ||
                    stored.toObject().value("code").toInt() != 5);
    }
}

// The control changes that push nothing are not answered as done when the disk refused them,
// and go through once there is room.
TEST_F(FullDisk, ControlChangesThatWereNotKeptAreNotAnsweredAsDone) {
    sendUntilRefused();
    struct ControlCase {
        const char* path;
        QJsonObject body;
    };
    const QString bigText(64 * 1024, QChar(u'改'));
    const std::vector<ControlCase> cases{
        {"version", {{"version", "9.9.9"}, {"notes", bigText}}},
        {"user", {{"uid", kParty}, {"nickname", bigText}}},
        {"contact", {{"customer_uid", 20001}, {"c_name", bigText}}},
    };
    const auto post = [this](const ControlCase& c) {
        return harness->http("POST", QStringLiteral("/control/") + c.path,
                             QJsonDocument(c.body).toJson(QJsonDocument::Compact),
                             {{"Content-Type", "application/json"}});
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.path);
        const auto answer = post(c);
        EXPECT_EQ(answer.status, 507);
        EXPECT_FALSE(answer.json().contains("ok"));
        EXPECT_EQ(answer.json().value("msg").toString().toStdString(), kDiskFull);
    }
    disk.makeRoom();
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(post(c).status, 200);
    }
}

// Only what is kept counts against the sender's quota: sends refused for the full disk, more
// than the quota's room in all, leave the room as it was once the disk has room again.
TEST_F(FullDisk, RefusedSendsDoNotCountAgainstTheQuota) {
    sendUntilRefused();
    const qint64 textBytes =
        QJsonDocument(QJsonObject{{"type", "0"}, {"content", QString(64 * 1024, QChar(u'满'))}})
            .toJson(QJsonDocument::Compact)
            .size();
    const qint64 keptBytes = harness->server().context().store.pushStore().sentContentBytes(kSender);
    // Room for two more of the texts from here on.
    registerSendCommands(harness->server().commands(), keptBytes + 2 * textBytes);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(send(QStringLiteral("refused-%1").arg(i)).value("msg").toString().toStdString(), kDiskFull)
            << i;
    }
    disk.makeRoom();
    for (int i = 0; i < 2; ++i) {
        const QJsonObject reply = send(QStringLiteral("after-room-%1").arg(i));
        EXPECT_EQ(reply.value("code").toInt(), 0) << QJsonDocument(reply).toJson().toStdString();
    }
    EXPECT_EQ(send(QStringLiteral("over-quota")).value("msg").toString().toStdString(),
              "消息存储空间已满，无法继续发送");
}

// A session the disk could not keep is not given out, and a kick it could not keep signs nobody
// out, before a restart or after it; once there is room, both are kept across a restart.
TEST_F(FullDisk, KickAndSessionSayOnlyWhatWasKept) {
    fillWithTheJournalEmpty();
    const auto session = postControl(QStringLiteral("session"), {{"uid", kParty}});
    EXPECT_EQ(session.status, 507);
    EXPECT_FALSE(session.json().contains("session_id"));
    EXPECT_EQ(session.json().value("msg").toString().toStdString(), kDiskFull);
    const auto kick = postControl(QStringLiteral("kick"), {{"uid", kParty}});
    EXPECT_EQ(kick.status, 507);
    EXPECT_FALSE(kick.json().contains("ok"));
    EXPECT_EQ(kick.json().value("msg").toString().toStdString(), kDiskFull);
    EXPECT_EQ(userOf(partySession), kParty) << "a refused kick ended the session in memory";

    disk.makeRoom();
    restart();
    EXPECT_EQ(userOf(partySession), kParty) << "a refused kick ended the session in the store";
    party = std::make_unique<LinkClient>(harness->server().linkUrl());
    ASSERT_TRUE(party->logIn(kParty, partySession, QStringLiteral("d2")));

    ASSERT_EQ(postControl(QStringLiteral("kick"), {{"uid", kParty}}).status, 200);
    EXPECT_FALSE(party
                     ->frame([](const QJsonObject& f) {
                         return f.value("t").toString() == "state" && f.value("state").toInt() == 2;
                     })
                     .isEmpty())
        << "the kicked link was not told";
    EXPECT_EQ(userOf(partySession), 0);
    const QString issued =
        postControl(QStringLiteral("session"), {{"uid", kParty}}).json().value("session_id").toString();
    ASSERT_FALSE(issued.isEmpty());
    EXPECT_EQ(userOf(issued), kParty);
    restart();
    EXPECT_EQ(userOf(partySession), 0);
    EXPECT_EQ(userOf(issued), kParty);
}

// An upload the full disk cannot hold, on /upload and on the API's file host, is refused with the
// full disk's reason, the one a refused send gives, and leaves no file; with room it is kept.
TEST_F(FullDisk, AnUploadTheDiskCannotHoldIsRefusedForTheFullDisk) {
    const QByteArray boundary = "----lanxuFullDiskBoundary";
    const QByteArray data(100 * 1024, 'u');
    const auto form = [&](const QList<QPair<QByteArray, QByteArray>>& fields) {
        QByteArray body;
        for (const auto& [name, value] : fields) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                    value + "\r\n";
        }
        return body + "--" + boundary +
               "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"满.bin\"\r\n"
               "Content-Type: application/octet-stream\r\n\r\n" +
               data + "\r\n--" + boundary + "--\r\n";
    };
    const QByteArray contentType = "multipart/form-data; boundary=" + boundary;
    const auto upload = [&] {
        return harness->http(
            "POST", QStringLiteral("/upload"), form({}),
            {{"Content-Type", contentType}, {"Cookie", "session_id=" + partySession.toUtf8()}});
    };
    const auto fileHost = [&] {
        return harness->http(
            "POST", QStringLiteral("/api?c=file&m=upFile&dataType=json"),
            form({{"uid", QByteArray::number(kParty)}, {"session_token", partySession.toUtf8()}}),
            {{"Content-Type", contentType}});
    };
    const QDir files(harness->server().context().filesDir);
    const auto storedNames = [&files] {
        return files.entryList(QDir::Files | QDir::Hidden) +
               QDir(files.filePath(".incoming")).entryList(QDir::Files | QDir::Hidden);
    };
    const QStringList before = storedNames();
    const qint64 usedBefore = harness->server().context().uploads.usedBytes(kParty);
    fillWithTheJournalEmpty();

    const auto refused = upload();
    EXPECT_EQ(refused.status, 507);
    EXPECT_EQ(refused.json().value("msg").toString().toStdString(), kDiskFull);
    EXPECT_TRUE(refused.json().value("urls").toArray().isEmpty());
    const auto refusedHere = fileHost();
    EXPECT_EQ(refusedHere.status, 507);
    EXPECT_EQ(refusedHere.json().value("error").toString().toStdString(), kDiskFull);
    EXPECT_EQ(storedNames(), before);
    EXPECT_EQ(harness->server().context().uploads.usedBytes(kParty), usedBefore);

    disk.makeRoom();
    const auto kept = upload();
    EXPECT_EQ(kept.json().value("code").toInt(), 100) << kept.body.constData();
    EXPECT_EQ(kept.json().value("urls").toArray().size(), 1);
    EXPECT_TRUE(fileHost().json().value("img_path").toString().startsWith("files/"));
    EXPECT_EQ(harness->server().context().uploads.usedBytes(kParty), usedBefore + 2 * data.size());
}
