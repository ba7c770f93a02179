/*
 * Binds chat bubble rows to messages and checks what the user then sees and can touch: send-state
 * controls, avatar and name, multi-select, gestures, highlights, accessible names and the pictures
 * asked for. A test sets the fields of a message, then hands it to BoundRow, which configures the
 * cell and shows its window. The cell is read straight after binding, so a later change to the
 * message has to be followed by another configChateMessageCell call. The gesture test runs on a
 * virtual clock, so double-tap and long-press times pass without real waiting.
 */
#include "BubbleTestFixture.h"
#include "FakeGestureDelegate.h"

#include "Clock.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "UIAccessibilityAudit.h"
#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "WQBaseMessageCell.h"
#include "WQStretchableImageView.h"
#include "WQTableViewCellUtility.h"

#include <QLabel>
#include <QTest>

using namespace bubbles_test;
using testing_support::processEvents;

namespace {

// A bare bubble row bound to a message, laid out at its row height on a visible window.
class BoundRow {
public:
    // chatType 1 is one-to-one, 2 a group and 3 my own computer. Set the fields of the message
    // before this call, since the cell is configured here once.
    explicit BoundRow(const Message& m, qint64 chatType = 1, bool editing = false) {
        m_window.setFixedSize(375, 200);
        m_cell = new WQBaseMessageCell(UITableViewCellStyle::Default, QStringLiteral("WQBaseMessageCell"),
                                       &m_window);
        // The frame is 375 by 80 whatever the message is; no height is asked for, so checks of
        // positions hold for this frame only.
        m_cell->setGeometry(0, 0, 375, 80);
        m_cell->configChateMessageCell(m, IndexPath::forRow(3, 0), chatType, editing);
        // Qt reports isVisible() as true only when the parents are shown too, so without this call
        // each visibility check would read false. The events are then run so that the showing is
        // finished before a test looks.
        m_window.show();
        processEvents();
    }
    WQBaseMessageCell* operator->() const { return m_cell; }
    [[nodiscard]] WQBaseMessageCell* cell() const { return m_cell; }

private:
    // The window is the cell's Qt parent and deletes it when the BoundRow goes, so m_cell is a
    // plain pointer that must not be deleted or kept longer than the row.
    QWidget m_window;
    WQBaseMessageCell* m_cell = nullptr;
};

// The point is in the view's own coordinates, as QTest wants it for the widget it clicks; for
// another widget it has to be mapped first.
QPoint centreOf(QWidget* view) {
    return view->rect().center();
}

} // namespace

class BubbleCellTest : public BubbleTest {};

// Each case gets a new row, so a cancel button made for one message cannot be found again in the
// next case.
TEST_F(BubbleCellTest, SendStateMatrix) {
    struct StateCase {
        // The same status number gives different controls by type: 2 spins for a text (0), shows
        // neither control for a video (8), and spins with a cancel button for a file (6).
        quint64 type;
        bool mine;
        quint64 status;
        bool resend;
        bool spinning;
        bool cancel;
    };
    const StateCase cases[] = {
        // my text: failed shows resend, sending and queued spin, sent shows nothing
        {0, true, 1, true, false, false},
        {0, true, 2, false, true, false},
        {0, true, 3, false, true, false},
        {0, true, 0, false, false, false},
        {0, true, 9, false, false, false},
        // my video: its own progress instead of the spinner; queued can be cancelled
        {8, true, 1, true, false, false},
        {8, true, 2, false, false, false},
        {8, true, 3, false, false, true},
        {8, true, 0, false, false, false},
        // my file: the spinner, and it can be stopped queued or while it goes up
        {6, true, 1, true, false, false},
        {6, true, 2, false, true, true},
        {6, true, 3, false, true, true},
        {6, true, 0, false, false, false},
        // someone else's message shows no send state at all
        {0, false, 1, false, false, false},
        {0, false, 2, false, false, false},
        {8, false, 3, false, false, false},
    };
    for (const StateCase& c : cases) {
        auto m = message(c.type, c.mine);
        m->status = c.status;
        BoundRow row(m);
        const QString where =
            QStringLiteral("type %1 mine %2 status %3").arg(c.type).arg(c.mine).arg(c.status);
        EXPECT_EQ(row->messageResendBtn()->isVisible(), c.resend) << qPrintable(where);
        EXPECT_EQ(row->activityIndicatorView()->isAnimating(), c.spinning) << qPrintable(where);
        EXPECT_EQ(row->activityIndicatorView()->isVisible(), c.spinning) << qPrintable(where);
        // hasMessageCancelBtn is asked first, so messageCancelBtn is not called on a row that has
        // no button.
        EXPECT_EQ(row->hasMessageCancelBtn() && row->messageCancelBtn()->isVisible(), c.cancel)
            << qPrintable(where);
        // Having the button and showing it are two things. My video with status 2 has one that
        // stays hidden, as its cancel column is false; my video with status 1 has none.
        EXPECT_EQ(row->hasMessageCancelBtn(),
                  (c.type == 8 || c.type == 6) && c.mine && (c.status == 2 || c.status == 3))
            << "only a sending video or file makes the cancel button: " << qPrintable(where);
        EXPECT_FALSE(row->msgSendStateView()->isVisible());
        EXPECT_FALSE(row->msgReadTimeLabel()->isVisible());
    }
    // A file that has its address is past its upload: only its send is left, which is not stopped.
    auto uploaded = message(6, true);
    // This is the same type and status as the file case above that can be cancelled, so the
    // address alone has to make the difference.
    uploaded->status = 2;
    uploaded->fileurl = QStringLiteral("http://files.test/a.pdf");
    BoundRow row(uploaded);
    EXPECT_FALSE(row->messageCancelBtn()->isVisible());
}

