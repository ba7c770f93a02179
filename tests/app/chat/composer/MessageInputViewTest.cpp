/*
 * Drives a real input bar with mouse, key and clipboard input and checks its layout, its text and
 * the order of its delegate calls. Each test builds its own host after the fixture has set the
 * device profile, and many clear the call log just before the step they examine, so that an exact
 * list can be compared. Waits run on virtual time moved by Clock::advance, not on real delays. The
 * suite runs once for each of two device profiles, and some tests also save screenshots named
 * after the device.
 */
#include "DeviceProfilePrinter.h"
#include "InputBarTestSupport.h"
#include "UIEditMenu.h"

#include "Clock.h"
#include "RVButton.h"
#include "RVInputMenuView.h"
#include "RVMessageItem.h"
#include "UIAccessibilityAudit.h"
#include "WQAttributedStringHelper.h"
#include "WQReplayMessageLabel.h"
#include "WQTextAttachment.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTest>

using namespace inputbar_test;
using testing_support::processEvents;
using testing_support::saveScreenshot;

namespace {

class MessageInputViewTest : public ::testing::TestWithParam<DeviceProfile> {
protected:
    // The profile must be current before a test builds its host, because the host takes its width
    // from it.
    void SetUp() override { DeviceProfile::setCurrent(GetParam()); }
    // The current profile is global state, so it is put back for whatever test runs next in the
    // process.
    void TearDown() override { DeviceProfile::setCurrent(DeviceProfile::iPhoneX()); }

    // Activates the window and clicks the viewport, which is where a text edit receives its mouse
    // input. Editing begins through this click, so the log then holds "willBegin" and "didBegin";
    // tests that compare exact lists clear it afterwards.
    static void focus(InputBarHost& host) {
        QApplication::setActiveWindow(host.host());
        QTest::mouseClick(host.field()->viewport(), Qt::LeftButton);
        processEvents();
    }

    // Lives as long as the test, so the bar's delays follow Clock::advance from construction on.
    VirtualTimeScope m_time;
    testing_support::TempHome m_home;
};

// Every height other than 812 is named iPhone8. A third profile needs its own branch, since
// googletest requires the names within a suite to be unique.
std::string profileName(const testing::TestParamInfo<DeviceProfile>& info) {
    return info.param.screenHeight == 812 ? "iPhoneX" : "iPhone8";
}

struct FlagLayoutCase {
    BarFlags flags;
    // Distance from the bar's left edge to the text container: 48 with the voice button, 8 without
    // it.
    int containerLeft;
    int containerRightInset; // from the bar's right edge
    bool hasFloatingButtons;
};

} // namespace

TEST_P(MessageInputViewTest, TheFlagsSetBeforePlacingDecideTheButtonsAndTheFieldsWidth) {
    // With face alone, for example, the 40 wide button has a gap of 4 on either side, which gives
    // the inset of 48. With the more button alone one gap is left, so it is 44.
    const FlagLayoutCase cases[] = {
        {{true, true, true}, 48, 88, true},    // voice | field | face more
        {{false, false, false}, 8, 12, false}, // 8 left of the empty more button
        {{true, false, false}, 48, 8, false},  // 4 left of the empty more button
        {{false, true, false}, 8, 48, true},   // the face button sits 4 inside the right edge
        {{false, false, true}, 8, 44, true},   // on the more button's left edge
    };
    for (const FlagLayoutCase& c : cases) {
        InputBarHost host(c.flags);
        const QRect container = host.bar->textViewContainer()->geometry();
        SCOPED_TRACE(testing::Message() << c.flags.voice << c.flags.face << c.flags.multiMedia);
        EXPECT_EQ(container.left(), c.containerLeft);
        // QRect::right() is left plus width minus 1, hence the added 1 to get the true edge;
        // bottom() needs the same further down.
        EXPECT_EQ(host.bar->width() - (container.right() + 1), c.containerRightInset);
        EXPECT_EQ(host.bar->audioBtn() != nullptr, c.flags.voice);
        EXPECT_EQ(host.bar->faceBtn() != nullptr, c.flags.face);
        // The more button exists with either flag and shrinks to width 0, whereas the voice and
        // face buttons are null when not allowed.
        EXPECT_EQ(host.bar->moreBtn()->width(), c.flags.multiMedia ? 40 : 0);
        EXPECT_EQ(host.bar->fullScreenBtn() != nullptr, c.hasFloatingButtons);
        EXPECT_EQ(host.bar->moreBtn()->geometry().bottom() + 1, host.bar->height());
        EXPECT_TRUE(host.bar->giftView()->isHidden());

        // Flips the flag on the placed bar and then changes the height to force a new layout, so a
        // late build would show up.
        host.bar->setAllowsSendVoice(!c.flags.voice);
        host.setBarHeight(80);
        EXPECT_EQ(host.bar->audioBtn() != nullptr, c.flags.voice) << "later flag changes build nothing";
    }
}

