// The speech-to-text queue against the platform server's recogniser, and the modal player's
// download from its files.
#include "AppState.h"
#include "Clock.h"
#include "ProgressHUD.h"
#include "RVAudioPlayController.h"
#include "RVFileManagerHelper.h"
#include "RVSignedInUser.h"
#include "RVVoiceTranslateManager.h"
#include "ServerHarness.h"
#include "SpeechRecognizer.h"
#include "UIWindow.h"
#include "UserSession.h"

#include "TestMedia.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

using Item = std::shared_ptr<RVAudioItem>;

// One callback as the recorder received it, copied to plain values so that later changes to the
// shared item cannot alter the log. Status 0 marks a start. On a start, finish is true while
// further items wait; on an end, it is true when nothing is left to do.
struct Step {
    bool finish;
    int status;
    QString guid;
    QString text;
    bool operator==(const Step& other) const {
        return finish == other.finish && status == other.status && guid == other.guid && text == other.text;
    }
};

// Runs the queue against a local harness, with the recogniser's address, the clock and the home
// folder all replaced, so a test controls both the replies and the waiting.
class SpeechQueue : public ::testing::Test {
protected:
    // The user comes first because voice() builds its paths under the signed-in user's voice
    // directory.
    void SetUp() override {
        RVSignedInUser::setUid(10001);
        SpeechUtility::setServiceUrl(harness.baseUrl());
    }
    // The manager goes while the user is still signed in and while steps still exists, since its
    // callback writes there.
    void TearDown() override {
        manager.reset();
        RVSignedInUser::setUid(0);
    }
    // Writes a one-second tone at a path made from the guid, so the same guid gives the same path.
    // Suffix and container are independent, which lets a test put WAV content under another name.
    // A failed write is recorded, and the item is still returned.
    Item voice(const QString& guid, const QString& suffix = QStringLiteral(".aac"),
               const char* container = "adts") {
        auto item = std::make_shared<RVAudioItem>();
        item->guid = guid;
        item->filepath =
            RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() + QLatin1Char('/') + guid + suffix;
        EXPECT_TRUE(test_media::writeTone(item->filepath, container, 1.0));
        return item;
    }
    // Copies the text at the moment of the call: empty on a start, filled on a successful end.
    RVAudioItem::Callback recorder() {
        return [this](bool finish, int status, const Item& item) {
            steps.append({finish, status, item->guid, item->translateText});
        };
    }
    // Moves virtual time in small steps while the recogniser's replies come in.
    bool runUntil(const std::function<bool()>& done) {
        // Events run before the clock moves, so a reply is handled at the time it arrived. A pause
        // of 0.4 s takes about eight of these 0.05 s steps, and the condition is checked after
        // each one.
        return waitFor([&] {
            processEvents();
            Clock::advance(0.05);
            return done();
        });
    }
    // Reads back from the harness what was sent to the recogniser. A reply without a requests
    // array also reads as an empty list.
    QJsonArray recognitions() {
        return harness.get(QStringLiteral("requests?cmd=speech.recognize")).value("requests").toArray();
    }

    // Members are destroyed in reverse order, so the home folder, the virtual clock and the
    // harness outlive the manager.
    TempHome home;
    VirtualTimeScope time;
    ServerHarness harness;
    std::unique_ptr<RVVoiceTranslateManager> manager = std::make_unique<RVVoiceTranslateManager>();
    QList<Step> steps;
};

} // namespace

