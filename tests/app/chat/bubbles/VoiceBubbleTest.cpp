/*
 * Checks the voice bubble: its width and length text, the unheard mark, the speech-to-text panel,
 * and the blinking and speaker animations. A voice with a file on disk is playable, whereas one
 * with just a URL, or one being recorded, blinks instead. What the user does is observed from
 * outside the cell, through a recording delegate or the shared UrlOpener. Timed effects run on a
 * VirtualTimeScope, which is opened before the effect starts and then advanced by hand. Message
 * changes show after another configChateMessageCell.
 */
#include "FakeGestureDelegate.h"
#include "MediaBubbleFixture.h"

#include "Clock.h"
#include "RVButton.h"
#include "RVFileManagerHelper.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "UIView.h"
#include "UrlOpener.h"
#include "WQMessageOfVoiceCell.h"
#include "WQStretchableImageView.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

using namespace bubbles_test;
using testing_support::processEvents;

namespace {

// A voice whose file is on disk, so it shows as playable.
Message voice(bool mine, double duration, const QString& dir) {
    // The guid in the file name keeps voices from overwriting each other. Opening is checked with
    // EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    auto m = message(5, mine);
    m->duration = duration;
    const QString path = dir + QStringLiteral("/%1.wav").arg(m->guid);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Four bytes are enough, as the tests need the file to exist and not to hold sound. The QFile
    // closes on leaving the function, so the bytes are written out before a row is bound.
    file.write("RIFF");
    m->setFilepath(path);
    return m;
}

} // namespace

class VoiceBubbleTest : public BubbleTest {
protected:
    QString voiceDir() const { return RVFileManagerHelper::voiceDirectoryPathOfCurrentUser(); }
};

TEST_F(VoiceBubbleTest, WidthGrowsWithTheLengthUpToAMinute) {
    struct WidthCase {
        double duration;
        int shown;
        double width375;
    };
    // Seconds are cut to whole numbers and held between 1 and 60, so 1.99 shows 1 and 75 shows 60.
    // The width runs from 65 at one second to 375 - 112 = 263 at sixty, which spreads 198 over 59
    // steps: 30 seconds give 65 + 29 * 198 / 59, about 162.3.
    const WidthCase cases[] = {
        {-3, 1, 65},
        {0, 1, 65},
        {1.99, 1, 65},
        {2.0, 2, 65 + 198.0 / 59},
        {30, 30, 65 + 29 * 198.0 / 59},
        {60, 60, 263},
        {75, 60, 263},
    };
    for (const WidthCase& c : cases) {
        const auto length = WQMessageOfVoiceCell::lengthForDuration(c.duration, 375);
        EXPECT_EQ(length.shownSeconds, c.shown) << c.duration;
        EXPECT_NEAR(length.width, c.width375, 1e-9) << c.duration;
    }
    // W - 112 at a minute on any screen.
    EXPECT_DOUBLE_EQ(WQMessageOfVoiceCell::lengthForDuration(60, 414).width, 414 - 112);

    auto cell = boundRow<WQMessageOfVoiceCell>(voice(true, 2.0, voiceDir()));
    processEvents();
    EXPECT_EQ(cell->durationLabel()->text(), "2''");
    // A widget's width is a whole number while the computed one is about 68.36, hence the
    // tolerance of 1.
    EXPECT_NEAR(cell->messageBackgroudView()->width(), 65 + 198.0 / 59, 1);
}

TEST_F(VoiceBubbleTest, RedPointAndButtonBesideAnUnheardVoice) {
    auto m = voice(false, 5, voiceDir());
    RecordingCellDelegate delegate;
    // The 3 is the row number, which comes back at the end of the delegate's report below.
    auto cell = boundRow<WQMessageOfVoiceCell>(m, 1, 3);
    cell->setGestureDelegate(&delegate);
    ASSERT_NE(cell->redPointViewIfMade(), nullptr);
    EXPECT_TRUE(cell->redPointViewIfMade()->isVisible());
    processEvents();
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the edge and
    // then 8 for the gap.
    EXPECT_EQ(cell->redPointViewIfMade()->x(), cell->messageBackgroudView()->geometry().right() + 1 + 8);

    VirtualTimeScope time;
    // The button starts fully transparent and fades in over 0.2 seconds. The clock scope above has
    // to exist by now for that fade to follow Clock::advance.
    cell->showTranslateStatusView();
    ASSERT_NE(cell->translateBtnIfMade(), nullptr);
    EXPECT_DOUBLE_EQ(UIView::alpha(cell->translateBtnIfMade()), 0.0);
    Clock::advance(0.2);
    EXPECT_DOUBLE_EQ(UIView::alpha(cell->translateBtnIfMade()), 1.0);
    // The button needs its final place before a click is sent to it.
    processEvents();
    QTest::mouseClick(cell->translateBtnIfMade(), Qt::LeftButton);
    EXPECT_EQ(delegate.reports, QStringList{QStringLiteral("translate:%1:3").arg(m->guid)});
    EXPECT_EQ(cell->translateBtnIfMade(), nullptr) << "the button goes once tapped";

    // Without a delegate the button still goes.
    cell->setGestureDelegate(nullptr);
    cell->showTranslateStatusView();
    // Calls the handler directly, so the case of a null delegate is tested without depending on
    // layout or mouse delivery.
    cell->clickTranslateBtn();
    EXPECT_EQ(cell->translateBtnIfMade(), nullptr);

    // Heard: the point hides and a button offered again is dropped at the next configure.
    cell->showTranslateStatusView();
    m->isRead = true;
    cell->configChateMessageCell(m, IndexPath::forRow(3, 0), 1, false);
    // The red point is hidden but still exists, so its getter can be dereferenced here. The button
    // is removed altogether, and its getter returns null.
    EXPECT_FALSE(cell->redPointViewIfMade()->isVisible());
    EXPECT_EQ(cell->translateBtnIfMade(), nullptr);
}

