// A client killed between the upload of a picture and its message, and started again: the
// picture is resent as a person does after the restart, and the server keeps one file for it.
#include "WQLinkSendMessageTransport.h"
#include "WQSendMessageManager.h"

#include "NotificationCenter.h"
#include "Paths.h"
#include "PlatformServer.h"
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
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_support;

namespace {

constexpr int kSenderUid = 10001;
constexpr qint64 kSenderPeer = 90001;

// Where the child dies: as the upload's answer reaches it, or as the message's request leaves.
const QString kDieOnUploadAnswer = QStringLiteral("upload-answer");
const QString kDieOnMessage = QStringLiteral("message");

// Runs the real link and upload but kills its own process at the given moment. SIGKILL cannot be
// caught, so no destructor or flush runs and the database stays as a sudden death leaves it.
class DyingTransport : public WQLinkSendMessageTransport {
public:
    explicit DyingTransport(QString moment) : m_moment(std::move(moment)) {}
    void sendMessage(const QVariantMap& paramer, RequestCompletion completion) override {
        if (m_moment == kDieOnMessage) {
            std::raise(SIGKILL);
        }
        WQLinkSendMessageTransport::sendMessage(paramer, std::move(completion));
    }
    QString uploadFile(const QString& filepath, int uid, UploadProgress progress,
                       UploadCompletion completion) override {
        // The upload is real and only its completion is wrapped: the server has answered by then,
        // and dying before completion is called means the manager never learns the address. The
        // wrapper captures this, so the transport must still exist when the answer arrives.
        return WQLinkSendMessageTransport::uploadFile(
            filepath, uid, std::move(progress),
            [this, completion = std::move(completion)](qint64 result, const QStringList& urls,
                                                       const QString& reason) {
                if (m_moment == kDieOnUploadAnswer) {
                    std::raise(SIGKILL);
                }
                completion(result, urls, reason);
            });
    }

private:
    QString m_moment;
};

// Observes before logging in, so an early notification is not missed. A failed ASSERT here returns
// from this helper only, not from the calling test.
void signIn(const QString& session) {
    QObject context;
    bool online = false;
    NotificationCenter::defaultCenter().addObserver(RVIMClientNetworkEnableNotification, &context,
                                                    [&online](const Notification&) { online = true; });
    RVIMClientManager::shared().loginWithUid(kSenderUid, session);
    ASSERT_TRUE(waitFor([&] { return online; }));
}

// Called in both processes, and by the parent again in each round, because every new harness has
// its own address for the link and the uploads.
void setUpClient(const QUrl& server) {
    RVUdpConfig::configApp(9, 0);
    RVUdpConfig::setupServer(server);
    RVUdpFileTaskManager::shared().setupWithProjectType(1, 0);
    RVUdpFileTaskManager::shared().setupFileServerWithBaseUrl(server);
}

RVContactItem service() {
    RVContactItem contact;
    contact.contactId = kSenderPeer;
    contact.groupId = kSenderPeer;
    return contact;
}

// The files the server keeps, without the folder of those still arriving.
QStringList storedFiles(ServerHarness& harness) {
    return QDir(harness.server().context().filesDir).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

// The client of the restart test, started as a process of its own (skipped in a normal run):
// signs in and sends a picture until it dies at the moment it is given.
TEST(SendClientProcess, SendsAPictureUntilKilled) {
    const QString server = qEnvironmentVariable("LANXU_SEND_CLIENT_SERVER");
    if (server.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of a restart test";
    }
    // The home is the parent's TempHome, so what this process writes is what the parent finds
    // after the kill. It is set before the database is opened.
    Paths::setHome(qEnvironmentVariable("LANXU_SEND_CLIENT_HOME"));
    UserDefaults::resetStandard();
    setUpClient(QUrl(server));
    RVDatabaseManager::openUserDatabaseForUid(kSenderUid);
    signIn(qEnvironmentVariable("LANXU_SEND_CLIENT_SESSION"));
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = Paths::home() + QStringLiteral("/tmp/IMG_0003.JPG");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(image.save(path, "JPEG"));
    // Type 3 is a picture. The factory inserts the row before anything is sent, so there is one to
    // resend whichever moment the client dies at.
    const auto picture = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        3, service(), {}, QStringLiteral("IMG_0003.JPG"), path, QFile(path).size(), 640, 480, {}, false, {});
    WQSendMessageManager manager;
    manager.setTransport(std::make_shared<DyingTransport>(qEnvironmentVariable("LANXU_SEND_CLIENT_DIES")));
    manager.sendMessage(picture, 1);
    // The condition is never true: this gives the send up to a minute to reach the kill.
    waitFor([] { return false; }, 60'000);
    FAIL() << "still alive";
}

TEST(SendAfterKill, APictureKilledBetweenItsUploadAndItsMessageKeepsOneFileOnTheServer) {
    // At either moment the server holds the file but no message. Each round has its own home and
    // server, so the first cannot disturb the counts of the second.
    for (const QString& moment : {kDieOnUploadAnswer, kDieOnMessage}) {
        SCOPED_TRACE(moment.toStdString());
        TempHome home;
        ServerHarness harness;
        // The server may start with files of its own, so later counts are relative: with 3 seeded
        // files, 4 are expected after the kill and still 4 after the resend.
        const QStringList seeded = storedFiles(harness);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LANXU_SEND_CLIENT_SERVER", harness.baseUrl().toString());
        environment.insert("LANXU_SEND_CLIENT_HOME", home.path());
        environment.insert("LANXU_SEND_CLIENT_SESSION", harness.issueSession(kSenderUid));
        environment.insert("LANXU_SEND_CLIENT_DIES", moment);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same test program with a filter for the child's test alone; a SIGKILL raised
        // in this process would end the whole run.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SendClientProcess.SendsAPictureUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return child.state() == QProcess::NotRunning; }));
        // A child that failed, was skipped or outlived its wait exits normally; death by a signal
        // gives CrashExit.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        ASSERT_EQ(storedFiles(harness).size(), seeded.size() + 1) << "the upload was whole";

        // The restart: the unsent picture shows failed, and the person resends it.
        setUpClient(harness.baseUrl());
        RVDatabaseManager::openUserDatabaseForUid(kSenderUid);
        // The kill left the row unfinished. This runs before the new send, since later it could
        // also mark a message that is really on its way.
        RVMessageDBHelper::updateSendingMessageFail();
        signIn(harness.issueSession(kSenderUid));
        const auto unsent = RVMessageDBHelper::selectUnSuccessMessageListWithChatId(kSenderPeer);
        ASSERT_EQ(unsent.size(), 1u);
        const auto picture = unsent.front();
        EXPECT_EQ(picture->status, quint64(RVMessageStatus::Failed));
        WQSendMessageManager manager;
        // The resend keeps the guid of the first try, so it updates the same row. This manager was
        // given no DyingTransport, so it can finish.
        RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Queued, picture->guid);
        manager.sendMessage(picture, 1);
        ASSERT_TRUE(waitFor([&] {
            const auto stored = RVMessageDBHelper::selectMessageWithGuid(picture->guid);
            return stored && stored->status == quint64(RVMessageStatus::Sent);
        }));

        // One file, the one the message names, counted once.
        const QStringList files = storedFiles(harness);
        ASSERT_EQ(files.size(), seeded.size() + 1);
        QString kept;
        for (const QString& file : files) {
            if (!seeded.contains(file)) {
                kept = file;
            }
        }
        const QString url = RVMessageDBHelper::selectMessageWithGuid(picture->guid)->fileurl;
        EXPECT_TRUE(url.endsWith(QStringLiteral("/files/") + kept)) << url.toStdString();
        const QJsonArray delivered =
            harness.get("messages?uid=" + QString::number(kSenderUid)).value("messages").toArray();
        ASSERT_EQ(delivered.size(), 1);
        // The content is JSON held as a string inside the message's JSON, so it needs a parse of
        // its own.
        const QJsonObject content =
            QJsonDocument::fromJson(delivered.at(0).toObject().value("content").toString().toUtf8()).object();
        EXPECT_EQ(content.value("url").toString(), url);
        // The sender is charged for the one file: a picture of 9,000 bytes counted for both tries
        // would read 18,000.
        EXPECT_EQ(harness.server().context().uploads.usedBytes(kSenderUid),
                  QFileInfo(QDir(harness.server().context().filesDir).filePath(kept)).size());

        // These managers are shared by the whole process, so each round signs out and lets pending
        // events run before the database closes.
        RVIMClientManager::shared().logout();
        processEvents();
        RVDatabaseManager::closeUserTableDatabase();
    }
}
