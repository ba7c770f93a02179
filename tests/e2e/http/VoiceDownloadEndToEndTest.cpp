#include "HttpTestServer.h"

#include "DemoVoiceFiles.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVChatLoadManager.h"
#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "RVNetworkAgent.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_support;

namespace {

constexpr int kUid = 10001;

class VoiceDownloadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The queue fetches without a tap from the platform server only; a test that serves its
        // voices elsewhere names that server its own.
        RVNetwork::setupServer(harness.baseUrl());
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        NotificationCenter::defaultCenter().addObserver(
            WQNotificationVoiceDownloadFinish, &observer, [this](const Notification& note) {
                finished << note.object.value<std::shared_ptr<RVMessageItem>>();
            });
    }
    void TearDown() override {
        RVDatabaseManager::closeUserTableDatabase();
        RVNetwork::setupServer(QUrl());
    }

    // duration: the one the server sent with the message.
    std::shared_ptr<RVMessageItem> storedVoice(const QString& fileUrl, double duration = 0) {
        auto message = std::make_shared<RVMessageItem>();
        message->guid =
            QString::fromLatin1(QCryptographicHash::hash(fileUrl.toUtf8(), QCryptographicHash::Md5).toHex());
        message->chatId = 300001;
        message->fromId = 90001;
        message->msgType = 5;
        message->fileurl = fileUrl;
        message->duration = duration;
        EXPECT_TRUE(RVMessageDBHelper::insertMessage(*message));
        return message;
    }
    // Waits for the queue to go idle, noting the most downloads that ran at once.
    int drainQueue() {
        int most = 0;
        EXPECT_TRUE(waitFor([&] {
            most = std::max(most, RVNetworkAgent::sharedAgent().recordedRequestCount());
            return !RVChatLoadManager::shared().isLoading() &&
                   RVChatLoadManager::shared().waitingCount() == 0;
        }));
        processEvents(5);
        return most;
    }

    TempHome home;
    ServerHarness harness;
    QObject observer;
    QList<std::shared_ptr<RVMessageItem>> finished;
};

} // namespace

TEST_F(VoiceDownloadEndToEnd, ThreeVoicesDownloadOneAtATimeInOrder) {
    std::vector<std::shared_ptr<RVMessageItem>> voices;
    for (int n = 1; n <= 3; ++n) {
        voices.push_back(
            storedVoice(harness.baseUrl().toString() + QStringLiteral("/files/voice_demo_%1.wav").arg(n)));
    }
    for (const auto& voice : voices) {
        RVChatLoadManager::shared().loadAudioMessage(voice);
    }
    RVChatLoadManager::shared().loadAudioMessage(voices[0]); // waiting or running: merged
    EXPECT_EQ(drainQueue(), 1);
    ASSERT_EQ(finished.size(), 3);
    const QString folder = RVFileManagerHelper::voiceDirectoryPathOfCurrentUser();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(finished[n], voices[n]) << "in queueing order";
        const QString path = voices[n]->filepath();
        EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
        EXPECT_EQ(voices[n]->duration, n + 1);
        EXPECT_EQ(readFile(path), demoVoiceWav(n + 1, 330 + 110 * (n + 1)));
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(voices[n]->guid);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->filepath(), path);
        EXPECT_EQ(stored->duration, n + 1);
    }
    EXPECT_TRUE(QDir(home.path() + QStringLiteral("/tmp/Incomplete")).entryList(QDir::Files).isEmpty());
}

TEST_F(VoiceDownloadEndToEnd, AFileThatAlwaysFailsIsTriedSixTimesThenTheNextFollows) {
    HttpTestServer files;
    RVNetwork::setupServer(files.url(QStringLiteral("/")));
    files.on(QStringLiteral("/v/broken.amr"), [](const auto&) {
        return HttpTestServer::Reply{500, {}, "down"};
    });
    files.on(QStringLiteral("/v/good.amr"), [](const auto& request) {
        return HttpTestServer::fileReply(request, demoVoiceWav(2, 440), "\"g\"");
    });
    const auto broken = storedVoice(files.url(QStringLiteral("/v/broken.amr")).toString());
    const auto good = storedVoice(files.url(QStringLiteral("/v/good.amr")).toString());
    RVChatLoadManager::shared().loadAudioMessage(broken);
    RVChatLoadManager::shared().loadAudioMessage(good);
    drainQueue();
    EXPECT_EQ(files.requestsFor(QStringLiteral("/v/broken.amr")).size(),
              1u + RVChatLoadManager::kMaxRetryCount);
    EXPECT_EQ(files.requestsFor(QStringLiteral("/v/good.amr")).size(), 1u);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0], good);
    EXPECT_TRUE(broken->filepath().isEmpty());
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid(broken->guid)->filepath().isEmpty());
    EXPECT_TRUE(QDir(RVFileManagerHelper::voiceDirectoryPathOfCurrentUser())
                    .entryList({QStringLiteral("*broken*")}, QDir::Files)
                    .isEmpty());
}

