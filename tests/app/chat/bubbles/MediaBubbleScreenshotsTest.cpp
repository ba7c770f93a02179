/*
 * Takes screenshots of the media rows in their various states, on two phone sizes, and runs an
 * accessibility audit on each table before its picture is saved. Sample files are written once,
 * then each phone profile gets the same series of tables. Most states come from the message fields
 * alone; the rest are reached through a callback that drives single rows or waits for them once
 * the table exists. Rows are addressed by their position in the list, so changing the order of a
 * list means changing its callback too.
 */
#include "ConversationTable.h"
#include "MediaBubbleFixture.h"

#include "Clock.h"
#include "RVButton.h"
#include "RVFileManagerHelper.h"
#include "ServerHarness.h"
#include "TestMedia.h"
#include "UIAccessibilityAudit.h"
#include "UIImageView.h"
#include "UIView.h"
#include "WQMessageOfGifImageCell.h"
#include "WQMessageOfImageCell.h"
#include "WQMessageOfMapCell.h"
#include "WQMessageOfVideoCell.h"
#include "WQMessageOfVoiceCell.h"
#include "WQStaticMapURL.h"
#include "WQStretchableImageView.h"

#include <QFile>
#include <QLabel>
#include <QPainter>

using namespace bubbles_test;
using testing_support::processEvents;
using testing_support::saveScreenshot;
using testing_support::waitFor;

namespace {

// Connections to this address are refused, so a row without a saved copy of its file ends up in
// its failed state.
const QString kNowhere = QStringLiteral("http://127.0.0.1:1/files/");

// Fields left out are overwritten with empty strings, which is how a message without an upload
// address is made: with(m, 2, "beach.png") is a picture still waiting for its upload.
Message with(Message m, quint64 status, const QString& filename = {}, const QString& fileurl = {}) {
    m->status = status;
    m->filename = filename;
    m->fileurl = fileurl;
    return m;
}

// The chat type is not part of the message, so tables with these rows must also be given chat type
// 2.
Message inGroup(Message m, qint64 fromId) {
    m->chatId = kGroupChat;
    m->fromId = fromId;
    return m;
}

// A picture saved in the user's picture folder under the name, as a sent or viewed one is.
void savePicture(const QString& name, const QColor& colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setBrush(colour.lighter(140));
    painter.setPen(Qt::NoPen);
    // Both radii are equal, so the shape is a true circle and a stretched picture would show it as
    // an oval.
    painter.drawEllipse(QPoint(size.width() / 3, size.height() / 2), size.height() / 4, size.height() / 4);
    painter.end();
    image.save(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(name), "PNG");
}

QString voiceFile(const QString& name) {
    const QString path = RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() + QLatin1Char('/') + name;
    QFile file(path);
    // Four bytes are enough for the file to exist, which makes the voice count as already
    // downloaded. There is no sound in it.
    if (file.open(QIODevice::WriteOnly)) {
        file.write("RIFF");
    }
    return path;
}

Message voice(bool mine, double seconds, const QString& name) {
    auto m = message(5, mine);
    // The length is set here because the file holds no audio to read it from.
    m->duration = seconds;
    m->setFilepath(voiceFile(name));
    return m;
}

class MediaBubbleScreenshotsTest : public BubbleTest {
protected:
    void shoot(const QString& name, const QList<Message>& rows, qint64 chatType,
               const std::function<void(ConversationTable&)>& touch = {}) {
        // The table is made as tall as its rows together, so that every row is laid out and
        // appears in the picture without scrolling.
        ConversationTable table(rows, chatType, ConversationTable::heightOf(rows, chatType));
        // The callback runs after the rows exist and before events are processed, so its changes
        // are laid out by the time the audit and the screenshot see them.
        if (touch) {
            touch(table);
        }
        processEvents();
        EXPECT_EQ(UIAccessibilityAudit::report(&table.table()).toStdString(), "") << name.toStdString();
        saveScreenshot(&table.table(), QStringLiteral("bubbles-%1-%2").arg(name, device()));
    }
    [[nodiscard]] static QString device() {
        // The suffix keeps the pictures of the two phones apart, which would otherwise be saved
        // under the same name.
        return DeviceProfile::current().screenHeight == 812 ? QStringLiteral("x") : QStringLiteral("8");
    }
};

} // namespace

