#include "WQLinkSendMessageTransport.h"
#include "WQSendMessageManager.h"
#include "WQSendMessageManagerDelegate.h"

#include "Clock.h"
#include "Domains.h"
#include "HttpTestServer.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVNetworkNotifications.h"
#include "RVUdpConfig.h"
#include "RVUdpFileTaskManager.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr int kUid = 10001;
constexpr qint64 kService = 90001;
const QString kSend = QStringLiteral("customer.visitor.msg.send");

// Notes each callback with the state the store holds for the message at that moment.
struct StatusLog : WQSendMessageManagerDelegate {
    QStringList events;
    QStringList storedStates;
    void note(const QString& status, const QString& guid) {
        events << status + " " + guid;
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(guid);
        storedStates << QString::number(stored ? stored->status : 99);
    }
    void sendMessageBeginSending(const QString& guid, int, bool) override { note("2", guid); }
    void sendMessageFinishWithGuid(const QString& guid, qint64, qint64, int) override { note("0", guid); }
    void sendMessageFailWithGuid(const QString& guid, int) override { note("1", guid); }
    void sendMessageFailedWithReason(const QString& guid, const QString& reason) override {
        reasons << guid + " " + reason;
    }
    QStringList reasons;
};

// The real link and upload, noting the uploads it begins and their answers.
class CountingTransport : public WQLinkSendMessageTransport {
public:
    QString uploadFile(const QString& filepath, int uid, UploadProgress progress,
                       UploadCompletion completion) override {
        ++begun;
        return WQLinkSendMessageTransport::uploadFile(
            filepath, uid, std::move(progress),
            [this, completion = std::move(completion)](qint64 result, const QStringList& urls,
                                                       const QString& reason) {
                answers << result;
                completion(result, urls, reason);
            });
    }

    int begun = 0;
    QList<qint64> answers;
};

// A signed-in visitor of the demo seed, logged in to the in-process server, chatting with its
// seller's customer service through the real link and upload.
class SendEndToEnd : public ::testing::Test {
protected:
    // serverData: the folder the platform server keeps its data in (a temporary one when empty).
    explicit SendEndToEnd(const QString& serverData = {}) : harness(QStringLiteral("demo"), serverData) {}

    void SetUp() override {
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(harness.baseUrl());
        RVUdpFileTaskManager::shared().setupWithProjectType(1, 0);
        RVUdpFileTaskManager::shared().setupFileServerWithBaseUrl(harness.baseUrl());
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        contact.contactId = kService;
        contact.groupId = kService;
        QObject context;
        bool online = false;
        NotificationCenter::defaultCenter().addObserver(RVIMClientNetworkEnableNotification, &context,
                                                        [&online](const Notification&) { online = true; });
        RVIMClientManager::shared().loginWithUid(kUid, harness.issueSession(kUid));
        ASSERT_TRUE(waitFor([&] { return online; }));
        manager.addSendObserver(&log);
    }
    void TearDown() override {
        RVIMClientManager::shared().logout();
        processEvents();
        RVDatabaseManager::closeUserTableDatabase();
    }

    std::shared_ptr<RVMessageItem> picture(const QString& name) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = home.path() + "/tmp/" + name;
        image.save(path, "JPEG");
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(
            3, contact, {}, name, path, QFile(path).size(), 64, 48, {}, false, {});
    }
    std::shared_ptr<RVMessageItem> text(const QString& content) {
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(0, contact, content, {}, {}, 0, 0, 0, {},
                                                                    false, {});
    }
    static quint64 status(const std::shared_ptr<RVMessageItem>& message) {
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
        return stored ? stored->status : 99;
    }
    QJsonArray sendRequests() { return harness.get("requests?cmd=" + kSend).value("requests").toArray(); }

    TempHome home;
    ServerHarness harness;
    RVContactItem contact;
    StatusLog log;
    WQSendMessageManager manager;
};

} // namespace

