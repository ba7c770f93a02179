// Customer service sends every kind of message with its numbers (coordinates, sizes, durations,
// dimensions, its time) at their extremes: each bubble is drawn and each screen its tap opens
// (map, browser page, video page, file screen, the voice playing) is shown, the window's event
// loop coming back after each, and a number out of its range shows as unknown.
#include "ProfiledShellFixture.h"

#include "LocalImageServer.h"
#include "MainLoopWatch.h"

#include "AudioSession.h"
#include "Clock.h"
#include "MapView.h"
#include "PlatformServer.h"
#include "RVAudioPlayer.h"
#include "RVFileInfoView.h"
#include "RVMapNavigateController.h"
#include "ServerContext.h"
#include "TestMedia.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "WQBaseMessageCell.h"
#include "WQBrowserContainerController.h"
#include "WQMT_BaseChatController.h"
#include "WQReceivedFilesVC.h"
#include "WQStretchableImageView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

using namespace testing_support;

namespace {

// The numbers of a row: every number of the message takes `number`, or, where `own` names the
// field, that value instead.
struct Extremes {
    // Forms the second half of each message's guid and appears in traces and screenshot names, so
    // it must differ between rows.
    const char* name;
    // A JSON value and not a double, because JSON has no literal for NaN or infinity: those rows
    // send strings.
    QJsonValue number;
    QJsonObject own = {};
    bool placeStays = false; // the coordinates lie inside their range
};

const Extremes kRows[] = {
    {"1e308", 1e308},
    {"-1e308", -1e308},
    {"nan", "nan"},
    {"inf", "inf"},
    {"-inf", "-inf"},
    {"negative", -1, {}, true},
    {"past-range",
     {},
     {{"latitude", 90.5},
      {"longitude", "180.000001"},
      {"size", "9223372036854775807"},
      {"duration", 86401},
      {"width", 5e9},
      {"height", "2147483648"},
      {"time", "9223372036854775807"},
      {"stated size", "65536"}}},
};

// What a tap on the bubble leads to; tapAndLook picks its checks by this value.
enum class Opens { Nothing, Browser, FileScreen, Map, Voice };

struct Kind {
    const char* name;
    int type;
    // The name under the server's files directory, which SetUp must have written. Null for the
    // kinds without a file.
    const char* file;
    // "time" is the message's own, "stated size" the picture size its content text states, the
    // others are members of its content.
    QStringList numbers;
    Opens opens;
};

// The test pairs its guids with this table by index, so messages are pushed in this order. Picture
// and gif share type 3 and differ by their file.
const Kind kKinds[] = {
    {"text", 0, nullptr, {"time"}, Opens::Nothing},
    {"picture", 3, "photo.jpg", {"width", "height", "size", "stated size"}, Opens::Browser},
    {"gif", 3, "anim.gif", {"width", "height", "size", "stated size"}, Opens::Browser},
    {"voice", 5, "voice.wav", {"duration", "size"}, Opens::Voice},
    {"video", 8, "clip.mp4", {"width", "height", "duration", "size", "stated size"}, Opens::Browser},
    {"file", 6, "report.pdf", {"width", "height", "size"}, Opens::FileScreen},
    {"location", 4, nullptr, {"longitude", "latitude"}, Opens::Map},
};

class MessageNumbersEndToEnd : public ProfiledShellFixture {
protected:
    void SetUp() override {
        ProfiledShellFixture::SetUp();
        // The base SetUp comes first because the server's files directory is read from the running
        // harness. The names written here are the ones kKinds refers to. A fatal failure in SetUp
        // keeps the test body from running, so no message points at a missing file.
        const QDir files(harness.server().context().filesDir);
        QDir().mkpath(files.path());
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor("#2E86C1"));
        ASSERT_TRUE(photo.save(files.filePath("photo.jpg"), "JPEG"));
        QFile gif(files.filePath("anim.gif"));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(makeGif({QColor("#E74C3C"), QColor("#27AE60")}, 20, 120));
        gif.close();
        ASSERT_TRUE(test_media::writeVideo(files.filePath("clip.mp4"), QSize(320, 240), 25, false));
        ASSERT_TRUE(test_media::writeTone(files.filePath("voice.wav"), "wav", 1.0));
        QFile pdf(files.filePath("report.pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        // A PDF header followed by padding: the test opens the file screen and reads its size
        // label, and never renders a page.
        pdf.write(QByteArray("%PDF-1.4\n") + QByteArray(2048, ' '));
    }
    void TearDown() override {
        // Ends a voice that a failed check may have left playing, before the shell is taken down.
        RVAudioPlayer::stopAudio();
        ProfiledShellFixture::TearDown();
        AudioSession::shared().reset();
    }

    // The message of that kind with the row's numbers, kept by the server and pushed as it is;
    // its guid.
    QString push(const Extremes& row, const Kind& kind) {
        // For example "voice nan". Kind and row together are unique, so the guid serves as the key
        // for every later lookup and as readable text in failures.
        const QString guid = QStringLiteral("%1 %2").arg(QLatin1String(kind.name), QLatin1String(row.name));
        // A field named in own wins over the row's common number: for a voice, "past-range" gives
        // a duration of 86401 and "nan" gives the string "nan".
        const auto numberOf = [&row](const QString& field) {
            return row.own.contains(field) ? row.own.value(field) : row.number;
        };
        QJsonObject content{{"type", kind.type}};
        if (kind.file) {
            content.insert("url", harness.baseUrl().toString() + "/files/" + kind.file);
            content.insert("filename", kind.file);
        }
        if (kind.type == 4) {
            content.insert("content", QStringLiteral("远方"));
            content.insert("filename", QStringLiteral("不知何处"));
        } else if (kind.type == 0) {
            content.insert("content", QStringLiteral("时间 %1").arg(QLatin1String(row.name)));
        }
        QJsonObject message{{"code", 5},        {"gid", kService}, {"guid", kService},
                            {"promsgid", guid}, {"read_state", 0}, {"state", 0}};
        for (const QString& field : kind.numbers) {
            // The time belongs to the message itself; the other numbers go into its content.
            if (field == QLatin1String("time")) {
                message.insert(field, numberOf(field));
            } else if (field == QLatin1String("stated size")) {
                const QJsonValue side = numberOf(field);
                // Strings are taken as they are. Seventeen significant digits are enough to
                // reproduce any double, so -1 becomes "-1" and 1e308 is not rounded into another
                // value.
                const QString text =
                    side.isString() ? side.toString() : QString::number(side.toDouble(), 'g', 17);
                // The same number is stated for both sides: "65536" appears in two entries, one
                // after the other.
                content.insert(
                    "content",
                    QStringLiteral(R"({"type":"3","msg":"%1"}.^|{"type":"3","msg":"%1"}.^|)").arg(text));
            } else {
                content.insert(field, numberOf(field));
            }
        }
        // The content travels as JSON text inside the message and not as a nested object, so it is
        // serialised on its own first.
        message.insert("content", QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)));
        // The message is put into the server's store first, and what the store returns is pushed,
        // so the stored and the pushed copy agree.
        const QJsonObject stored = harness.server().context().store.addPush(kUid, message);
        harness.post("push", {{"uid", kUid}, {"raw", QString::fromUtf8(QJsonDocument(stored).toJson())}});
        return guid;
    }