TEST_P(MessageInputViewTest, EachButtonSelectsItselfAloneAndOnlyVoiceAndMoreLeaveFullScreenInput) {
    InputBarHost host;
    // Starts in full-screen input so that the clicks below can show which button leaves it.
    // Entering reports a call of its own, which is cleared next.
    host.bar->operationFullScreenItem();
    host.delegate.calls.clear();

    QTest::mouseClick(host.bar->faceBtn(), Qt::LeftButton);
    EXPECT_EQ(host.delegate.calls, QStringList({"recent:1", "face:1"}));
    EXPECT_TRUE(host.bar->isFullScreenInput()) << "the face button keeps full-screen input";

    host.delegate.calls.clear();
    QTest::mouseClick(host.bar->moreBtn(), Qt::LeftButton);
    // Leaving full-screen input is reported before the button's own call.
    EXPECT_EQ(host.delegate.calls, QStringList({"full:0", "more:1"}));
    EXPECT_FALSE(host.bar->faceBtn()->isChecked());
    EXPECT_TRUE(host.bar->moreBtn()->isChecked());

    host.delegate.calls.clear();
    QTest::mouseClick(host.bar->audioBtn(), Qt::LeftButton);
    // Full-screen input has already ended with the more button, so no "full:0" comes with this
    // press.
    EXPECT_EQ(host.delegate.calls, QStringList({"voice:1"}));
    EXPECT_FALSE(host.bar->moreBtn()->isChecked());

    host.delegate.calls.clear();
    QTest::mouseClick(host.bar->audioBtn(), Qt::LeftButton);
    EXPECT_EQ(host.delegate.calls, QStringList({"voice:0"})) << "a second press deselects";

    // Checks the button without a click, so its delegate calls play no part and only the start of
    // editing can deselect it.
    host.bar->faceBtn()->setChecked(true);
    focus(host);
    EXPECT_FALSE(host.bar->faceBtn()->isChecked()) << "beginning to edit deselects all three";
    // Compares just the last two entries, since setup and deselection may have logged others
    // before them.
    EXPECT_EQ(host.delegate.calls.mid(host.delegate.calls.size() - 2),
              QStringList({"willBegin", "didBegin"}));
}

TEST_P(MessageInputViewTest, FullScreenInputShowsTheLineFeedButtonWhoseLabelGoesAfterFiveSeconds) {
    InputBarHost host;
    RVButton* full = host.bar->fullScreenBtn();
    EXPECT_TRUE(full->isHidden()) << "hidden below three lines";

    host.bar->operationFullScreenItem();
    EXPECT_FALSE(full->isHidden());
    EXPECT_TRUE(host.bar->topLineView()->isHidden());
    EXPECT_FALSE(host.bar->lineFeedBtn()->isHidden());
    EXPECT_FALSE(host.bar->lineFeedLabel()->isHidden());
    // 4.9 and then 0.2 more make 5.1 seconds, which puts one check on each side of the five-second
    // limit.
    Clock::advance(4.9);
    EXPECT_FALSE(host.bar->lineFeedLabel()->isHidden());
    Clock::advance(0.2);
    EXPECT_TRUE(host.bar->lineFeedLabel()->isHidden());
    EXPECT_FALSE(host.bar->lineFeedBtn()->isHidden()) << "only the label goes";

    host.bar->operationFullScreenItem();
    EXPECT_TRUE(host.bar->lineFeedBtn()->isHidden());
    EXPECT_FALSE(host.bar->topLineView()->isHidden());

    // Leaving within five seconds cancels the label's hiding; entering again starts a new wait.
    host.bar->operationFullScreenItem();
    Clock::advance(3);
    host.bar->operationFullScreenItem();
    host.bar->operationFullScreenItem();
    Clock::advance(3);
    // Six seconds have passed since the earlier entry but only 3 since the latest. A timer left
    // over from the earlier entry would have hidden the label by now. Another 2.1 seconds bring
    // the new wait to 5.1.
    EXPECT_FALSE(host.bar->lineFeedLabel()->isHidden());
    Clock::advance(2.1);
    EXPECT_TRUE(host.bar->lineFeedLabel()->isHidden());
    // The log is not cleared in this test, and each of the five toggles adds one entry whether it
    // enters or leaves.
    EXPECT_EQ(host.delegate.calls.filter(QStringLiteral("full:")).size(), 5);
}