TEST_F(VoiceBubbleTest, TheSpeechToTextPanelInItsFourStates) {
    RecordingCellDelegate delegate;
    struct PanelCase {
        qint64 state;
        QString text;
        bool spinner;
        QString stateText;
    };
    // State 0 has no panel, and the other four are those of the test's name: 1 is converting, with
    // a spinner, 2 is done, with the text, 3 has failed and 4 offers a retry.
    const PanelCase cases[] = {
        {0, {}, false, {}},
        {1, {}, true, {}},
        {2, QStringLiteral("明天下午三点到，电话 138 0000 0001"), false, QStringLiteral("转换成功")},
        {3, {}, false, QStringLiteral("转换失败")},
        {4, {}, false, QStringLiteral("点击重试")},
    };
    for (const PanelCase& c : cases) {
        auto m = voice(false, 8, voiceDir());
        m->voiceTranslateStatus = c.state;
        m->voiceTranslateText = c.text;
        auto cell = boundRow<WQMessageOfVoiceCell>(m);
        cell->setGestureDelegate(&delegate);
        processEvents();
        EXPECT_EQ(cell->translateContainerViewIfMade() != nullptr, c.state != 0) << c.state;
        EXPECT_EQ(cell->translateIndicatorViewIfMade() != nullptr, c.spinner) << c.state;
        EXPECT_EQ(cell->translateStateText(), c.stateText) << c.state;
        if (c.state == 0) {
            continue;
        }
        // The bubble keeps its height of 40 whatever the panel holds. The row has to grow instead,
        // which the check of the panel's bottom edge covers.
        EXPECT_EQ(cell->messageBackgroudView()->height(), 40) << c.state;
        QWidget* panel = cell->translateContainerViewIfMade();
        EXPECT_EQ(panel->y(), cell->messageBackgroudView()->geometry().bottom() + 1 + 4) << c.state;
        EXPECT_LE(panel->geometry().bottom() + 1, cell->height()) << "the panel fits its row: " << c.state;
        // One delegate serves all the cases, so earlier reports are dropped before the click that
        // is being judged.
        delegate.reports.clear();
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 10));
        processEvents();
        // A tap asks for a retry in state 4 alone. State 3 shows a failure too, but must not
        // report one.
        EXPECT_EQ(delegate.reports.contains(QStringLiteral("retryTranslate:%1:0").arg(m->guid)), c.state == 4)
            << c.state;
        if (c.state == 2) {
            ASSERT_NE(cell->translateLabelIfMade(), nullptr);
            EXPECT_EQ(cell->translateLabelIfMade()->text(), c.text);
        }
    }
}

// A screen reader meets the transcript as the button that opens it in the player, as its double
// tap does; neither the panel around it nor the row says it again, nor a part of the button.
TEST_F(VoiceBubbleTest, TheTranscriptIsReadOnce) {
    RecordingCellDelegate delegate;
    const QString text = QStringLiteral("明天下午三点到店里取货");
    auto m = voice(false, 8, voiceDir());
    m->voiceTranslateStatus = 2;
    m->voiceTranslateText = text;
    auto cell = boundRow<WQMessageOfVoiceCell>(m);
    cell->setGestureDelegate(&delegate);
    processEvents();
    // Comparing the whole list, and not just looking for the button, is what catches a second
    // element that carries the same text.
    const QStringList found = testing_support::elementsCarrying(cell.get(), text);
    EXPECT_EQ(found, QStringList{QStringLiteral("Button '%1'").arg(text)}) << found.join(" | ").toStdString();
    EXPECT_EQ(testing_support::elementsSaying(cell.get(), QStringLiteral("转换成功")).size(), 1);
    QAccessibleInterface* button = UIAccessibilityAudit::find(cell.get(), QAccessible::Button, text);
    ASSERT_NE(button, nullptr);
    // Presses through the accessibility interface, as a screen reader would, and not with a mouse
    // event. The delegate must get exactly one report from it.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    processEvents();
    EXPECT_EQ(delegate.reports.size(), 1) << delegate.reports.join(" | ").toStdString();
}