// A voice whose message states its size is held to it: an answer larger than that stops, is
// not asked for again (it would only stop again), leaves nothing behind and is announced; the
// queue goes on with the next voice, and one that fits lands.
TEST_F(VoiceDownloadEndToEnd, AVoiceLargerThanItsMessageStatesStopsOnceAndIsAnnounced) {
    QList<std::shared_ptr<RVMessageItem>> stopped;
    NotificationCenter::defaultCenter().addObserver(
        WQNotificationVoiceDownloadStopped, &observer, [&stopped](const Notification& note) {
            stopped << note.object.value<std::shared_ptr<RVMessageItem>>();
        });
    // 96 KB: past the bound of a voice stated as 1000 bytes (its size, a margin and 64 KiB).
    const QByteArray wav = demoVoiceWav(6, 440);
    ASSERT_GT(wav.size(), RVNetwork::downloadBoundForStatedSize(1000));
    HttpTestServer files;
    RVNetwork::setupServer(files.url(QStringLiteral("/")));
    struct Row {
        const char* name;
        HttpTestServer::Reply reply;
    };
    const Row rows[] = {
        {"a whole file larger than stated", {200, {}, wav}},
        {"states three thousand million bytes and sends on",
         {200, {{"Content-Length", "3000000000"}}, wav, -1, false, 64 * 1024 * 1024}},
        {"chunked without end", {200, {}, wav, -1, false, 64 * 1024 * 1024, 0, true}},
    };
    const QString folder = RVFileManagerHelper::voiceDirectoryPathOfCurrentUser();
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("/v/large%1.amr").arg(++n);
        files.on(path, [reply = row.reply](const auto&) { return reply; });
        const auto voice = storedVoice(files.url(path).toString());
        voice->filesize = 1000;
        stopped.clear();
        finished.clear();
        RVChatLoadManager::shared().loadAudioMessage(voice);
        drainQueue();
        EXPECT_EQ(files.requestsFor(path).size(), 1u);
        ASSERT_EQ(stopped.size(), 1);
        EXPECT_EQ(stopped[0], voice);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(voice->filepath().isEmpty());
        EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid(voice->guid)->filepath().isEmpty());
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*large*")}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(home.path() + QStringLiteral("/tmp/Incomplete")).entryList(QDir::Files).isEmpty());
    }

    // Within its stated size it lands, and the queue moves past the one that stopped.
    files.on(QStringLiteral("/v/fits.amr"),
             [wav](const auto& request) { return HttpTestServer::fileReply(request, wav, "\"f\""); });
    const auto large = storedVoice(files.url(QStringLiteral("/v/large1.amr")).toString() + "?again");
    large->filesize = 1000;
    const auto fits = storedVoice(files.url(QStringLiteral("/v/fits.amr")).toString());
    fits->filesize = wav.size();
    stopped.clear();
    finished.clear();
    RVChatLoadManager::shared().loadAudioMessage(large);
    RVChatLoadManager::shared().loadAudioMessage(fits);
    drainQueue();
    EXPECT_EQ(stopped.size(), 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0], fits);
    EXPECT_EQ(readFile(fits->filepath()), wav);
}