TEST_P(MessageInputViewTest, ThreeLinesShowTheFullScreenButtonAndTheLineFeedPutsABreakAtTheCaret) {
    InputBarHost host;
    host.field()->setAttributedText(RichAttributedString(QStringLiteral("ab")));
    // The caret stands between "a" and "b", so the break lands at index 1 and the caret moves
    // behind it, to 2.
    host.field()->setCaretLocation(1);
    host.bar->operationLineFeed();
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(host.field()->caretLocation(), 2);
    EXPECT_TRUE(host.bar->fullScreenBtn()->isHidden());
    // A second break gives "a\n\nb". The empty middle line counts, which makes three lines and
    // brings up the button.
    host.bar->operationLineFeed();
    EXPECT_EQ(WQMessageInputView::numberOfLinesForTextView(host.field()), 3);
    EXPECT_FALSE(host.bar->fullScreenBtn()->isHidden());
    // A null field is accepted and counts as having no lines.
    EXPECT_EQ(WQMessageInputView::numberOfLinesForTextView(nullptr), 0);
}

TEST_P(MessageInputViewTest, TheReplyStateRaisesTheMinimumHeightOnceAndTheQuoteKeepsItsFirstCharacter) {
    InputBarHost host;
    auto quoted = std::make_shared<RVMessageItem>();
    quoted->msgType = 0;
    quoted->content = QStringLiteral("好的，明天见");
    host.bar->replyMessageLabel()->setMessage(quoted);
    EXPECT_EQ(host.bar->replyMessageLabel()->contentS(), QStringLiteral("好的，明天见"));

    // The first call adds 34 to the given 55 and makes the minimum 89. The second finds the state
    // already on and must not add again; otherwise 70 would give 104.
    host.bar->configComposeApplyMessageState(true, 55);
    host.bar->configComposeApplyMessageState(true, 70);
    EXPECT_TRUE(host.bar->isReplyMessageState());
    EXPECT_DOUBLE_EQ(host.bar->minimumBarHeight(), 89);
    host.setBarHeight(89);
    // The label keeps 8 free on both sides, hence the width minus 16. It covers rows 12 to 39, and
    // the field starts below it at 41.
    EXPECT_EQ(host.bar->replyMessageLabel()->geometry(),
              QRect(8, 12, host.bar->textViewContainer()->width() - 16, 28));
    EXPECT_EQ(host.field()->geometry().top(), 41);
    saveScreenshot(host.host(),
                   QStringLiteral("composer-reply-") + QString::fromStdString(profileName({GetParam(), 0})));

    QTest::mouseClick(host.bar->replyMessageLabel(), Qt::LeftButton);
    // The tap is looked for after half a second of virtual time, so this does not show that it is
    // reported at once.
    Clock::advance(0.5);
    EXPECT_TRUE(host.delegate.calls.contains(QStringLiteral("tapReply")));

    // Switching off takes the 34 away again, 89 to 55. The next call passes 10 while the state is
    // off, and subtracting once more would give -24.
    host.bar->configComposeApplyMessageState(false, 89);
    EXPECT_DOUBLE_EQ(host.bar->minimumBarHeight(), 55);
    host.bar->configComposeApplyMessageState(false, 10);
    EXPECT_DOUBLE_EQ(host.bar->minimumBarHeight(), 55) << "off twice only resets the strip";
    EXPECT_FALSE(host.bar->replyMessageLabel()->isVisible());
}

