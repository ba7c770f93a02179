// The server's data on a disk that fails to read and write (an I/O error): that is said as what it
// is, not as damaged data, signs nobody out, and once the disk answers again the server does too.
#include "LinkClient.h"
#include "PassThroughDisk.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>

using namespace testing_support;

namespace {

constexpr qint64 kWriter = 10001;
constexpr qint64 kWritersParty = 10002;
const std::string kCannotKeep = "磁盘读写出错，无法保存，请检查磁盘后再试";
const std::string kCannotRead = "磁盘读写出错，无法读取，请检查磁盘后再试";

class FailingDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!disk.error().isEmpty()) {
            GTEST_SKIP() << disk.error().toStdString();
        }
    }

    [[nodiscard]] QString folder() const { return disk.path() + "/server-data"; }

    // Every call of the file system fails from now on, as a file system shut down under the server.
    PassThroughDisk disk{{.uncached = true}};
};

QJsonObject send(LinkClient& client, const QString& guid) {
    return client.request(QStringLiteral("customer.visitor.msg.send"),
                          {{"content", R"({"type":"0","content":"磁盘"})"},
                           {"pro_msg_id", guid},
                           {"srcid", QString::number(kWritersParty)}});
}

std::string text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

TEST_F(FailingDisk, AnIoErrorIsToldAsOneNotAsDamageAndTheServerGoesOnOnceTheDiskAnswers) {
    ServerHarness harness(QStringLiteral("demo"), folder(), true);
    QStringList damageTold;
    QObject::connect(&harness.server(), &PlatformServer::dataDamaged,
                     [&damageTold](const QString& reason) { damageTold << reason; });
    LinkClient client(harness.server().linkUrl());
    ASSERT_TRUE(client.logIn(kWriter, harness.issueSession(kWriter)));
    ASSERT_EQ(send(client, QStringLiteral("before")).value("code").toInt(), 0);

    disk.fail(PassThroughDisk::Failing::Everything);
    const QJsonObject refusedSend = send(client, QStringLiteral("refused"));
    EXPECT_EQ(refusedSend.value("msg").toString().toStdString(), kCannotKeep) << text(refusedSend);
    // Still signed in: what the lost change left in memory is not read back as nobody's session.
    const QJsonObject refusedSync =
        client.request(QStringLiteral("msg.member.msg.sync"), {{"max_ver", "0"}, {"code", "2,5"}});
    EXPECT_EQ(refusedSync.value("msg").toString().toStdString(), kCannotRead) << text(refusedSync);
    const ServerHarness::HttpResult push = harness.http(
        "POST", QStringLiteral("/control/push"),
        QJsonDocument(
            QJsonObject{{"uid", kWritersParty}, {"from", kWriter}, {"type", "0"}, {"content", "磁盘"}})
            .toJson(QJsonDocument::Compact),
        {{"Content-Type", "application/json"}});
    EXPECT_EQ(push.status, 500);
    EXPECT_EQ(push.json().value("msg").toString().toStdString(), kCannotKeep) << push.body.toStdString();

    disk.fail(PassThroughDisk::Failing::Nothing);
    const QJsonObject kept = send(client, QStringLiteral("after"));
    EXPECT_EQ(kept.value("code").toInt(), 0) << text(kept);
    EXPECT_TRUE(harness.server().context().store.sentPush(kWriter, QStringLiteral("after")));
    EXPECT_FALSE(harness.server().context().store.sentPush(kWriter, QStringLiteral("refused")));
    processEvents(20);
    EXPECT_TRUE(damageTold.isEmpty()) << damageTold.join(' ').toStdString();
}

// A start whose data cannot be read for the disk is refused for the disk, not as damaged data
// (which would have the folder moved aside).
TEST_F(FailingDisk, AStartThatCannotReadItsDataSaysTheDiskFailed) {
    { ServerHarness first(QStringLiteral("demo"), folder(), true); }
    disk.fail(PassThroughDisk::Failing::Data);
    PlatformServer::Options options;
    options.dataDir = folder();
    PlatformServer server(options);
    EXPECT_FALSE(server.seeded());
    EXPECT_EQ(server.startFault(), DataFault::IoError) << server.seedError().toStdString();
    EXPECT_TRUE(server.seedError().contains("I/O error")) << server.seedError().toStdString();
    EXPECT_FALSE(server.seedError().contains("damaged")) << server.seedError().toStdString();
}