    WQBaseMessageCell* cellOf(const QString& guid) {
        const int row = screen->conversation()->indexOfGuid(guid);
        // An unknown guid gives a negative index, which would not make a valid row path.
        if (row < 0) {
            return nullptr;
        }
        const IndexPath path = IndexPath::forRow(row, 0);
        screen->messageTableView()->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        processEvents();
        return qobject_cast<WQBaseMessageCell*>(screen->messageTableView()->cellForRowAtIndexPath(path));
    }

    // The window is drawn and its event loop runs a call posted after that.
    void expectTheWindowAnswers(const QString& what) {
        // The watch is told the name of a step before the step begins, so a blocked loop can be
        // tied to the message that caused it.
        watch.doing(QStringLiteral("drawing the window with ") + what);
        EXPECT_FALSE(window()->grab().isNull()) << what.toStdString();
        watch.doing(QStringLiteral("coming back to the event loop with ") + what);
        bool answered = false;
        // A queued call runs when the event loop gets to it and not at once, so the flag turns
        // true only if the loop is running again after the drawing.
        QMetaObject::invokeMethod(
            window(), [&answered] { answered = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(waitFor([&] { return answered; })) << what.toStdString();
    }

    void backToChat() {
        UINavigationController* stack = screen->navigationController();
        // The pop waits for a running transition to end, and then for the chat to be on top, so
        // that the next tap lands on its table.
        ASSERT_TRUE(advanceUntil([&] { return !stack->isTransitioning(); }));
        stack->popToViewController(screen, false);
        ASSERT_TRUE(advanceUntil([&] { return stack->topViewController() == screen; }));
    }

    // Taps the bubble and waits for what the tap opens, then looks at it.
    void tapAndLook(const Extremes& row, const Kind& kind, const QString& guid) {
        WQBaseMessageCell* cell = cellOf(guid);
        ASSERT_NE(cell, nullptr) << guid.toStdString();
        watch.doing(QStringLiteral("opening ") + guid);
        QTest::mouseClick(cell->messageBackgroudView(), Qt::LeftButton, {},
                          cell->messageBackgroudView()->rect().center());
        UINavigationController* stack = screen->navigationController();
        // Null while the chat is still on top or the new screen is sliding in. The casts below
        // pass the null on, so their waits simply continue.
        const auto opened = [&]() -> UIViewController* {
            UIViewController* top = stack->topViewController();
            return top != screen && !stack->isTransitioning() ? top : nullptr;
        };
        switch (kind.opens) {
        // A text opens no screen, so there is nothing to wait for and nothing to leave.
        case Opens::Nothing:
            return;
        case Opens::Voice:
            // The player's id is the guid of the message it plays. The voice lasts one second, so
            // the wait moves in steps of 0.05 to see it playing.
            EXPECT_TRUE(advanceUntil([&] { return RVAudioPlayer::audioPlayerCurrentID() == guid; }, 30, 0.05))
                << guid.toStdString();
            expectTheWindowAnswers(guid + QStringLiteral(" playing"));
            // Stopped by hand so the next tap starts from silence. The chat never left the top, so
            // there is no way back to make.
            RVAudioPlayer::stopAudio();
            return;
        case Opens::Browser: {
            WQBrowserContainerController* browser = nullptr;
            ASSERT_TRUE(advanceUntil([&] {
                browser = qobject_cast<WQBrowserContainerController*>(opened());
                // The container alone is not enough: it must also have a page to show for the
                // message.
                return browser && browser->currentPreviewCtl();
            })) << guid.toStdString()
                << " opened no browser";
            break;
        }
        case Opens::FileScreen: {
            WQReceivedFilesVC* files = nullptr;
            ASSERT_TRUE(advanceUntil([&] { return (files = qobject_cast<WQReceivedFilesVC*>(opened())); }))
                << guid.toStdString() << " opened no file screen";
            // Expected in every row, because none of them gives a possible size. A new row with a
            // valid size would need its own expectation here.
            EXPECT_EQ(files->fileInfoView()->sizeLabel()->text(), QStringLiteral("未知大小"))
                << guid.toStdString();
            break;
        }
        case Opens::Map: {
            RVMapNavigateController* map = nullptr;
            ASSERT_TRUE(advanceUntil([&] {
                return (map = qobject_cast<RVMapNavigateController*>(opened()));
            })) << guid.toStdString()
                << " opened no map";
            // An unknown place is no place: the map has no pin and no card.
            EXPECT_EQ(map->cardView() != nullptr, row.placeStays) << guid.toStdString();
            EXPECT_EQ(map->mapView()->annotations().size(), row.placeStays ? 1 : 0) << guid.toStdString();
            break;
        }
        }
        expectTheWindowAnswers(QStringLiteral("the screen of ") + guid);
        // The name holds kind, row and device, so the runs on the two phones do not overwrite each
        // other's pictures.
        saveScreenshot(window(), QStringLiteral("e2e-numbers-%1-%2-%3").arg(kind.name, row.name, device()));
        backToChat();
    }

    MainLoopWatch watch{kPatienceMs};
    // Set by the test body after the launch; cellOf, backToChat and tapAndLook need it.
    WQMT_BaseChatController* screen = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Devices, MessageNumbersEndToEnd,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

} // namespace

TEST_P(MessageNumbersEndToEnd, EveryKindAtItsExtremesIsShownAndOpenedAndTheWindowGoesOn) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // A fatal failure inside a helper ends only the helper, so the macro is what stops the test
    // here.
    ASSERT_NO_FATAL_FAILURE(launchOnMessagesTab(0.6));
    screen = openChatWith(kService);
    ASSERT_NE(screen, nullptr);
    for (const Extremes& row : kRows) {
        SCOPED_TRACE(row.name);
        QStringList guids;
        for (const Kind& kind : kKinds) {
            guids << push(row, kind);
        }
        watch.doing(QStringLiteral("receiving the messages of ") + QLatin1String(row.name));
        // The messages are awaited by guid and not by position, as the extreme times may affect
        // where a message is placed.
        ASSERT_TRUE(advanceUntil(
            [&] {
                return std::all_of(guids.begin(), guids.end(), [this](const QString& guid) {
                    return screen->conversation()->indexOfGuid(guid) >= 0;
                });
            },
            30));
        // All bubbles of the row are drawn before the first tap, so a failure in drawing is not
        // mixed up with one from an opened screen. Messages of earlier rows stay in the chat,
        // which grows to 7 times 7, or 49, pushed messages.
        for (int i = 0; i < guids.size(); ++i) {
            watch.doing(QStringLiteral("drawing the bubble of ") + guids.at(i));
            WQBaseMessageCell* cell = cellOf(guids.at(i));
            ASSERT_NE(cell, nullptr) << guids.at(i).toStdString();
            EXPECT_FALSE(cell->grab().isNull());
            expectTheWindowAnswers(QStringLiteral("the bubble of ") + guids.at(i));
        }
        saveScreenshot(window(), QStringLiteral("e2e-numbers-bubbles-%1-%2").arg(row.name, device()));
        for (int i = 0; i < guids.size(); ++i) {
            // tapAndLook returns to the chat when it succeeds. After a fatal failure another
            // screen may still be on top, so the test stops instead of tapping on.
            ASSERT_NO_FATAL_FAILURE(tapAndLook(row, kKinds[i], guids.at(i)));
        }
    }
}