TEST_P(MessageInputViewTest, AQuickMenuListShowsTheRowAndAnEmptyOneHidesItLikeNone) {
    InputBarHost host;
    // A default item is enough, because the row depends on the list having an entry and not on
    // what the entry holds.
    RVInputMenuItem gift;
    host.bar->configInputTopMenuList({gift});
    EXPECT_TRUE(host.bar->topMenuDisplay());
    // 95 is the default 55 plus the 40 of the menu row, so the text container starts at 40.
    host.setBarHeight(95);
    EXPECT_EQ(host.bar->textViewContainer()->geometry().top(), 40);
    EXPECT_FALSE(host.bar->topMenuView()->isHidden());
    // No height is set after this, so the container's return to 0 shows that clearing the list
    // lays the bar out by itself.
    host.bar->configInputTopMenuList({});
    EXPECT_FALSE(host.bar->topMenuDisplay());
    EXPECT_TRUE(host.bar->topMenuView()->isHidden());
    EXPECT_EQ(host.bar->textViewContainer()->geometry().top(), 0);
    EXPECT_TRUE(host.bar->giftView()->isHidden());
}

TEST_P(MessageInputViewTest, TheSendKeySendsTheWholeTextAndNeverTypesABreak) {
    InputBarHost host;
    focus(host);
    QTest::keyClick(host.field(), Qt::Key_Return);
    EXPECT_FALSE(host.delegate.calls.filter(QStringLiteral("send:")).size() > 0)
        << "an empty field sends nothing";

    QTest::keyClicks(host.field(), QStringLiteral("hi"));
    host.bar->operationFullScreenItem();
    host.delegate.calls.clear();
    QTest::keyClick(host.field(), Qt::Key_Return);
    EXPECT_EQ(host.delegate.calls, QStringList({"full:0", "send:hi"})) << "leaves full-screen input first";
    // Sending leaves the text in the field, and Return has added no break to it.
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("hi"));

    host.delegate.calls.clear();
    QTest::keyClicks(host.field(), QStringLiteral("@"));
    // "at" is reported before the change, and the character is still typed.
    EXPECT_EQ(host.delegate.calls, QStringList({"at", "changed"}));
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("hi@"));
}

// Shift+Return is the desktop's line break; Return alone still sends, break included.
TEST_P(MessageInputViewTest, ShiftReturnBreaksTheLineAndReturnSendsBothLines) {
    InputBarHost host;
    focus(host);
    QTest::keyClicks(host.field(), QStringLiteral("first"));
    host.delegate.calls.clear();
    QTest::keyClick(host.field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("first\n"));
    // A lone "changed" shows that Shift+Return did not send.
    EXPECT_EQ(host.delegate.calls, QStringList({"changed"}));
    QTest::keyClicks(host.field(), QStringLiteral("second"));
    host.delegate.calls.clear();
    QTest::keyClick(host.field(), Qt::Key_Return);
    EXPECT_EQ(host.delegate.calls, QStringList({QStringLiteral("send:first\nsecond")}));
}

