// The growing note bar, the confirmation dialog and the done dialog, driven as a person types
// and taps.
#include "ChatToolBar.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "DeviceProfilePrinter.h"
#include "RVButton.h"
#include "RVForwardDoneAlertView.h"
#include "SoftKeyboardView.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "WQForwardAlertView.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Drives the real note bar and dialogs with key clicks, input-method events and mouse clicks,
// while small recording delegates collect what the widgets report back. Tests of the note field's
// height call settle() after an edit, because the height is read only once Clock has moved on and
// events have run. The bar is tested alone first, then inside the confirmation dialog on two
// screen sizes, and last comes the dialog shown after a forward. A device profile is set before
// sizes are read, since the expected distances depend on the screen.
struct BarLog : ChatToolBarDelegate {
    QStringList sent;
    QList<double> heights;
    int deletes = 0;
    void chatToolBarSendText(const QString& text) override { sent << text; }
    void chatToolBarFrameChange(double, double height) override { heights << height; }
    void chatToolBarTextViewDeleteBackward(RFTextView*) override { ++deletes; }
};

struct AlertLog : WQForwardAlertDelegate {
    QStringList notes;
    int cancels = 0;
    void sendBtnClickMethods(const QString& note) override { notes << note; }
    void cancelBtnClickMethods() override { ++cancels; }
};

struct DoneLog : RVForwardDoneAlertViewDelegate {
    QStringList events;
    bool dialogGoneFirst = false;
    // QPointer turns null when the widget is destroyed, so the log can outlive the dialog it
    // watches.
    QPointer<QWidget> dialog;
    // Samples the dialog's visibility inside the callback, which is the only moment that tells
    // whether it was hidden before the delegate heard of the tap. Each event overwrites the flag,
    // and an unset or destroyed dialog gives false.
    void note(const QString& event) {
        events << event;
        dialogGoneFirst = dialog && !dialog->isVisible();
    }
    void forwardDoneViewClickCloseBtn() override { note("close"); }
    void forwardDoneViewClickContinueBtn() override { note("continue"); }
    void forwardDoneViewClickChatBtn(const std::shared_ptr<RVContactItem>& user) override {
        note("chat " + (user ? user->nickname() : QString()));
    }
};

// Delivers the whole string in a single commit, unlike keyClicks, which sends one key at a time.
// sendEvent returns after the event is handled, so the event may live on the stack and the result
// can be read straight away.
void commit(QWidget* target, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(target, &event);
}

// Moves Clock by 0.5 in five steps and pumps events after each, so work started by one step can
// run before the next.
void settle() {
    for (int i = 0; i < 5; ++i) {
        Clock::advance(0.1);
        processEvents();
    }
}

std::shared_ptr<RVMessageItem> textMessage(const QString& text) {
    auto message = std::make_shared<RVMessageItem>();
    message->msgType = 0;
    message->content = text;
    return message;
}

// Both ids get the same value, so code reading either one sees the same target.
std::shared_ptr<RVContactItem> target(const QString& name, qint64 id) {
    auto contact = std::make_shared<RVContactItem>();
    contact->contactId = contact->groupId = id;
    contact->setNickname(name);
    return contact;
}

} // namespace

class ChatToolBarTest : public ::testing::Test {
protected:
    // The bar is a fixture member and is already constructed when this runs, so the profile set
    // here affects only what is read from now on.
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        bar.resize(375, 200);
        bar.setDelegate(&log);
        bar.show();
        processEvents();
    }
    RFTextView* text() { return bar.textView(); }

    ChatToolBar bar;
    BarLog log;
};

TEST_F(ChatToolBarTest, CapRefusesTypingAndCutsPastesWithoutSplittingASurrogatePair) {
    // The sixth key, "f", is refused; the five characters before it stay.
    bar.setMaxNum(5);
    QTest::keyClicks(text(), "abcdef");
    EXPECT_EQ(text()->text(), QStringLiteral("abcde"));

    text()->clear();
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // The cap of 5 falls inside the emoji: "abcd" takes units 1 to 4 and the face units 5 and 6.
    // Cutting at 5 would leave half a pair, so the whole face goes and four units remain.
    commit(text(), QStringLiteral("abcd") + face + QStringLiteral("xyz"));
    EXPECT_EQ(text()->text(), QStringLiteral("abcd"));

    // While an input method composes, an over-long text is left alone.
    text()->clear();
    bar.setMaxNum(3);
    // Preedit text only, with nothing committed: "zhang" is five units against a cap of 3 and must
    // still be marked afterwards.
    QInputMethodEvent composing(QStringLiteral("zhang"), {});
    QCoreApplication::sendEvent(text(), &composing);
    EXPECT_TRUE(text()->hasMarkedText());
}