TEST_F(MediaBubbleScreenshotsTest, EveryStateOfEveryMediaBubbleOnBothPhones) {
    testing_support::ServerHarness server;
    // Only the location rows need the server, for their map pictures; the other messages point to
    // files on disk or to the refusing address.
    WQStaticMapURL::configureServer(server.baseUrl());
    savePicture("beach.png", QColor(0x4A, 0x90, 0xD9), {600, 400});
    savePicture("tall.png", QColor(0xE0, 0x8E, 0x3B), {300, 600});
    savePicture("receipt.png", QColor(0x7C, 0xB3, 0x42), {400, 400});
    // This is the poster of the clip.mp4 rows: same base name, in the picture folder.
    savePicture("clip.PNG", QColor(0x55, 0x55, 0x66), {640, 360});
    QFile gif(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename("wave.gif"));
    QFile face(QStringLiteral(":/lanxu/emoji/大笑.gif"));
    ASSERT_TRUE(face.open(QIODevice::ReadOnly) && gif.open(QIODevice::WriteOnly));
    gif.write(face.readAll());
    // The file has to be complete on disk before the rows open it.
    gif.close();
    const QString video = RVFileManagerHelper::videoDirectoryPathOfCurrentUser() + "/walk.mkv";
    ASSERT_TRUE(test_media::writeVideo(video, QSize(320, 240), 12, false));

    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        // The profile must be set before any table is built, because row width and row heights are
        // taken from the current one.
        DeviceProfile::setCurrent(profile);

        // Pictures: shown, failed to load, and my picture sending, waiting, queued, sent, failed.
        shoot(QStringLiteral("image"),
              {with(mediaMessage(3, false, 600, 400), 0, "beach.png", kNowhere + "beach.png"),
               with(mediaMessage(3, false, 640, 480), 0, "lost.jpg", kNowhere + "lost.jpg"),
               with(mediaMessage(3, true, 300, 600), 2, "tall.png", kNowhere + "tall.png"),
               with(mediaMessage(3, true, 600, 400), 2, "beach.png"),
               with(mediaMessage(3, true, 600, 400), 3, "beach.png"),
               with(mediaMessage(3, true, 600, 400), 0, "beach.png", kNowhere + "beach.png"),
               with(mediaMessage(3, true, 300, 600), 1, "tall.png")},
              1, [](ConversationTable& table) {
                  // Row 1 has no saved file, so its load fails, but only after a while. Without
                  // the wait the picture could show the spinner instead of the label.
                  waitFor([&] {
                      auto* failed = table.row<WQMessageOfImageCell>(1);
                      return failed && failed->loadFailLabelIfMade() &&
                             failed->loadFailLabelIfMade()->isVisible();
                  });
                  // Row 3 has no address and would stand at 0%. The call is not animated, so 42%
                  // shows at once and no steps have to be waited for.
                  if (auto* sending = table.row<WQMessageOfImageCell>(3)) {
                      sending->setProgress(0.42, false);
                  }
              });

        // GIFs: mine playing from its file, someone else's failing, mine queued.
        auto myGif = with(mediaMessage(3, true, 200, 200), 0, "wave.gif");
        myGif->setFilepath(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename("wave.gif"));
        auto queuedGif = with(mediaMessage(3, true, 200, 200), 3, "wave.gif");
        // Both GIF rows play from the same file and differ only in status, sent against queued.
        queuedGif->setFilepath(myGif->filepath());
        shoot(QStringLiteral("gif"),
              {myGif, with(mediaMessage(3, false, 240, 180), 0, "far.gif", kNowhere + "far.gif"), queuedGif},
              1, [](ConversationTable& table) {
                  waitFor([&] {
                      // Only row 1 needs waiting for, since the other two GIFs come from disk.
                      auto* failed = table.row<WQMessageOfGifImageCell>(1);
                      return failed && failed->loadFailLabelIfMade() &&
                             failed->loadFailLabelIfMade()->isVisible();
                  });
              });

        // Videos: a saved poster, a local file's frame, and mine waiting, uploading, queued, sent, failed.
        auto local = with(mediaMessage(8, true, 320, 240), 0, "walk.mkv");
        // No poster is saved under the name walk, so this row has to take its picture from the
        // video file itself.
        local->setFilepath(video);
        shoot(QStringLiteral("video"),
              {with(mediaMessage(8, false, 640, 360), 0, "clip.mp4", kNowhere + "clip.mp4"), local,
               with(mediaMessage(8, true, 640, 360), 2, "clip.mp4"),
               with(mediaMessage(8, true, 640, 360), 2, "clip.mp4"),
               with(mediaMessage(8, true, 640, 360), 3, "clip.mp4"),
               with(mediaMessage(8, true, 640, 360), 1, "clip.mp4")},
              1, [](ConversationTable& table) {
                  // Rows 2 and 3 are built from identical messages; the progress given here is
                  // what turns the second one from waiting into uploading.
                  if (auto* uploading = table.row<WQMessageOfVideoCell>(3)) {
                      uploading->setProgress(0.6, true);
                  }
              });

        // Voices: unheard with the button, playing, downloading, recording, and the four panel states.
        auto converting = voice(false, 9, "c.wav");
        // Messages with a conversion panel are marked as heard, so that the first row alone stands
        // for the unheard state among the received voices with a file.
        converting->isRead = true;
        // The status picks the panel: 1 converting, 2 converted with its text, 3 no text found, 4
        // try again.
        converting->voiceTranslateStatus = 1;
        auto converted = voice(true, 14, "d.wav");
        converted->voiceTranslateStatus = 2;
        converted->voiceTranslateText =
            QStringLiteral("明天下午三点到店里取货，记得带上订单号，有问题打 138 0000 0001");
        auto noText = voice(false, 3, "e.wav");
        noText->isRead = true;
        noText->voiceTranslateStatus = 3;
        auto retry = voice(false, 30, "f.wav");
        retry->isRead = true;
        retry->voiceTranslateStatus = 4;
        auto downloading = message(5, false);
        downloading->duration = 20;
        // With an address but no file path the row has to fetch the voice first.
        downloading->fileurl = kNowhere + "g.aac";
        auto recording = message(5, true);
        // A recording in progress has neither a length nor a file yet, so this status is all that
        // marks it.
        recording->audioStatus = 1;
        shoot(QStringLiteral("voice"),
              {voice(false, 5, "a.wav"), voice(true, 60, "b.wav"), downloading, recording, converting,
               converted, noText, retry},
              1, [](ConversationTable& table) {
                  if (auto* unheard = table.row<WQMessageOfVoiceCell>(0)) {
                      unheard->showTranslateStatusView();
                      // The button fades in, so the test waits for full opacity; an earlier
                      // picture would catch it half transparent.
                      waitFor([&] { return UIView::alpha(unheard->translateBtnIfMade()) >= 1.0; });
                  }
                  if (auto* playing = table.row<WQMessageOfVoiceCell>(1)) {
                      // Playback starts as the last step before the picture, so the row is caught
                      // while it plays.
                      playing->startPlayAudio();
                  }
              });
        // Chat type 2 lays the rows out as in a group, with one voice from another member and one
        // from the user.
        shoot(QStringLiteral("voice-group"),
              {inGroup(voice(false, 7, "h.wav"), 20001), inGroup(voice(true, 2, "i.wav"), kMyUid)}, 2);

        // Files: mine sent, queued, sending, failed; someone else's, a picture file.
        auto fileOf = [](bool mine, const QString& name, quint64 status, const QString& url, qint64 size) {
            // The address goes with the status: the sent and sending files have one, the queued
            // and failed ones do not.
            auto m = with(message(6, mine), status, name, url);
            m->filesize = size;
            return m;
        };
        // The sizes run from 1023 bytes, one short of 1024, up to 48'000'000, so the size text
        // appears at several scales. No callback is needed because the messages alone give every
        // state.
        shoot(QStringLiteral("file"),
              {fileOf(true, QStringLiteral("2026年度报价单.pdf"), 0, kNowhere + "a.pdf", 238'000),
               fileOf(true, QStringLiteral("产品手册.docx"), 3, {}, 3'400'000),
               fileOf(true, QStringLiteral("门店照片.zip"), 2, kNowhere + "c.zip", 12'500'000),
               fileOf(true, QStringLiteral("日志.txt"), 1, {}, 1023),
               fileOf(false, QStringLiteral("培训视频.mp4"), 0, kNowhere + "e.mp4", 48'000'000),
               fileOf(false, QStringLiteral("receipt.png"), 0, kNowhere + "receipt.png", 86'000)},
              1);

        // Locations: mine, someone else's, and in a group, with the server's map pictures.
        auto at = [](bool mine, double lng, double lat, const QString& name, const QString& address) {
            auto m = message(4, mine, name);
            m->filename = address;
            m->longitude = lng;
            m->latitude = lat;
            return m;
        };
        const QList<Message> places{
            at(true, 116.404, 39.915, QStringLiteral("澜序大厦"), QStringLiteral("北京市东城区东长安街1号")),
            at(false, 121.4737, 31.2304, QStringLiteral("人民广场"), QStringLiteral("上海市黄浦区人民大道")),
            inGroup(at(false, 113.2644, 23.1291, QStringLiteral("天河城"),
                       QStringLiteral("广州市天河区天河路208号")),
                    20002)};
        // All three cards are drawn as group rows, although only the last one is given a group and
        // a sender of its own.
        shoot(QStringLiteral("location"), places, 2, [](ConversationTable& table) {
            waitFor([&] {
                for (int row = 0; row < 3; ++row) {
                    auto* cell = table.row<WQMessageOfMapCell>(row);
                    // Each map must have replaced its placeholder, which the size shows. One row
                    // still waiting makes the whole check fail and run again.
                    if (!cell || cell->contentImageView()->image().size() != QSize(669, 240)) {
                        return false;
                    }
                }
                return true;
            });
        });
    }
    // The server ends with this test, so the shared map address must not go on pointing to it.
    WQStaticMapURL::configureServer(QUrl());
}