// The field's edit menu is the bar's: copy and paste when they can act, the line break and
// full-screen input always; each item does what the bar's operation does.
TEST_P(MessageInputViewTest, TheEditMenuOffersTheBarsItemsAndTheyChangeTheText) {
    InputBarHost host;
    focus(host);
    // Sends the context menu event straight to the viewport and returns the field's current menu.
    // The result can be null, which is why the first use is asserted.
    auto openMenu = [&]() -> UIEditMenu* {
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, host.field()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(host.field()->viewport(), &event);
        processEvents();
        return host.field()->editMenu();
    };
    auto titles = [](UIEditMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions()) {
            list << action->text();
        }
        return list;
    };
    // Clicks the item where the menu drew it, so the whole path from mouse to operation is tested.
    // It returns right after the click, leaving the loop before the menu's actions are touched
    // again, and a missing title fails the test instead of passing silently.
    auto click = [&](UIEditMenu* menu, const QString& title) {
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                processEvents();
                return;
            }
        }
        ADD_FAILURE() << title.toStdString();
    };

    // With an empty clipboard and an empty field neither copy nor paste can act, so the two
    // permanent items remain.
    QApplication::clipboard()->clear();
    UIEditMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), QStringList({"换行", "全屏输入"}));
    menu->hide();

    QTest::keyClicks(host.field(), QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("cd"));
    menu = openMenu();
    // Text in the field is enough to offer copy; the test has selected nothing.
    EXPECT_EQ(titles(menu), QStringList({"拷贝", "粘贴", "换行", "全屏输入"}));
    host.delegate.calls.clear();
    click(menu, QStringLiteral("换行"));
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("ab\n"));
    EXPECT_EQ(host.delegate.calls, QStringList({"changed"}));

    click(openMenu(), QStringLiteral("粘贴"));
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("ab\ncd"));
    // Empties the clipboard so that the text found there next can only come from the copy. With no
    // selection made by the test, the whole text is expected.
    QApplication::clipboard()->clear();
    click(openMenu(), QStringLiteral("拷贝"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab\ncd"));

    host.delegate.calls.clear();
    click(openMenu(), QStringLiteral("全屏输入"));
    EXPECT_EQ(host.delegate.calls, QStringList({"full:1"}));
}

// The same menu comes with a left button held still on the field (a finger's long press), not
// with a short click; a held button that moves (selecting text) brings none.
TEST_P(MessageInputViewTest, AHeldPressOnTheFieldOpensItsEditMenu) {
    InputBarHost host;
    focus(host);
    QTest::keyClicks(host.field(), QStringLiteral("ab"));
    QWidget* viewport = host.field()->viewport();
    // The field has no menu to ask until one has been made, so null counts as not shown.
    const auto shown = [&] { return host.field()->editMenu() && host.field()->editMenu()->isVisible(); };

    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    // Waits longer than the 0.6 seconds that open the menu below, so a press timer that survived
    // the release would be noticed.
    Clock::advance(1.0);
    processEvents();
    EXPECT_FALSE(shown()) << "a click is no long press";

    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    // Moves 30 pixels with the button down before the wait, which must call off the long press
    // even though the button stays held.
    QTest::mouseMove(viewport, QPoint(40, 10));
    Clock::advance(0.6);
    processEvents();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_FALSE(shown()) << "a drag is no long press";

    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    // The menu is checked while the button is still down: it opens by the time held and not by the
    // release.
    Clock::advance(0.6);
    processEvents();
    ASSERT_TRUE(shown());
    QStringList titles;
    for (QAction* action : host.field()->editMenu()->actions()) {
        titles << action->text();
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("拷贝")));
    EXPECT_TRUE(titles.contains(QStringLiteral("换行")));
    EXPECT_TRUE(titles.contains(QStringLiteral("全屏输入")));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    host.field()->editMenu()->hide();
}

TEST_P(MessageInputViewTest, TheDeleteKeyRemovesAWholeKnownFaceOnlyAtTheEnd) {
    InputBarHost host;
    focus(host);
    struct Case {
        QString text;
        qsizetype caret; // -1: at the end
        QString after;
    };
    const Case cases[] = {
        {QStringLiteral("ab[微笑]"), -1, QStringLiteral("ab")},
        {QStringLiteral("ab[不存在]"), -1, QStringLiteral("ab[不存在")}, // not in the list: only "]"
        {QStringLiteral("[微笑]ab"), 4, QStringLiteral("[微笑ab")},      // caret inside: as usual
        {QStringLiteral("x]"), -1, QStringLiteral("x")},                 // a "]" of no token
        {QStringLiteral("[微笑] ]"), -1, QStringLiteral("[微笑] ")},     // last match does not reach the end
    };
    for (const Case& c : cases) {
        // Setting the text leaves the caret at the end, which the cases with -1 rely on.
        host.field()->setAttributedText(RichAttributedString(c.text));
        if (c.caret >= 0) {
            // In "[微笑]ab" position 4 is right behind the bracket. Text still follows the face, so
            // Backspace takes the "]" alone.
            host.field()->setCaretLocation(c.caret);
        }
        QTest::keyClick(host.field(), Qt::Key_Backspace);
        EXPECT_EQ(host.field()->toPlainText(), c.after) << c.text.toStdString();
    }
}