// A voice queued as its row comes into view goes no further than the platform server's own
// origin: one the platform server sends elsewhere by a redirect is dropped without a word or a
// retry, nothing asked there, and the queue goes on. A tap follows the redirect, also one that
// comes while the voice's first try is under way.
TEST_F(VoiceDownloadEndToEnd, AVoiceRedirectedAwayFromThePlatformServerIsFetchedOnlyOnATap) {
    // The platform server's answer to a first try waits, when asked to, until the test lets it go.
    std::atomic<bool> holdFirstTry = false;
    std::atomic<bool> firstTryHeld = false;
    HttpTestServer own;
    HttpTestServer elsewhere;
    RVNetwork::setupServer(own.url(QStringLiteral("/")));
    QList<std::shared_ptr<RVMessageItem>> stopped;
    NotificationCenter::defaultCenter().addObserver(
        WQNotificationVoiceDownloadStopped, &observer, [&stopped](const Notification& note) {
            stopped << note.object.value<std::shared_ptr<RVMessageItem>>();
        });
    for (const char* name : {"/v/moved.wav", "/v/held.wav"}) {
        const QString path = QString::fromUtf8(name);
        own.on(path, [&, to = elsewhere.url(path).toEncoded()](const HttpTestServer::Request&) {
            if (holdFirstTry.exchange(false)) {
                firstTryHeld = true;
                QElapsedTimer held;
                held.start();
                while (firstTryHeld && held.elapsed() < kPatienceMs) {
                    QThread::msleep(2);
                }
            }
            return HttpTestServer::Reply{302, {{"Location", to}}, {}};
        });
        elsewhere.on(path, [](const auto& request) {
            return HttpTestServer::fileReply(request, demoVoiceWav(2, 440), "\"m\"");
        });
    }
    own.on(QStringLiteral("/v/next.wav"), [](const auto& request) {
        return HttpTestServer::fileReply(request, demoVoiceWav(1, 330), "\"n\"");
    });
    const auto moved = storedVoice(own.url(QStringLiteral("/v/moved.wav")).toString());
    const auto next = storedVoice(own.url(QStringLiteral("/v/next.wav")).toString());
    RVChatLoadManager::shared().loadAudioMessage(moved);
    RVChatLoadManager::shared().loadAudioMessage(next);
    drainQueue();
    EXPECT_TRUE(elsewhere.requestsFor(QStringLiteral("/v/moved.wav")).empty()) << "followed without a tap";
    EXPECT_EQ(own.requestsFor(QStringLiteral("/v/moved.wav")).size(), 1u) << "tried again";
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0], next);
    EXPECT_TRUE(stopped.isEmpty());
    EXPECT_TRUE(moved->filepath().isEmpty());

    RVChatLoadManager::shared().loadAudioMessage(moved, true);
    drainQueue();
    EXPECT_EQ(elsewhere.requestsFor(QStringLiteral("/v/moved.wav")).size(), 1u);
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[1], moved);
    EXPECT_EQ(readFile(moved->filepath()), demoVoiceWav(2, 440));

    // Tapped while its first try, made without a tap, waits on the platform server.
    const auto held = storedVoice(own.url(QStringLiteral("/v/held.wav")).toString());
    holdFirstTry = true;
    RVChatLoadManager::shared().loadAudioMessage(held);
    ASSERT_TRUE(waitFor([&] { return firstTryHeld.load(); }));
    RVChatLoadManager::shared().loadAudioMessage(held, true);
    firstTryHeld = false;
    drainQueue();
    EXPECT_EQ(elsewhere.requestsFor(QStringLiteral("/v/held.wav")).size(), 1u);
    ASSERT_EQ(finished.size(), 3);
    EXPECT_EQ(finished[2], held);
    EXPECT_TRUE(stopped.isEmpty());
}

// The duration comes from the audio the file holds, whatever its format; a file that cannot be
// read as audio keeps the duration the server sent rather than a 0.
TEST_F(VoiceDownloadEndToEnd, DurationsComeFromTheFileOrStayTheServers) {
    ASSERT_TRUE(test_media::writeTone(home.path() + QStringLiteral("/tone.m4a"), "ipod", 3.2));
    const QByteArray aac = readFile(home.path() + QStringLiteral("/tone.m4a"));
    HttpTestServer files;
    RVNetwork::setupServer(files.url(QStringLiteral("/")));
    files.on(QStringLiteral("/v/aac.m4a"),
             [aac](const auto& request) { return HttpTestServer::fileReply(request, aac, "\"a\""); });
    files.on(QStringLiteral("/v/garbled.amr"), [](const auto& request) {
        return HttpTestServer::fileReply(request, QByteArray("<html>not found</html>"), "\"b\"");
    });
    const auto voice = storedVoice(files.url(QStringLiteral("/v/aac.m4a")).toString(), 9);
    const auto garbled = storedVoice(files.url(QStringLiteral("/v/garbled.amr")).toString(), 7);
    RVChatLoadManager::shared().loadAudioMessage(voice);
    RVChatLoadManager::shared().loadAudioMessage(garbled);
    drainQueue();
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(voice->duration, 3);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(voice->guid)->duration, 3);
    EXPECT_FALSE(garbled->filepath().isEmpty());
    EXPECT_EQ(garbled->duration, 7);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(garbled->guid)->duration, 7);
}

// The message handed to the queue is the one the chat table shows: the worker that stores the
// file leaves it alone, and the main thread gives it its path and duration with the notification.
TEST_F(VoiceDownloadEndToEnd, TheShownMessageChangesOnlyOnTheMainThread) {
    const auto voice =
        storedVoice(harness.baseUrl().toString() + QStringLiteral("/files/voice_demo_2.wav"), 9);
    struct Gate {
        std::atomic<bool> measuring = false;
        std::atomic<bool> release = false;
    };
    const auto gate = std::make_shared<Gate>();
    RVChatLoadManager::shared().setDurationReader([gate](const QString&) -> std::optional<int> {
        gate->measuring = true;
        while (!gate->release) {
            QThread::msleep(2);
        }
        return 2;
    });
    RVChatLoadManager::shared().loadAudioMessage(voice);
    const bool measuring = waitFor([&] { return gate->measuring.load(); });
    // From here the main thread runs no events until the worker is done.
    gate->release = true;
    RVChatLoadManager::shared().setDurationReader({});
    ASSERT_TRUE(measuring);
    QElapsedTimer clock;
    clock.start();
    while (RVChatLoadManager::shared().isLoading() && clock.elapsed() < kPatienceMs) {
        QThread::msleep(2);
    }
    ASSERT_FALSE(RVChatLoadManager::shared().isLoading());
    ASSERT_FALSE(RVMessageDBHelper::selectMessageWithGuid(voice->guid)->filepath().isEmpty());
    EXPECT_TRUE(voice->filepath().isEmpty());
    EXPECT_EQ(voice->duration, 9);
    EXPECT_TRUE(finished.isEmpty());

    processEvents(5);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0], voice);
    EXPECT_EQ(voice->filepath(), RVMessageDBHelper::selectMessageWithGuid(voice->guid)->filepath());
    EXPECT_EQ(voice->duration, 2);
}