TEST_F(SendEndToEnd, PictureThenTextGoOutInOrderAndReachTheCustomerService) {
    const auto photo = picture("IMG_0001.JPG");
    const auto words = text("图片收到了吗");
    manager.sendMessage(photo, 1);
    manager.sendMessage(words, 1);
    EXPECT_EQ(status(words), 3u);
    ASSERT_TRUE(waitFor([&] { return status(words) == 0; })) << log.events.join(", ").toStdString();
    EXPECT_EQ(status(photo), 0u);

    const QJsonArray requests = sendRequests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject first = requests.at(0).toObject().value("params").toObject();
    const QJsonObject second = requests.at(1).toObject().value("params").toObject();
    EXPECT_EQ(first.value("pro_msg_id"), photo->guid);
    EXPECT_EQ(second.value("pro_msg_id"), words->guid);
    const QJsonObject pictureContent =
        QJsonDocument::fromJson(first.value("content").toString().toUtf8()).object();
    EXPECT_EQ(pictureContent.value("type"), "3");
    EXPECT_TRUE(pictureContent.value("url").toString().startsWith("http://"))
        << pictureContent.value("url").toString().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(second.value("content").toString().toUtf8()).object(),
              (QJsonObject{{"type", "0"}, {"content", "图片收到了吗"}}));

    // Each went 3 -> 2 -> 0, the text only after the picture was through, and every callback found
    // its state stored: "sending" no longer queued (a burst may store it with the outcome), the
    // outcome as told.
    for (qsizetype i = 0; i < log.events.size(); ++i) {
        const QString told = log.events[i].left(1);
        if (told == "2") {
            EXPECT_NE(log.storedStates[i], "3") << log.events[i].toStdString();
        } else {
            EXPECT_EQ(log.storedStates[i], told) << log.events[i].toStdString();
        }
    }
    EXPECT_EQ(log.events.indexOf("0 " + photo->guid) < log.events.indexOf("2 " + words->guid), true)
        << log.events.join(", ").toStdString();
    const auto storedPhoto = RVMessageDBHelper::selectMessageWithGuid(photo->guid);
    const auto storedWords = RVMessageDBHelper::selectMessageWithGuid(words->guid);
    EXPECT_GT(storedPhoto->msgid, 0);
    EXPECT_GT(storedWords->msgid, storedPhoto->msgid);
    EXPECT_FALSE(storedPhoto->fileurl.isEmpty());
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kService);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->guid, words->guid);
    EXPECT_EQ(row->msgStatus, 0u);
    EXPECT_EQ(row->msgid, storedWords->msgid);

    // The customer service holds both, under the sender's guids.
    const QJsonArray delivered =
        harness.get("messages?uid=" + QString::number(kService)).value("messages").toArray();
    QStringList guids;
    for (const auto& entry : delivered) {
        guids << entry.toObject().value("promsgid").toString();
    }
    EXPECT_TRUE(guids.contains(photo->guid));
    EXPECT_TRUE(guids.contains(words->guid));
}

TEST_F(SendEndToEnd, SixFailedSendsLeaveTheMessageFailedAndAResendSucceeds) {
    harness.post("fail", {{"cmd", kSend}, {"code", 5}, {"msg", "busy"}, {"times", 6}});
    const auto message = text("第一次");
    manager.sendMessage(message, 1);
    ASSERT_TRUE(waitFor([&] { return status(message) == 1; }));
    const QJsonArray attempts = sendRequests();
    ASSERT_EQ(attempts.size(), 6);
    for (const auto& attempt : attempts) {
        EXPECT_EQ(attempt.toObject().value("params").toObject().value("pro_msg_id"), message->guid);
    }
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->msgStatus, 1u);

    RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Queued, message->guid);
    manager.sendMessage(message, 1);
    ASSERT_TRUE(waitFor([&] { return status(message) == 0; }));
    EXPECT_EQ(sendRequests().size(), 7);
}