TEST_P(MessageInputViewTest, DeletingTheLastFaceOrOnAnEmptyFieldEndsTheReplyState) {
    InputBarHost host;
    focus(host);
    host.bar->configComposeApplyMessageState(true, 55);
    host.field()->setAttributedText(RichAttributedString(QStringLiteral("[微笑]")));
    host.delegate.calls.clear();
    // One key press removes all four units of the face, empties the field and reports the end of
    // the reply together.
    QTest::keyClick(host.field(), Qt::Key_Backspace);
    EXPECT_TRUE(host.field()->toPlainText().isEmpty());
    EXPECT_TRUE(host.delegate.calls.contains(QStringLiteral("removeReply")));

    host.delegate.calls.clear();
    host.field()->setAttributedText(RichAttributedString(QStringLiteral("a")));
    // An ordinary last character takes two presses: the first empties the field, and the second,
    // finding it empty, ends the reply.
    QTest::keyClick(host.field(), Qt::Key_Backspace);
    EXPECT_FALSE(host.delegate.calls.contains(QStringLiteral("removeReply"))) << "the text was not empty yet";
    QTest::keyClick(host.field(), Qt::Key_Backspace);
    EXPECT_TRUE(host.delegate.calls.contains(QStringLiteral("removeReply")));
}

TEST_P(MessageInputViewTest, TheEmojiKeyboardsDeleteTakesAWholeFaceOrAWholeCharacter) {
    InputBarHost host;
    struct Case {
        QString text;
        QString after;
    };
    // The hand with its skin tone is two surrogate pairs, four units, and must go in one step. The
    // empty text checks that deleting nothing does no harm.
    const Case cases[] = {
        {QStringLiteral("a[微笑]"), QStringLiteral("a")},   {QStringLiteral("a😀"), QStringLiteral("a")},
        {QStringLiteral("a👍🏽"), QStringLiteral("a")}, // a modifier sequence is one character
        {QStringLiteral("x]"), QStringLiteral("x")},        {QString(), QString()},
    };
    for (const Case& c : cases) {
        host.field()->setAttributedText(RichAttributedString(c.text));
        // Puts the caret at the start to show that this deletion works from the end of the text
        // wherever the caret is.
        host.field()->setCaretLocation(0);
        host.bar->deleteLastText();
        EXPECT_EQ(host.field()->toPlainText(), c.after) << c.text.toStdString();
    }
}

TEST_P(MessageInputViewTest, FacesAndEmojiGoInAtTheCaretWithoutReplacingTheSelection) {
    InputBarHost host;
    host.field()->setAttributedText(RichAttributedString(QStringLiteral("abcd")));
    QTextCursor cursor = host.field()->textCursor();
    cursor.setPosition(1);
    // KeepAnchor leaves the anchor at 1 and moves the position to 3, which selects "bc".
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    host.field()->setTextCursor(cursor);
    // With false the name arrives bare and goes in with brackets added; with true, further down,
    // the string goes in as it is.
    host.bar->appenEmoji(QStringLiteral("微笑"), false);
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("a[微笑]bcd"));
    // The face went in at the start of the selection, 1, and is 4 units long, so the caret ends at
    // 5, ahead of the "b" that was kept.
    EXPECT_EQ(host.field()->caretLocation(), 5);
    host.bar->appenEmoji(QStringLiteral("😀"), true);
    EXPECT_EQ(host.field()->toPlainText(), QStringLiteral("a[微笑]😀bcd"));
}

TEST_P(MessageInputViewTest, TheCapKeepsEightThousandUnitsWithoutSplittingAPairAndStillReportsTheChange) {
    InputBarHost host;
    focus(host);
    host.field()->setAttributedText(RichAttributedString(QString(7990, QLatin1Char('a'))));
    host.delegate.calls.clear();
    // 7990 and 20 make 8010 units, so the last 10 have to be dropped.
    QApplication::clipboard()->setText(QString(20, QLatin1Char('b')));
    QTest::keySequence(host.field(), QKeySequence::Paste);
    EXPECT_EQ(host.field()->textLength(), 8000);
    EXPECT_TRUE(host.delegate.calls.contains(QStringLiteral("changed")));

    // A pair that would straddle the cut is dropped whole.
    host.field()->setAttributedText(RichAttributedString(QString(7999, QLatin1Char('a'))));
    // The four pasted units would reach 8003. A cut at 8000 would split the first pair, which
    // starts at index 7999, so the length falls back to 7999.
    QApplication::clipboard()->setText(QStringLiteral("😀😀"));
    QTest::keySequence(host.field(), QKeySequence::Paste);
    EXPECT_EQ(host.field()->textLength(), 7999);
    // A high surrogate at the end would be half a pair whose partner was cut off.
    EXPECT_FALSE(host.field()->toPlainText().back().isHighSurrogate());
}