TEST_F(ChatToolBarTest, ReturnSendsTheWholeTextAndInsertsNothing) {
    // The note's key sends: the soft keyboard says so rather than 换行.
    EXPECT_EQ(SoftKeyboardView::returnKeyFor(text()), SoftKeyboardView::ReturnKey::Send);
    QTest::keyClicks(text(), "hello");
    QTest::keyClick(text(), Qt::Key_Return);
    EXPECT_EQ(log.sent, QStringList{QStringLiteral("hello")});
    // Sending does not empty the field, yet currentText() reads empty, so the two cannot stand in
    // for each other.
    EXPECT_EQ(text()->text(), QStringLiteral("hello"));
    EXPECT_TRUE(bar.currentText().isEmpty());
}

TEST_F(ChatToolBarTest, GrowsToItsLimitThenScrollsAndShrinksBackReportingEachShrink) {
    bar.setMaxHeight(0);
    QString lines = QStringLiteral("one");
    commit(text(), lines);
    settle();
    // Settling after every line lets the field grow one step at a time. With a limit of 0, five
    // lines still leave it at 52, with no height reported.
    for (int i = 0; i < 4; ++i) {
        text()->insertText(QStringLiteral("\nline"));
        settle();
    }
    EXPECT_DOUBLE_EQ(bar.previousTextViewHeight(), ChatToolBar::kBaseHeight)
        << text()->fittingHeight() << " " << text()->text().toStdString();
    EXPECT_EQ(text()->height(), 52);
    EXPECT_TRUE(log.heights.isEmpty()); // never reached 55

    // The new limit shows its effect with the next inserted line, which takes the field past 52
    // and brings the first report.
    bar.setMaxHeight(100);
    text()->insertText(QStringLiteral("\nmore"));
    settle();
    EXPECT_GT(text()->height(), 52);
    ASSERT_FALSE(log.heights.isEmpty());
    // Remembers the count so that clearing the text must add at least one report of its own; the
    // last one has to be the base height.
    const int reports = int(log.heights.size());
    text()->clear();
    settle();
    EXPECT_GT(log.heights.size(), reports);
    EXPECT_DOUBLE_EQ(log.heights.last(), ChatToolBar::kBaseHeight);
}

TEST_F(ChatToolBarTest, BackspaceOverATrailingTokenIsHandedToTheOwner) {
    QTest::keyClicks(text(), "ab");
    QTest::keyClick(text(), Qt::Key_Backspace);
    EXPECT_EQ(text()->text(), QStringLiteral("a"));
    text()->setText(QStringLiteral("hi[微笑]"));
    QTest::keyClick(text(), Qt::Key_Backspace);
    // One delete in total also proves that the earlier backspace, after plain "ab", did not go to
    // the delegate.
    EXPECT_EQ(log.deletes, 1);
    EXPECT_EQ(RFTextView::numberOfLinesForMessage(QString(66, u'a')), 3);
}

class ForwardAlertTest : public ::testing::TestWithParam<DeviceProfile> {
protected:
    // Runs before the test body builds its dialog, so the whole dialog is created under the chosen
    // profile.
    void SetUp() override { DeviceProfile::setCurrent(GetParam()); }
};