TEST_F(SendEndToEnd, AVanishedFileFailsItsMessageAndTheNextOneGoesOut) {
    const auto photo = picture("gone.jpg");
    QFile::remove(photo->filepath());
    const auto words = text("after");
    manager.sendMessage(photo, 1);
    manager.sendMessage(words, 1);
    ASSERT_TRUE(waitFor([&] { return status(words) == 0; }));
    EXPECT_EQ(status(photo), 1u);
    ASSERT_EQ(sendRequests().size(), 1);
}

TEST_F(SendEndToEnd, AForwardedPictureWithItsUrlSkipsTheUpload) {
    auto photo = picture("fwd.jpg");
    // Without its local file an upload would fail the message: success shows none was tried.
    QFile::remove(photo->filepath());
    // The server takes the address of a file it holds only.
    QFile held(QDir(harness.server().context().filesDir).filePath("already-there.jpg"));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.write("jpeg");
    held.close();
    photo->fileurl = harness.baseUrl().toString() + "/files/already-there.jpg";
    manager.sendMessage(photo, 1);
    ASSERT_TRUE(waitFor([&] { return status(photo) == 0; }));
    const QJsonObject params = sendRequests().at(0).toObject().value("params").toObject();
    EXPECT_EQ(QJsonDocument::fromJson(params.value("content").toString().toUtf8()).object().value("url"),
              photo->fileurl);
}

TEST_F(SendEndToEnd, RepliesThatAreNoEnvelopeOrLackMsgidOrTimeCountAsFailedAttempts) {
    const QString replies[] = {
        "not json at all",
        R"({"code":"0","msg":"ok","data":{"time":1700000000,"recordid":"3"}})",
        R"({"code":"0","msg":"ok","data":{"msgid":"42"}})",
        R"({"code":"0","msg":"ok","data":"promise"})",
    };
    for (const QString& raw : replies) {
        harness.post("fail", {{"cmd", kSend}, {"raw", raw}, {"times", 1}});
        const auto message = text("bad reply: " + raw);
        manager.sendMessage(message, 1);
        ASSERT_TRUE(waitFor([&] { return status(message) == 0; })) << raw.toStdString();
        EXPECT_GT(RVMessageDBHelper::selectMessageWithGuid(message->guid)->msgid, 0);
    }
    EXPECT_EQ(sendRequests().size(), 8); // each: the bad answer, then a good one at once
}

TEST_F(SendEndToEnd, AnUploadAskedToRetryLaterGoesThroughASecondLater) {
    VirtualTimeScope time;
    auto transport = std::make_shared<CountingTransport>();
    manager.setTransport(transport);
    harness.post("fail", {{"cmd", "upload"}, {"code", 102}, {"times", 1}});
    const auto photo = picture("retry.jpg");
    manager.sendMessage(photo, 1);
    ASSERT_TRUE(waitFor([&] { return transport->answers.size() == 1; }));
    EXPECT_EQ(transport->answers[0], 102);
    Clock::advance(0.9);
    processEvents();
    EXPECT_EQ(transport->begun, 1);
    EXPECT_EQ(status(photo), 2u);
    Clock::advance(0.1);
    ASSERT_TRUE(waitFor([&] { return transport->begun == 2; }));
    ASSERT_TRUE(waitFor([&] { return status(photo) == 0; }));
    EXPECT_EQ(transport->answers, (QList<qint64>{102, 100}));
    EXPECT_FALSE(RVMessageDBHelper::selectMessageWithGuid(photo->guid)->fileurl.isEmpty());
}