TEST_F(VoiceDownloadEndToEnd, UnusableMessagesAreNotQueuedAndAlikeNamesNeverCollide) {
    auto noUrl = std::make_shared<RVMessageItem>();
    noUrl->guid = QStringLiteral("a");
    auto noGuid = std::make_shared<RVMessageItem>();
    noGuid->fileurl = QStringLiteral("http://127.0.0.1:1/x.amr");
    RVChatLoadManager::shared().loadAudioMessage(noUrl);
    RVChatLoadManager::shared().loadAudioMessage(noGuid);
    RVChatLoadManager::shared().loadAudioMessage(nullptr);
    EXPECT_FALSE(RVChatLoadManager::shared().isLoading());
    EXPECT_EQ(RVChatLoadManager::shared().waitingCount(), 0);

    const QString folder = QStringLiteral("/voice");
    struct Row {
        QString url;
        QString endsWith;
    };
    const Row rows[] = {
        {QStringLiteral("http://a.example/2019/v.amr"), QStringLiteral("_v.amr")},
        {QStringLiteral("http://b.example/2020/v.amr"), QStringLiteral("_v.amr")},
        {QStringLiteral("http://a.example/x/.."), QString()},
        {QStringLiteral("http://a.example/"), QString()},
        {QStringLiteral("http://a.example/a%2F..%2F..%2Fetc"), QStringLiteral("_etc")},
    };
    QStringList paths;
    for (const auto& row : rows) {
        const QString path = RVChatLoadManager::savePathForFileUrl(folder, row.url);
        EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/'))) << path.toStdString();
        EXPECT_EQ(path.mid(folder.size() + 1).count(QLatin1Char('/')), 0) << path.toStdString();
        EXPECT_FALSE(path.endsWith(QStringLiteral("/.."))) << path.toStdString();
        EXPECT_TRUE(path.endsWith(row.endsWith)) << path.toStdString();
        EXPECT_FALSE(paths.contains(path)) << path.toStdString();
        paths << path;
    }
}

// Over the platform server's throttled file route: a stopped download goes on from where it
// stopped and the file is the server's, byte for byte.
TEST_F(VoiceDownloadEndToEnd, AnInterruptedDownloadResumesFromWhereItStopped) {
    const QByteArray original =
        readFile(harness.server().context().filesDir + QStringLiteral("/voice_demo_3.wav"));
    ASSERT_FALSE(original.isEmpty());
    harness.post(QStringLiteral("throttle"), {{QStringLiteral("bytes_per_second"), 100000}});
    const QString url = harness.baseUrl().toString() + QStringLiteral("/files/voice_demo_3.wav");
    const QString target = home.path() + QStringLiteral("/resumed.wav");

    std::atomic<qint64> received{0};
    auto first = RVNetwork::reqForDownloadWithUrl(
        url, target, [&](const RVProgress& progress) { received = progress.completedUnitCount; },
        [](bool, const std::optional<QByteArray>&, const std::optional<RVNetworkError>&) {
            ADD_FAILURE() << "a stopped download answered";
        });
    ASSERT_TRUE(waitFor([&] { return received >= 10000; }));
    first->stop();
    const qint64 kept = received;
    ASSERT_LT(kept, original.size());

    std::atomic<qint64> firstReport{-1};
    bool done = false;
    bool success = false;
    RVNetwork::reqForDownloadWithUrl(
        url, target,
        [&](const RVProgress& progress) {
            qint64 expected = -1;
            firstReport.compare_exchange_strong(expected, progress.completedUnitCount);
        },
        [&](bool ok, const std::optional<QByteArray>&, const std::optional<RVNetworkError>&) {
            done = true;
            success = ok;
        });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(success);
    // A fresh start would first report one throttle tick (10,000 bytes); a resumed one counts
    // the kept bytes too.
    EXPECT_GT(firstReport.load(), 10000);
    EXPECT_EQ(readFile(target), original);
}