TEST_F(VoiceBubbleTest, APhoneNumberInTheTextDialsOtherLinksDoNothing) {
    auto m = voice(true, 3, voiceDir());
    m->voiceTranslateStatus = 2;
    m->voiceTranslateText = QStringLiteral("打 138 0000 0001");
    auto cell = boundRow<WQMessageOfVoiceCell>(m);
    // The opener is shared by the whole process, so addresses opened by earlier tests have to be
    // cleared first.
    UrlOpener::shared().reset();
    cell->kzEmojiLabelDidSelectLink(cell->translateLabelIfMade(), QStringLiteral("138 0000 0001"),
                                    KzEmojiLabelLinkType::PhoneNumber);
    cell->kzEmojiLabelDidSelectLink(cell->translateLabelIfMade(), QStringLiteral("https://lanxu.example"),
                                    KzEmojiLabelLinkType::URL);
    // The spaces are taken out of the number before it is opened. Comparing the full list also
    // proves that the web link opened nothing.
    EXPECT_EQ(UrlOpener::shared().openedURLs(), QList<QUrl>{QUrl(QStringLiteral("tel:13800000001"))});
}

TEST_F(VoiceBubbleTest, DownloadingAndRecordingVoicesBlinkUntilTheyArePlayable) {
    VirtualTimeScope time;
    auto m = message(5, false);
    m->duration = 12;
    // A URL without a local file is what makes this voice count as downloading.
    m->fileurl = QStringLiteral("http://127.0.0.1:1/files/v.aac");
    auto cell = boundRow<WQMessageOfVoiceCell>(m);
    processEvents();
    EXPECT_TRUE(cell->isAnimationStart());
    EXPECT_EQ(cell->messageBackgroudView()->width(), int(WQMessageOfVoiceCell::kDownloadingWidth));
    EXPECT_TRUE(cell->durationLabel()->text().isEmpty());
    // One kBlinkSeconds takes the bubble down to the low alpha and the next one back to 1, so a
    // full blink lasts two. The third step shows that it repeats.
    Clock::advance(WQMessageOfVoiceCell::kBlinkSeconds);
    EXPECT_NEAR(UIView::alpha(cell->messageBackgroudView()), WQMessageOfVoiceCell::kBlinkLowAlpha, 0.05);
    Clock::advance(WQMessageOfVoiceCell::kBlinkSeconds);
    EXPECT_NEAR(UIView::alpha(cell->messageBackgroudView()), 1.0, 0.05);
    Clock::advance(WQMessageOfVoiceCell::kBlinkSeconds);
    EXPECT_NEAR(UIView::alpha(cell->messageBackgroudView()), WQMessageOfVoiceCell::kBlinkLowAlpha, 0.05);

    // Downloaded: the reloaded row shows its length and stops fading.
    const QString path = RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() + "/v.aac";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    m->setFilepath(path);
    // At this moment the bubble is at its low alpha, so the bind has to set it back to exactly 1
    // as well as stop the fade.
    cell->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    processEvents();
    EXPECT_FALSE(cell->isAnimationStart());
    EXPECT_DOUBLE_EQ(UIView::alpha(cell->messageBackgroudView()), 1.0);
    EXPECT_EQ(cell->durationLabel()->text(), "12''");
    // A fade that was still running would change the alpha during these seconds.
    Clock::advance(3);
    EXPECT_DOUBLE_EQ(UIView::alpha(cell->messageBackgroudView()), 1.0);

    // The recording placeholder: neither speaker nor length.
    auto recording = message(5, true);
    recording->audioStatus = 1;
    auto placeholder = boundRow<WQMessageOfVoiceCell>(recording);
    EXPECT_TRUE(placeholder->isAnimationStart());
    EXPECT_FALSE(placeholder->playAudioView()->isVisible());
    EXPECT_FALSE(placeholder->durationLabel()->isVisible());
}

TEST_F(VoiceBubbleTest, TheSpeakerAnimatesWhilePlaying) {
    VirtualTimeScope time;
    auto cell = boundRow<WQMessageOfVoiceCell>(voice(true, 4, voiceDir()));
    // Kept from before playing starts, to compare with the picture after the stop.
    const QImage still = cell->playAudioView()->image();
    cell->startPlayAudio();
    EXPECT_TRUE(cell->isPlayingAnimation());
    QList<QImage> frames;
    for (int i = 0; i < 4; ++i) {
        // The picture is taken before the clock moves, so frame i is the one shown after i frame
        // times, and the fourth must equal the first.
        frames << cell->playAudioView()->image();
        Clock::advance(WQMessageOfVoiceCell::kSpeakerFrameSeconds);
    }
    EXPECT_NE(frames.at(0), frames.at(1));
    EXPECT_NE(frames.at(1), frames.at(2));
    EXPECT_EQ(frames.at(0), frames.at(3)) << "three frames a cycle";
    // Four frame times have passed, one more than a cycle, so the speaker stands at its second
    // frame and the stop has to bring the still picture back.
    cell->stopPlayAudio();
    EXPECT_FALSE(cell->isPlayingAnimation());
    EXPECT_EQ(cell->playAudioView()->image(), still);
}
