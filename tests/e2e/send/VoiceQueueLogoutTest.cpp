/*
 * Queues three voice downloads for one user, ends the session, then runs a single download for a
 * second user. One notification counter spans both users, so a late finish from the first would
 * push it past one. The first user's voice folder is checked last, because the running download
 * may answer well after the logout.
 */
#include "NotificationCenter.h"
#include "RVChatLoadManager.h"
#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UserSession.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Needs an open user database for the insert. The caller keeps the same object that was stored, so
// a test can later read the file path set on it.
std::shared_ptr<RVMessageItem> storedVoice(const QString& guid, const QString& fileUrl) {
    auto message = std::make_shared<RVMessageItem>();
    message->guid = guid;
    message->chatId = 90001;
    message->fromId = 90001;
    message->msgType = 5;
    message->fileurl = fileUrl;
    RVMessageDBHelper::insertMessage(*message);
    return message;
}

} // namespace

// One user's queued voice downloads never land after a logout, whoever signs in next.
TEST(VoiceQueueLogout, LogoutEmptiesTheQueueAndDropsTheRunningDownload) {
    TempHome home;
    ServerHarness harness;
    RVNetwork::setupServer(harness.baseUrl());
    RVDatabaseManager::openUserDatabaseForUid(10001);
    QObject observer;
    int finished = 0;
    NotificationCenter::defaultCenter().addObserver(WQNotificationVoiceDownloadFinish, &observer,
                                                    [&finished](const Notification&) { ++finished; });
    // The %1 stays open until base.arg(n): n = 2 gives /files/voice_demo_2.wav.
    const QString base = harness.baseUrl().toString() + "/files/voice_demo_%1.wav";
    for (int n = 1; n <= 3; ++n) {
        RVChatLoadManager::shared().loadAudioMessage(storedVoice(QString("voice%1").arg(n), base.arg(n)));
    }
    // Read before the session ends, while the current user is still the first one.
    const QString folder = RVFileManagerHelper::voiceDirectoryPathOfCurrentUser();
    UserSession::end();
    processEvents();
    EXPECT_EQ(RVChatLoadManager::shared().waitingCount(), 0);
    EXPECT_FALSE(RVChatLoadManager::shared().isLoading());

    // The next user's voice still goes through, and nothing of the first user's arrives.
    RVDatabaseManager::closeUserTableDatabase();
    RVDatabaseManager::openUserDatabaseForUid(10002);
    // Same URL as the first user's second voice, but under a new guid.
    const auto next = storedVoice("next-user", base.arg(2));
    RVChatLoadManager::shared().loadAudioMessage(next);
    ASSERT_TRUE(waitFor([&] { return finished >= 1 && !RVChatLoadManager::shared().isLoading(); }));
    // Gives a stray second notification time to arrive before the exact count.
    processEvents(20);
    EXPECT_EQ(finished, 1);
    // The count alone does not tell whose download finished; this path does.
    EXPECT_FALSE(next->filepath().isEmpty());
    // The download that was running when the user left is thrown away when it answers.
    EXPECT_TRUE(waitFor([&] { return QDir(folder).entryList(QDir::Files).isEmpty(); }))
        << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
    RVDatabaseManager::closeUserTableDatabase();
    RVNetwork::setupServer(QUrl());
}