// A file server whose answer to an upload never ends: each try is stopped at the answer's bound
// and counts as "try again later"; the file goes again after pauses that double from a second,
// not every second, and after the last the message fails, once.
TEST_F(SendEndToEnd, AnUploadWhoseAnswerNeverEndsIsSentAgainAfterGrowingPausesThenFailsOnce) {
    VirtualTimeScope time;
    HttpTestServer endless;
    endless.on("/upload", [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, "{\"code\":100,\"urls\":[\"", -1, false, 1LL << 40};
    });
    RVUdpFileTaskManager::shared().setupFileServerWithBaseUrl(endless.url("/"));
    auto transport = std::make_shared<CountingTransport>();
    manager.setTransport(transport);
    const auto photo = picture("endless.jpg");
    manager.sendMessage(photo, 1);
    const double pauses[] = {1, 2, 4, 8, 16, 32};
    for (int retry = 0; retry < int(std::size(pauses)); ++retry) {
        SCOPED_TRACE(retry);
        ASSERT_TRUE(waitFor([&] { return transport->answers.size() == retry + 1; }));
        EXPECT_EQ(transport->answers.last(), 102);
        Clock::advance(pauses[retry] - 0.1);
        processEvents();
        EXPECT_EQ(transport->begun, retry + 1) << "sent again before its pause passed";
        EXPECT_EQ(status(photo), 2u);
        Clock::advance(0.1);
        ASSERT_TRUE(waitFor([&] { return transport->begun == retry + 2; }));
    }
    ASSERT_TRUE(waitFor([&] { return status(photo) == 1; }));
    Clock::advance(600);
    processEvents();
    EXPECT_EQ(transport->begun, int(std::size(pauses)) + 1);
    EXPECT_EQ(endless.requestsFor("/upload").size(), std::size(pauses) + 1);
    EXPECT_EQ(log.events.filter("1 " + photo->guid).size(), 1) << log.events.join(", ").toStdString();
    EXPECT_EQ(log.reasons, QStringList{photo->guid + " 文件上传失败，请稍后重试"});
    EXPECT_TRUE(sendRequests().isEmpty());
}

// Every answer the file server can give an upload ends within its bound: what may go through
// later goes again after pauses that double from a second and then fails, what cannot (a
// refusal, a full disk) fails at once. Either way the failure is said once, with the server's
// words when it gave any, and no message names the file.
TEST_F(SendEndToEnd, EveryUploadAnswerEndsWithinItsBoundAndItsFailureIsSaidOnce) {
    VirtualTimeScope time;
    auto transport = std::make_shared<CountingTransport>();
    manager.setTransport(transport);
    const QString diskFull = QStringLiteral("磁盘空间不足，无法保存，请清理后再试");
    const QString gaveUp = QStringLiteral("文件上传失败，请稍后重试");
    const struct {
        const char* name;
        QJsonObject answer; // how the file server answers each try
        int tries;
        QString said;
    } cases[] = {
        {"a task the server lost", {{"code", 105}}, 7, gaveUp},
        {"a file it could not save",
         {{"status", 500}, {"code", 102}, {"msg", "文件保存失败"}},
         7,
         "文件保存失败"},
        {"a busy server", {{"status", 503}, {"raw", R"({"error":"busy"})"}}, 7, gaveUp},
        {"done without an address", {{"code", 100}}, 7, gaveUp},
        {"a full disk", {{"status", 507}, {"code", 102}, {"msg", diskFull}}, 1, diskFull},
        {"a refused file", {{"status", 413}, {"code", 104}, {"msg", "文件太大"}}, 1, "文件太大"},
        {"a code of no known meaning", {{"code", 7}, {"msg", "未知的结果"}}, 1, "未知的结果"},
    };
    const double pauses[] = {1, 2, 4, 8, 16, 32};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject rule = c.answer;
        rule.insert("cmd", "upload");
        rule.insert("times", 100);
        harness.post("fail", rule);
        transport->begun = 0;
        transport->answers.clear();
        const auto photo = picture(QStringLiteral("answer%1.jpg").arg(++row));
        manager.sendMessage(photo, 1);
        for (int tried = 1; tried < c.tries; ++tried) {
            ASSERT_TRUE(waitFor([&] { return transport->answers.size() == tried; }));
            Clock::advance(pauses[tried - 1] - 0.1);
            processEvents();
            EXPECT_EQ(transport->begun, tried) << "sent again before its pause passed";
            Clock::advance(0.1);
        }
        ASSERT_TRUE(waitFor([&] { return status(photo) == 1; })) << transport->begun;
        Clock::advance(600);
        processEvents();
        EXPECT_EQ(transport->begun, c.tries);
        EXPECT_EQ(log.events.filter("1 " + photo->guid).size(), 1);
        EXPECT_EQ(log.reasons.filter(photo->guid), QStringList{photo->guid + " " + c.said});
    }
    EXPECT_TRUE(sendRequests().isEmpty());
}