TEST_F(SpeechQueue, ThreeVoicesAreRecognisedInTurnAndTheWordsOfEachAreJoined) {
    // The queued replies are used one per voice, in this order. The spaces inside the parts
    // disappear when the words are joined for a.
    harness.post(QStringLiteral("speech"), {{"parts", QJsonArray{"今天 下午", "三点 开会"}}});
    // An error reply ends b with status 3, and the queue still goes on to c.
    harness.post(QStringLiteral("speech"), {{"code", 10114}});
    // No recognised words is a success with an empty text, not a failure: c ends with status 1.
    harness.post(QStringLiteral("speech"), {{"parts", QJsonArray{}}});
    const Item a = voice("a"), b = voice("b"), c = voice("c");
    manager->translateVoiceWithList({a, b, c}, recorder());
    EXPECT_TRUE(manager->translating());
    // The work is accepted at once, but the recogniser is set up only later.
    EXPECT_FALSE(manager->isSpeechSetup());
    ASSERT_TRUE(runUntil([&] { return steps.size() == 6; }));
    const QList<Step> expected{{true, 0, "a", ""},  {false, 1, "a", "今天下午三点开会"},
                               {true, 0, "b", ""},  {false, 3, "b", ""},
                               {false, 0, "c", ""}, {true, 1, "c", ""}};
    EXPECT_EQ(steps, expected);
    // The recogniser is taken down after the last callback, so this needs its own wait.
    EXPECT_TRUE(runUntil([&] { return !manager->isSpeechSetup(); }));
    EXPECT_FALSE(manager->translating());
    EXPECT_FALSE(SpeechUtility::exists());

    const QJsonArray seen = recognitions();
    ASSERT_EQ(seen.size(), 3);
    for (const auto& entry : seen) {
        const QJsonObject params = entry.toObject().value("params").toObject();
        EXPECT_TRUE(params.value("wav").toBool());
        EXPECT_EQ(params.value("rate").toString(), QStringLiteral("16000"));
        // One second at 16000 samples of two bytes is 32000 bytes after a 44-byte header. The
        // tolerance of 3000 bytes is about 94 ms of sound.
        EXPECT_NEAR(params.value("bytes").toInt(), 44 + 32000, 3000); // a second of 16 kHz mono
    }
    // The converted file stays beside the original, where a later request can find it.
    EXPECT_TRUE(QFile::exists(QString(a->filepath).replace(QStringLiteral(".aac"), QStringLiteral(".wav"))));
}

TEST_F(SpeechQueue, AnExistingWavIsUsedAndOtherFilesGoAsTheyAre) {
    const Item a = voice("a");
    const QString wav = QString(a->filepath).replace(QStringLiteral(".aac"), QStringLiteral(".wav"));
    // A quarter second beside a one-second original: a new conversion would give a clearly
    // different size.
    ASSERT_TRUE(test_media::writeTone(wav, "wav", 0.25));
    const qint64 size = QFileInfo(wav).size();
    EXPECT_EQ(RVVoiceTranslateManager::recognitionFileFor(a->filepath), wav);
    EXPECT_EQ(QFileInfo(wav).size(), size); // not converted again

    const Item other = voice("other", QStringLiteral(".amr"), "wav");
    EXPECT_EQ(RVVoiceTranslateManager::recognitionFileFor(other->filepath), other->filepath);
}

TEST_F(SpeechQueue, AFailedConversionNeverSendsTheCompressedBytes) {
    const Item broken = voice("broken");
    QFile file(broken->filepath);
    // Opening for writing truncates the tone that voice() wrote, so only the filler bytes remain
    // under the .aac name.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, '\3'));
    file.close();
    // An empty path is how a failed conversion is told to the caller.
    EXPECT_TRUE(RVVoiceTranslateManager::recognitionFileFor(broken->filepath).isEmpty());
    manager->translateVoiceWithList({broken}, recorder());
    ASSERT_TRUE(runUntil([&] { return steps.size() == 2; }));
    EXPECT_EQ(steps[1].status, RVVoiceTranslateManager::kFailed);
    EXPECT_TRUE(recognitions().isEmpty());
}

TEST_F(SpeechQueue, ClearingDropsTheCurrentItemAndStartsNothingMore) {
    const Item a = voice("a"), b = voice("b");
    manager->translateVoiceWithList({a, b}, recorder());
    // Small clock steps matter here: the loop stops after a's end and before b's start falls due.
    ASSERT_TRUE(runUntil([&] { return steps.size() == 2; })); // a done, b due in 0.4 s
    // Between two items nothing is current, so clearing makes no callback.
    manager->clearManager();
    EXPECT_EQ(steps.size(), 2);
    // Well past the 0.4 s, so a start that was still scheduled would show up.
    Clock::advance(2);
    processEvents();
    EXPECT_EQ(steps.size(), 2);

    steps.clear();
    manager->translateVoiceWithList({a, b}, recorder());
    Clock::advance(0.25); // set up, a is being recognised
    manager->clearManager();
    // The drop is reported inside clearManager() itself; no events have run in between.
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[1].status, RVVoiceTranslateManager::kDropped);
    EXPECT_EQ(steps[1].guid, QStringLiteral("a"));
    Clock::advance(2);
    // A reply for a may still come in; it must not add a step after the drop.
    processEvents();
    processEvents();
    EXPECT_EQ(steps.size(), 2);
    EXPECT_FALSE(manager->translating());
}