// One cell is bound four times: to a failed text, a sent text, a queued video and the same video
// while it is sent. Whatever an earlier binding switched on must be switched off by a later one
// that doesn't want it.
TEST_F(BubbleCellTest, RebindingAReusedRowMovesItsStateOn) {
    auto failed = message(0, true);
    failed->status = 1;
    BoundRow row(failed);
    EXPECT_TRUE(row->messageResendBtn()->isVisible());
    auto sent = message(0, true);
    // The cell is prepared before it is configured, in the order a table view reuses its rows.
    row->prepareForReuse();
    row->configChateMessageCell(sent, IndexPath::forRow(0, 0), 1, false);
    EXPECT_FALSE(row->messageResendBtn()->isVisible());
    EXPECT_FALSE(row->activityIndicatorView()->isAnimating());

    auto queuedVideo = message(8, true);
    queuedVideo->status = 3;
    // prepareForReuse is left out here, so configuring alone must bring the controls up to date,
    // as for a row whose message changes while it stays on screen.
    row->configChateMessageCell(queuedVideo, IndexPath::forRow(0, 0), 1, false);
    EXPECT_TRUE(row->messageCancelBtn()->isVisible());
    queuedVideo->status = 2;
    row->configChateMessageCell(queuedVideo, IndexPath::forRow(0, 0), 1, false);
    EXPECT_FALSE(row->messageCancelBtn()->isVisible());
}