TEST_P(MessageInputViewTest, CopyTurnsChipsBackIntoTextAndTheBarsPasteKeepsThem) {
    InputBarHost host;
    RichAttributedString text(QStringLiteral("hi "));
    // The chip takes a single position in the text, index 3 behind "hi ", yet copies out as "@小李".
    WQAttributedStringHelper::attachATContent(text, {{"UID", "10002"}, {"NAME", "小李"}}, text.length(), 2,
                                              false);
    text.append(QStringLiteral("!"));
    host.field()->setAttributedText(text);
    host.field()->selectAll();
    host.field()->copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hi @小李!")) << "no space after the name";

    QTextCursor cursor = host.field()->textCursor();
    cursor.clearSelection();
    host.field()->setTextCursor(cursor);
    // The clipboard still holds the earlier copy, so an unchanged text means that this call wrote
    // nothing.
    host.field()->copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hi @小李!"))
        << "an empty selection copies nothing";

    EXPECT_TRUE(host.bar->canPerformAction(WQMessageInputView::EditAction::Paste));
    // Copy is allowed although the selection was just cleared. Cut and select all are refused,
    // which fits the four items of the edit menu.
    EXPECT_TRUE(host.bar->canPerformAction(WQMessageInputView::EditAction::Copy));
    EXPECT_FALSE(host.bar->canPerformAction(WQMessageInputView::EditAction::Cut));
    EXPECT_FALSE(host.bar->canPerformAction(WQMessageInputView::EditAction::SelectAll));
    EXPECT_TRUE(host.bar->canPerformAction(WQMessageInputView::EditAction::LineFeed));

    QApplication::clipboard()->setText(QStringLiteral(" ok"));
    // Moves the caret to the start, so a paste at the caret could be told from one at the end.
    host.field()->setCaretLocation(0);
    host.bar->paste();
    const RichAttributedString after = host.field()->attributedText();
    EXPECT_EQ(after.length(), text.length() + 3) << "pasted at the end";
    // The chip must still be at index 3; the three characters of " ok" pasted in front would have
    // moved it to 6.
    const QVariant chip = after.attribute(WQTextAttachment::kAttributeKey, 3);
    ASSERT_TRUE(chip.isValid()) << "the chip survives the paste";
    EXPECT_EQ(chip.value<WQTextAttachment>().atParamer.value("NAME").toString(), QStringLiteral("小李"));
    saveScreenshot(host.host(),
                   QStringLiteral("composer-chip-") + QString::fromStdString(profileName({GetParam(), 0})));
}

TEST_P(MessageInputViewTest, EveryControlOfTheBarHasANameInEachState) {
    InputBarHost host;
    // Builds the parameter info by hand to reuse the suite's naming; the index 0 is a filler that
    // profileName does not read.
    const QString device = QString::fromStdString(profileName({GetParam(), 0}));
    // The audit covers the whole host window, and its report is printed on failure because the
    // count alone would not tell which control is at fault.
    EXPECT_EQ(UIAccessibilityAudit::problems(host.host()).size(), 0)
        << UIAccessibilityAudit::report(host.host()).toStdString();
    saveScreenshot(host.host(), QStringLiteral("composer-empty-") + device);

    host.field()->setAttributedText(RichAttributedString(QStringLiteral("第一行\n第二行\n第三行 [微笑]")));
    host.bar->textViewDidChange();
    host.setBarHeight(100);
    saveScreenshot(host.host(), QStringLiteral("composer-three-lines-") + device);

    // Full-screen input shows the line feed button and its label, so the names are audited a
    // second time in this state.
    host.bar->operationFullScreenItem();
    host.setBarHeight(260);
    EXPECT_EQ(UIAccessibilityAudit::problems(host.host()).size(), 0)
        << UIAccessibilityAudit::report(host.host()).toStdString();
    saveScreenshot(host.host(), QStringLiteral("composer-full-screen-") + device);
}

// Each test runs once per profile, and profileName supplies the suffix that tells the two runs
// apart.
INSTANTIATE_TEST_SUITE_P(Devices, MessageInputViewTest,
                         testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()), profileName);