// The platform server's data on a small disk of its own, to fill.
struct SmallServerDisk {
    SmallDisk disk{8 * 1024 * 1024};
};

class SendToAFullServerDisk : protected SmallServerDisk, public SendEndToEnd {
protected:
    SendToAFullServerDisk() : SendEndToEnd(disk.path() + "/server-data") {}
    void SetUp() override {
        if (!disk.error().isEmpty()) {
            GTEST_SKIP() << disk.error().toStdString();
        }
        SendEndToEnd::SetUp();
    }
    void TearDown() override {
        if (disk.error().isEmpty()) {
            SendEndToEnd::TearDown();
        }
    }
};

// A file server whose disk is full says so at once, and the file goes up no more until the
// person sends it again, which goes through once there is room.
TEST_F(SendToAFullServerDisk, AFullDiskIsSaidAtOnceAndTheFileWaitsForThePersonToSendItAgain) {
    VirtualTimeScope time;
    auto transport = std::make_shared<CountingTransport>();
    manager.setTransport(transport);
    const auto photo = picture("full.jpg");
    ASSERT_TRUE(disk.fill());
    manager.sendMessage(photo, 1);
    ASSERT_TRUE(waitFor([&] { return status(photo) == 1; })) << transport->begun;
    EXPECT_EQ(log.reasons, QStringList{photo->guid + " 磁盘空间不足，无法保存，请清理后再试"});
    Clock::advance(600);
    processEvents();
    EXPECT_EQ(transport->begun, 1);

    disk.makeRoom();
    RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Queued, photo->guid);
    manager.sendMessage(photo, 1);
    ASSERT_TRUE(waitFor([&] { return status(photo) == 0; }));
    EXPECT_EQ(transport->begun, 2);
    EXPECT_EQ(log.events.filter("1 " + photo->guid).size(), 1);
    EXPECT_EQ(sendRequests().size(), 1);
}

// What the server refuses (a chat with someone the user may not write to, a message over the
// user's quota) ends as a failed bubble after the retries, and the server keeps none of it.
TEST_F(SendEndToEnd, RefusedMessagesEndFailedAndNothingIsStored) {
    DataStore& store = harness.server().context().store;
    QJsonArray users = store.table("users");
    users.append(QJsonObject{{"uid", 30001}, {"nickname", "别家的人"}, {"seller_id", 2}});
    store.setTable("users", users);
    RVContactItem stranger;
    stranger.contactId = 30001;
    stranger.groupId = 30001;
    const auto toStranger = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        0, stranger, QStringLiteral("你好"), {}, {}, 0, 0, 0, {}, false, {});
    manager.sendMessage(toStranger, 1);
    ASSERT_TRUE(waitFor([&] { return status(toStranger) == 1; })) << log.events.join(", ").toStdString();
    EXPECT_TRUE(log.events.contains("1 " + toStranger->guid));
    EXPECT_EQ(store.pushes(30001).size(), 0);

    // A quota that holds one more text of this length.
    const auto first = text(QStringLiteral("第一条"));
    const qint64 textBytes = QByteArray(R"({"content":"第一条","type":"0"})").size();
    registerSendCommands(harness.server().commands(), textBytes);
    const auto over = text(QStringLiteral("第二条"));
    manager.sendMessage(first, 1);
    manager.sendMessage(over, 1);
    ASSERT_TRUE(waitFor([&] { return status(over) == 1; })) << log.events.join(", ").toStdString();
    EXPECT_EQ(status(first), 0u);
    EXPECT_EQ(store.pushes(kService).size(), 1);
    EXPECT_EQ(store.pushes(kUid).size(), 1);
}