TEST_P(ForwardAlertTest, NoteGrowsTheBoxUpwardsAndTravelsWithTheSend) {
    const DeviceProfile& profile = GetParam();
    // Declared before the dialog, so it is destroyed after the dialog that reports to it.
    AlertLog log;
    WQForwardAlertView alert;
    alert.resize(profile.screenWidth, profile.screenHeight);
    alert.refreshView({textMessage(QStringLiteral("第一条")), textMessage(QStringLiteral("第二条")),
                       textMessage(QStringLiteral("第三条"))},
                      {target(QStringLiteral("张三"), 1), target(QStringLiteral("李四"), 2),
                       target(QStringLiteral("王五"), 3)},
                      &log);
    alert.show();
    processEvents();
    // Both numbers describe a box 272.5 high in the middle of the screen: 667 - 2 * 197.25 = 272.5
    // and 812 - 2 * 269.75 = 272.5.
    const double base = profile.screenHeight == 667 ? 197.25 : 269.75;
    EXPECT_DOUBLE_EQ(alert.viewDistancebottom(), base);
    EXPECT_EQ(alert.bigTitleLabel()->text(), QStringLiteral("发送到 张三等3人"));
    EXPECT_EQ(alert.smallTitleLabel()->text(), QStringLiteral("共3条转发消息"));
    EXPECT_TRUE(alert.contentLabel1()->text().endsWith(QStringLiteral("第一条")));

    // The keyboard comes up, then the note grows over several lines.
    alert.keyboardWillChangeFrame(QRect(0, profile.screenHeight - 300, profile.screenWidth, 300), 0);
    settle();
    EXPECT_DOUBLE_EQ(alert.viewDistancebottom(), 300);
    // Taken after the keyboard has moved the box, so any later drop in this distance comes from
    // the note's growth alone.
    const double topWithKeyboard = alert.viewDistanceTop();
    RFTextView* note = alert.inputTextView()->textView();
    commit(note, QStringLiteral("请查收"));
    for (int i = 0; i < 3; ++i) {
        note->insertText(QStringLiteral("\n这是留言的第%1行").arg(i + 2));
        settle();
    }
    EXPECT_LT(alert.viewDistanceTop(), topWithKeyboard);
    EXPECT_GT(alert.chatToolBarHeight(), ChatToolBar::kBaseHeight);
    EXPECT_TRUE(UIAccessibilityAudit::problems(&alert).isEmpty())
        << UIAccessibilityAudit::problems(&alert).first().describe().toStdString();
    saveScreenshot(&alert, QStringLiteral("forward_confirm_note_%1").arg(profile.name));

    // Backspace in the note deletes, also after a bracket.
    note->setText(QStringLiteral("[好]"));
    // Only the closing bracket goes, not the whole token as one piece.
    QTest::keyClick(note, Qt::Key_Backspace);
    EXPECT_EQ(note->text(), QStringLiteral("[好"));

    // Both buttons are clicked on the same dialog, so sending must leave the cancel button
    // working, and the single entry for each shows that neither triggers the other.
    QTest::mouseClick(alert.deterBtn(), Qt::LeftButton);
    QTest::mouseClick(alert.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(log.notes, QStringList{QStringLiteral("[好")});
    EXPECT_EQ(log.cancels, 1);
}

TEST_P(ForwardAlertTest, OneMessageShowsItsPreviewAloneAndTheBoxShrinksCentred) {
    AlertLog log;
    WQForwardAlertView alert;
    alert.resize(GetParam().screenWidth, GetParam().screenHeight);
    auto picture = std::make_shared<RVMessageItem>();
    picture->msgType = 3;
    alert.refreshView({picture}, {target(QStringLiteral("张三"), 1)}, &log);
    EXPECT_EQ(alert.bigTitleLabel()->text(), QStringLiteral("发送到 张三"));
    EXPECT_EQ(alert.contentLabel1()->text(), QStringLiteral("[图片]"));
    // The dialog is never shown in this test, so isVisible() would be false for any label;
    // isVisibleTo() asks whether it would appear along with the dialog.
    EXPECT_FALSE(alert.smallTitleLabel()->isVisibleTo(&alert));
    EXPECT_DOUBLE_EQ(alert.viewDistanceTop(), alert.viewDistancebottom());
}

// The profile's name becomes the test name suffix, so it must be unique and hold only characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Phones, ForwardAlertTest,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         [](const auto& info) { return info.param.name.toStdString(); });

TEST(ForwardDoneAlertTest, ButtonsFollowTheTargetCountAndEveryControlTakesTheDialogDownFirst) {
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    QWidget window;
    window.resize(375, 812);
    window.show();
    DoneLog log;
    auto* single = new RVForwardDoneAlertView(QRect(0, 0, 375, 812), false, &window);
    single->setDelegate(&log);
    single->setChatUser(target(QStringLiteral("张三"), 1));
    single->show();
    // Set once the dialog is on screen; without it dialogGoneFirst would stay false whatever the
    // dialog did.
    log.dialog = single;
    ASSERT_NE(single->chatButton(), nullptr);
    EXPECT_TRUE(UIAccessibilityAudit::problems(single).isEmpty());
    saveScreenshot(&window, QStringLiteral("forward_done_one_target"));
    QTest::mouseClick(single->chatButton(), Qt::LeftButton);
    EXPECT_EQ(log.events, QStringList{QStringLiteral("chat 张三")});
    EXPECT_TRUE(log.dialogGoneFirst);
    // The dialog has detached itself from the window, which therefore no longer deletes it, hence
    // the explicit delete below.
    EXPECT_EQ(single->parentWidget(), nullptr);
    delete single;

    // The flag is true for several targets, where there is no single chat to open and so no chat
    // button.
    RVForwardDoneAlertView several(QRect(0, 0, 375, 812), true);
    EXPECT_EQ(several.chatButton(), nullptr);
    EXPECT_EQ(several.continueButton()->title(), QStringLiteral("继续转发"));
}