TEST_F(BubbleCellTest, AvatarsAndNamesBySenderAndChat) {
    struct AvatarCase {
        const char* what;
        bool mine;
        qint64 chatType;
        qint64 chatId;
        // This must not be 0, because message() replaces a 0 with a default sender.
        qint64 fromId;
        const char* image; // a named picture, or "" for one loaded by address (or none)
        const char* name;  // the sender's name label
        // Kept apart from the name, since a group row shows its label even when the text is empty,
        // as for member 20009, who is not among the fixture's contacts.
        bool nameShown;
    };
    const AvatarCase cases[] = {
        {"mine to my computer", true, 3, kOneToOneChat, kMyUid, "my_device_mob", "", false},
        {"mine one-to-one", true, 1, kOneToOneChat, kMyUid, "icon_avatar_default", "", false},
        {"partner one-to-one", false, 1, kOneToOneChat, kServiceUid, "icon_avatar_default", "", false},
        {"the group itself", false, 2, kGroupChat, kGroupChat, "头像_讨论组", "讨论组", true},
        // Members without an avatar address show the default picture.
        {"first group member", false, 2, kGroupChat, 20001, "icon_avatar_default", "王小明", true},
        {"second group member", false, 2, kGroupChat, 20002, "icon_avatar_default", "李雷", true},
        {"unknown group member", false, 2, kGroupChat, 20009, "icon_avatar_default", "", true},
        {"mine in a group", true, 2, kGroupChat, kMyUid, "icon_avatar_default", "", true},
        {"my computer", false, 3, kOneToOneChat, 1, "头像_我的电脑", "", false},
    };
    for (const AvatarCase& c : cases) {
        auto m = message(0, c.mine, QStringLiteral("你好"), c.chatId, c.fromId);
        BoundRow row(m, c.chatType);
        const QString image = QString::fromUtf8(c.image);
        if (!image.isEmpty()) {
            EXPECT_EQ(row->avatorView()->image(), ImageAssets::image(image)) << c.what;
        }
        // The text is compared for hidden labels too, so a one-to-one row must leave it empty and
        // not only hide it.
        EXPECT_EQ(row->nameLabel()->text(), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(row->nameLabel()->isVisible(), c.nameShown) << c.what;
    }
}

// Multi-select moves the left side of someone else's row by 32 points: the check box goes from
// -24, outside the row, to 8, and the avatar from 8 to 40.
TEST_F(BubbleCellTest, MultiSelectShiftsOthersAvatarsAndShowsTheCheckBox) {
    auto text = message(0, false, QStringLiteral("你好"));
    BoundRow plain(text);
    EXPECT_EQ(plain->avatorView()->geometry().left(), 8);
    EXPECT_EQ(plain->checkBoxImageView()->geometry().left(), -24);

    struct SelectCase {
        quint64 type;
        bool selected;
        const char* picture;
    };
    // A file (type 6) cannot be selected, so it shows the same picture with the selected flag on
    // or off, while a text (type 0) changes its picture.
    const SelectCase cases[] = {{0, false, "icon_common_roundselect_normal"},
                                {0, true, "icon_common_roundselect_selected"},
                                {6, false, "icon_common_roundselect_unableSelect_unselect"},
                                {6, true, "icon_common_roundselect_unableSelect_unselect"}};
    for (const SelectCase& c : cases) {
        auto m = message(c.type, false, QStringLiteral("你好"));
        m->isSelectedWhenEditing = c.selected;
        BoundRow editing(m, 1, true);
        EXPECT_EQ(editing->avatorView()->geometry().left(), 40);
        EXPECT_EQ(editing->checkBoxImageView()->geometry().topLeft(), QPoint(8, 16));
        EXPECT_EQ(editing->checkBoxImageView()->image(), ImageAssets::image(QLatin1String(c.picture)))
            << c.picture;
    }
    auto mine = message(0, true, QStringLiteral("你好"));
    BoundRow myEditing(mine, 1, true);
    // QRect::right() is left + width - 1, so 1 is added to get the true edge: 375 - 8 = 367, the
    // same place as without multi-select.
    EXPECT_EQ(myEditing->avatorView()->geometry().right() + 1, 375 - 8) << "my avatar stays on the right";
}

TEST_F(BubbleCellTest, GesturesReachTheDelegateExceptInMultiSelect) {
    // Declared first and so destroyed last: the row goes before the delegate it points to, and
    // both go before the virtual clock.
    VirtualTimeScope time;
    RecordingCellDelegate delegate;
    auto m = message(0, true, QStringLiteral("你好"));
    // A failed message has the resend button visible, which is clicked further down.
    m->status = 1;
    BoundRow row(m);
    row->setGestureDelegate(&delegate);
    QWidget* bubble = row->messageBackgroudView();

    QTest::mouseClick(bubble, Qt::LeftButton, {}, centreOf(bubble));
    EXPECT_EQ(delegate.reports, QStringList{"tap:" + m->guid})
        << "reported at once, not after the double-tap window";
    // A tenth of a second keeps the second click inside the double-tap window; the full second
    // after it lets whatever is still waiting on the clock finish.
    Clock::advance(0.1);
    QTest::mouseClick(bubble, Qt::LeftButton, {}, centreOf(bubble));
    Clock::advance(1);
    // Only the presence of the double tap is checked, so the second click may report a tap of its
    // own as well.
    EXPECT_TRUE(delegate.reports.contains(QStringLiteral("doubleTap:%1:0").arg(m->guid)))
        << qPrintable(delegate.reports.join(' '));

    delegate.reports.clear();
    QTest::mousePress(bubble, Qt::LeftButton, {}, centreOf(bubble));
    // The button is still down while 0.6 seconds pass, which makes this a long press; the report
    // must be there before the release.
    Clock::advance(0.6);
    EXPECT_EQ(delegate.reports, QStringList{QStringLiteral("longPress:%1:3").arg(m->guid)});
    // geometry() is the bubble's place within its parent, not its own rectangle, which would start
    // at 0, 0.
    EXPECT_EQ(delegate.lastRect, QRectF(bubble->geometry()));
    EXPECT_TRUE(row->messageBackgroudView()->isHighlighted());
    QTest::mouseRelease(bubble, Qt::LeftButton, {}, centreOf(bubble));
    EXPECT_FALSE(row->messageBackgroudView()->isHighlighted());
    EXPECT_EQ(delegate.reports.size(), 1) << "a long press reports once, at its start";

    delegate.reports.clear();
    QTest::mouseClick(row->avatorView(), Qt::LeftButton, {}, centreOf(row->avatorView()));
    // The avatar's tap gets its time to finish before the resend click, so the order of the two
    // reports is fixed.
    Clock::advance(1);
    QTest::mouseClick(row->messageResendBtn(), Qt::LeftButton);
    EXPECT_EQ(delegate.reports, (QStringList{QStringLiteral("avatar:%1:1:1").arg(m->guid),
                                             QStringLiteral("resend:") + m->guid}));

    delegate.reports.clear();
    // The same message is bound again with editing on, while the delegate stays set, so silence
    // can only come from multi-select.
    row->configChateMessageCell(m, IndexPath::forRow(3, 0), 1, true);
    QWidget* window = row->window();
    // The click goes to the window, so the middle of the bubble is mapped to the window's
    // coordinates.
    QTest::mouseClick(window, Qt::LeftButton, {}, bubble->mapTo(window, centreOf(bubble)));
    Clock::advance(1);
    EXPECT_TRUE(delegate.reports.isEmpty()) << "multi-select takes the touch for the row";
    delegate.reports.clear();

    // Multi-select is switched off again in the next line, so that the missing delegate is the
    // only reason left for no report.
    row->setGestureDelegate(nullptr);
    row->configChateMessageCell(m, IndexPath::forRow(3, 0), 1, false);
    QTest::mouseClick(bubble, Qt::LeftButton, {}, centreOf(bubble));
    Clock::advance(1);
    EXPECT_TRUE(delegate.reports.isEmpty()) << "without a delegate the touch is dropped";
}

TEST_F(BubbleCellTest, HighlightsAndAccessibility) {
    auto m = message(0, false, QStringLiteral("你好"));
    m->status = 1;
    BoundRow row(m, 2);
    row->configCellHighLighted(true);
    EXPECT_EQ(row->highlightColor(), QColor(255, 255, 255, 128));
    // The position highlight takes the place of the plain one without that being cleared first,
    // and the single call with false below removes it too.
    row->configCellPositionHighLighted(true);
    EXPECT_EQ(row->highlightColor(), QColor(0xF6, 0xE5, 0xA0));
    row->configCellHighLighted(false);
    EXPECT_EQ(row->highlightColor().alpha(), 0);

    auto mine = message(0, true, QStringLiteral("你好"));
    // A failed message of mine is used so that the row has a resend button for the audit to look
    // at and to find by its spoken name.
    mine->status = 1;
    BoundRow myRow(mine, 1);
    EXPECT_EQ(UIAccessibilityAudit::report(row.cell()), QString());
    EXPECT_EQ(UIAccessibilityAudit::report(myRow.cell()), QString());
    EXPECT_NE(UIAccessibilityAudit::find(myRow.cell(), QAccessible::Button, QStringLiteral("重新发送")),
              nullptr);
}

TEST_F(BubbleCellTest, EveryPictureTheRowsNameExists) {
    // The list of missing names is shared by the whole process, so names that other tests asked
    // for in vain would fail the last check if it were not emptied first.
    ImageAssets::resetMissingNames();
    for (const char* name :
         {"icon_image_my_message_bg_normal", "icon_image_my_message_bg_high",
          "icon_image_you_message_bg_normal", "icon_image_you_message_bg_high",
          "icon_file_my_message_bg_normal", "icon_file_my_message_bg_high", "icon_chat_message_resent_high",
          "icon_chat_message_resent_normal", "icon_message_cell_cancel",
          "icon_common_roundselect_unableSelect_unselect", "icon_common_roundselect_selected",
          "icon_common_roundselect_normal", "icon_avatar_default", "头像_讨论组", "头像_我的电脑",
          "my_device_mob", "icon_message_cell_redPacket_logo"}) {
        // Some names are Chinese, so they are read as UTF-8; Latin-1 would look up a different
        // name.
        EXPECT_FALSE(ImageAssets::image(QString::fromUtf8(name)).isNull()) << name;
    }
    EXPECT_TRUE(ImageAssets::missingNames().isEmpty());
}