TEST_F(SpeechQueue, AListHandedInWhileWorkingExtendsTheQueueWithoutDoubles) {
    const Item a = voice("a"), b = voice("b"), c = voice("c");
    manager->translateVoiceWithList({a, b}, recorder());
    // A new object with the same guid and path, so the duplicate cannot be found by comparing
    // pointers.
    const Item bAgain = voice("b");
    manager->translateVoiceWithList({c, bAgain}, recorder());
    // The added c is reported at once with status 0 while a is still being worked on, and again
    // when its own turn comes.
    EXPECT_EQ(steps[1], (Step{false, 0, "c", ""}));
    // Seven steps: start and end for each of a, b and c, plus the early notice for c.
    ASSERT_TRUE(runUntil([&] { return !manager->translating() && steps.size() >= 7; }));
    QStringList started;
    for (const Step& step : steps) {
        if (step.status == 0) {
            started.append(step.guid);
        }
    }
    EXPECT_EQ(started, (QStringList{"a", "c", "b", "c"}));
}

TEST_F(SpeechQueue, ALogoutClearsTheQueue) {
    manager->translateVoiceWithList({voice("a"), voice("b")}, recorder());
    // The logout reports the drop before it returns. Only the current a is told; the waiting b
    // gets no callback.
    UserSession::end();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[1].status, RVVoiceTranslateManager::kDropped);
    EXPECT_FALSE(manager->translating());
}

TEST_F(SpeechQueue, TheModalPlayerDownloadsAVoiceWithoutALocalFileAndPlaysIt) {
    auto window = std::make_unique<UIWindow>();
    auto* root = new UIViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto item = std::make_shared<RVAudioItem>();
    // With no filepath set, the player derives one from the last part of the address.
    item->fileurl = harness.baseUrl().toString() + QStringLiteral("/files/voice_demo_1.wav");
    auto* player = new RVAudioPlayController;
    player->setAudio(item);
    root->presentViewController(player, false);
    // The audio player exists only after the download has come in.
    EXPECT_TRUE(runUntil([&] { return player->audioPlayer() != nullptr; }));
    EXPECT_TRUE(item->filepath.endsWith(QStringLiteral("/VoiceRecord/voice_demo_1.wav")));
    EXPECT_TRUE(player->playerContainerView()->isVisible());
    EXPECT_FALSE(player->totalTimeLabel()->text().isEmpty());
    saveScreenshot(window.get(), QStringLiteral("voice_modal_player_downloaded_x"));
    player->didTapBgView();
    processEvents();

    // A URL ending in "/" downloads into a file named after the time; a failed download stays open.
    auto missing = std::make_shared<RVAudioItem>();
    missing->fileurl = harness.baseUrl().toString() + QStringLiteral("/files/nothing/");
    auto* second = new RVAudioPlayController;
    second->setAudio(missing);
    root->presentViewController(second, false);
    // The path is already chosen when the presentation returns, before the download has succeeded
    // or failed.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("/VoiceRecord/\\d+\\.\\d+$")).match(missing->filepath).hasMatch())
        << missing->filepath.toStdString();
    // The message may stand in either label of the HUD, so both texts are searched together.
    EXPECT_TRUE(runUntil([&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(second->view());
        return hud &&
               (hud->label()->text() + hud->detailsLabel()->text()).contains(QStringLiteral("语音下载失败"));
    })) << "the failed download is not told";
    EXPECT_FALSE(second->playerContainerView()->isVisible());
    EXPECT_EQ(root->presentedViewController(), second);
    window.reset();
}
