// The chat screen's composer against the in-process platform server: a quoted reply with text
// and a face goes out as one message, the delete key takes a whole face, the bar grows and
// shrinks with its text, and the keyboard and the panels move the bar and the table's inset.
#include "../shell/ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVMessageItem.h"
#include "RVPhotoItem.h"
#include "RVTabBarController.h"
#include "SoftKeyboard.h"
#include "UIAccessibilityAudit.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIWindow.h"
#include "WQEmojiMenuView.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageInputView.h"
#include "WQMoreMenuView.h"

#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace testing_support;

// Drives the composer through real widget events and checks it from outside: the bar's place in
// the window, the table's inset, the chat's message array and the requests the server recorded.
// Each case holds virtual time first and then calls openChat(), which fills m_chat; the helpers
// read the screen through that pointer. A settle() follows a change, so that geometry is read once
// the movement is over rather than midway.
class ComposerEndToEnd : public ProfiledShellFixture {
protected:
    // Focus is dropped while the chat still exists, and time runs on before the base class takes
    // the shell down. The check on bar() covers a case that failed before its chat was open.
    void TearDown() override {
        if (bar()) {
            bar()->inputTextView()->clearFocus();
        }
        settle(1);
        ProfiledShellFixture::TearDown();
    }
    void openChat() {
        launchOnMessagesTab();
        m_chat = openChatWith(kService);
        ASSERT_NE(m_chat, nullptr);
        ASSERT_NE(bar(), nullptr);
        // Qt gives keyboard focus only to widgets of the active window, so the touches and keys
        // that follow depend on this.
        QApplication::setActiveWindow(delegate->window());
    }
    // Null until openChat() has succeeded, and again once the chat is destroyed. The geometry
    // helpers below don't check for that, so they need an open chat.
    [[nodiscard]] WQMessageInputView* bar() const {
        return m_chat ? m_chat->inputBar()->inputView() : nullptr;
    }
    [[nodiscard]] QWidget* screenView() const { return m_chat->view(); }
    // QRect::bottom() is top + height - 1, so a bar at y 700 with height 50 reports 749; adding 1
    // gives 750, the first row below it, which compares directly with a panel's top.
    [[nodiscard]] int barBottom() const { return bar()->geometry().bottom() + 1; }
    [[nodiscard]] double tableInset() const { return m_chat->messageTableView()->contentInset().bottom; }
    void shot(const QString& state) {
        settle(0.5);
        saveScreenshot(delegate->window(), QStringLiteral("e2e-composer-%1-%2").arg(state, device()));
    }
    // The text part ("content") of every text message the server received.
    QStringList sentTexts() {
        // The list is built anew from all recorded requests on each call. "content" is itself JSON
        // held in a string, hence the second parse; a body that doesn't parse gives an empty
        // object, whose type isn't "0", and is skipped.
        QStringList texts;
        for (const QJsonValue& request : requests(QStringLiteral("customer.visitor.msg.send"))) {
            const QString content = request.toObject().value("params").toObject().value("content").toString();
            const QJsonObject body = QJsonDocument::fromJson(content.toUtf8()).object();
            if (body.value("type").toString() == "0") {
                texts << body.value("content").toString();
            }
        }
        return texts;
    }

    // Types as a person would: letters on the keyboard, Chinese through the input method.
    void type(const QString& text) {
        QWidget* field = bar()->inputTextView();
        // Goes one UTF-16 unit at a time: "[微笑]" becomes a key click, two commits and a key click.
        // A character outside the basic plane would be split into its surrogates, so keep such
        // characters out of the texts.
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(field, QString(c));
            } else {
                // sendEvent() delivers at once and takes no ownership, so the event can live on
                // the stack; postEvent() would need one from the heap.
                QInputMethodEvent event;
                event.setCommitString(QString(c));
                QApplication::sendEvent(field, &event);
            }
        }
        processEvents();
    }

    // A QPointer turns null by itself when the controller is deleted, which bar() and TearDown()
    // rely on.
    QPointer<WQMT_BaseChatController> m_chat;
};

TEST_P(ComposerEndToEnd, AQuotedReplyWithTextAndAFaceGoesOutAsOneMessage) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openChat();
    const int restingBottom = barBottom();
    // With a bottom inset the closed bar stops 34 above the screen's lower edge; without one it
    // touches the edge.
    EXPECT_EQ(restingBottom, screenView()->height() - (GetParam().hasBottomInset() ? 34 : 0));
    shot("closed");

    auto quoted = std::make_shared<RVMessageItem>();
    quoted->fromId = kService;
    quoted->msgid = 4242;
    quoted->msgTime = 1700000000;
    quoted->content = QStringLiteral("在吗");
    // Taken before the quote is attached, so it serves twice: for the strip's added height now and
    // for the return to it after sending.
    const int closedHeight = bar()->height();
    m_chat->inputBar()->configComposeApplyMessage(quoted);
    settle();
    EXPECT_EQ(bar()->height(), closedHeight + WQMessageInputView::kReplyStripExtraHeight);

    // The keyboard comes up with the first touch and the bar sits on it.
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    settle(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    // The input view type is 1 for the keyboard, 2 for the emoji panel, 3 for the more panel and 0
    // when all are closed.
    EXPECT_EQ(m_chat->container()->textViewInputViewType(), 1u);
    const QRect keyboard = SoftKeyboard::shared().frame();
    EXPECT_EQ(bar()->mapTo(delegate->window(), QPoint(0, bar()->height())).y(), keyboard.top());
    EXPECT_DOUBLE_EQ(tableInset(), bar()->height() + m_chat->container()->inputViewBottomLayoutConstraint());
    shot("reply-keyboard");

    type(QStringLiteral("ab [微笑]"));
    // Return sends the text and doesn't break the line, which is why the other case calls
    // operationLineFeed() for its new lines.
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return !sentTexts().isEmpty(); }, 20));
    // The quote comes first as an object with its id and time as strings, then the typed text,
    // with the face turned from "[微笑]" into an object of its own. Each object is closed by the
    // same ".^|" mark.
    EXPECT_EQ(sentTexts().first(),
              QStringLiteral(R"({"id":"4242","msg":"在吗","time":"1700000000","type":"9","uid":"90001"}.^|)"
                             R"(ab {"msg":"微笑","type":"2"}.^|)"));
    EXPECT_TRUE(bar()->inputTextView()->toPlainText().isEmpty());
    EXPECT_FALSE(bar()->isReplyMessageState());
    EXPECT_EQ(bar()->height(), closedHeight) << "the bar gives the strip's room back";

    // The delete key takes a whole face.
    type(QStringLiteral("好[微笑]"));
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Backspace);
    EXPECT_EQ(bar()->inputTextView()->toPlainText(), QStringLiteral("好"));
    EXPECT_EQ(UIAccessibilityAudit::report(bar()).toStdString(), "");
}

TEST_P(ComposerEndToEnd, TheBarGrowsWithItsTextAndThePanelsMoveTheTable) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openChat();
    const int closedHeight = bar()->height();
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    settle(1);
    for (const QString& line :
         {QStringLiteral("第一行"), QStringLiteral("第二行"), QStringLiteral("第三行")}) {
        // The feed goes between lines only, so three lines take two feeds.
        if (!bar()->inputTextView()->toPlainText().isEmpty()) {
            bar()->operationLineFeed();
        }
        type(line);
    }
    settle();
    const int grown = bar()->height();
    EXPECT_GT(grown, closedHeight + 20);
    EXPECT_EQ(bar()->mapTo(delegate->window(), QPoint(0, bar()->height())).y(),
              SoftKeyboard::shared().frame().top())
        << "growing keeps the bar on the keyboard";
    EXPECT_DOUBLE_EQ(tableInset(), grown + m_chat->container()->inputViewBottomLayoutConstraint());
    EXPECT_FALSE(bar()->fullScreenBtn()->isHidden());
    shot("three-lines");

    // Full-screen input takes the screen and gives it back.
    bar()->operationFullScreenItem();
    settle();
    EXPECT_TRUE(m_chat->inputBar()->isFullScreenInputState());
    EXPECT_EQ(bar()->y(), GetParam().hasBottomInset() ? 44 : 20);
    shot("full-screen");
    bar()->operationFullScreenItem();
    settle();
    // The same call enters and leaves full screen, and leaving must restore the exact height the
    // three lines had.
    EXPECT_EQ(bar()->height(), grown);

    // The text has 3 + 1 + 3 + 1 + 3 = 11 characters counting the feeds, so eight deletions remove
    // the last two lines with their feeds and leave "第一行".
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(bar()->inputTextView(), Qt::Key_Backspace);
    }
    settle();
    EXPECT_LT(bar()->height(), grown) << "the bar shrinks as lines go";

    // Keyboard to the emoji keyboard: the bar rides 240 above the bottom allowance.
    QTest::mouseClick(bar()->faceBtn(), Qt::LeftButton);
    settle(1);
    EXPECT_EQ(m_chat->container()->textViewInputViewType(), 2u);
    EXPECT_DOUBLE_EQ(m_chat->container()->inputViewBottomLayoutConstraint(), 240);
    QWidget* emoji = m_chat->container()->emojiMenuView();
    EXPECT_EQ(emoji->geometry().top(), barBottom());
    EXPECT_DOUBLE_EQ(UIView::alpha(emoji), 1);
    EXPECT_DOUBLE_EQ(tableInset(), bar()->height() + 240);
    shot("emoji");

    QTest::mouseClick(bar()->moreBtn(), Qt::LeftButton);
    settle(1);
    EXPECT_EQ(m_chat->container()->textViewInputViewType(), 3u);
    EXPECT_EQ(m_chat->container()->moreMenuView()->geometry().top(), barBottom());
    // The replaced panel must be both transparent and moved below the screen's lower edge.
    EXPECT_DOUBLE_EQ(UIView::alpha(emoji), 0);
    EXPECT_GE(emoji->geometry().top(), screenView()->height());
    shot("more");

    // A drag on the table closes whatever is open.
    m_chat->inputBar()->resetInputView();
    settle(1);
    EXPECT_EQ(m_chat->container()->textViewInputViewType(), 0u);
    EXPECT_DOUBLE_EQ(m_chat->container()->inputViewBottomLayoutConstraint(), 0);
    EXPECT_FALSE(bar()->moreBtn()->isChecked());
    // With nothing open the constraint is 0, and the inset is the bar's height alone.
    EXPECT_DOUBLE_EQ(tableInset(), bar()->height());
}

TEST_P(ComposerEndToEnd, PickedMediaBecomeMessagesInPickerOrderByKindAndSize) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openChat();
    // Size and name come from the fields set here; the path points at no real file.
    const auto item = [](unsigned type, qint64 size, const QString& name) {
        auto photo = std::make_shared<RVPhotoItem>();
        photo->type = type;
        photo->filesize = size;
        photo->filename = name;
        photo->filepath = QStringLiteral("/nonexistent/") + name;
        photo->setImageSize(QSizeF(640, 480));
        return photo->pickedMedia();
    };
    // Rows already in the chat lie below this index, so the loop further down looks only at what
    // this case adds.
    const qsizetype before = m_chat->messageArray().size();
    // 8'388'608 is exactly 8 × 1024 × 1024 and still goes as a picture (3); 9'000'000 is above it
    // and goes as a file (6). The video gives 8, and the location sent afterwards gives 4.
    m_chat->inputBar()->didSendPhotoList({item(RVPhotoItem::kPhoto, 9'000'000, "big.jpg"),
                                          item(RVPhotoItem::kPhoto, 8'388'608, "limit.jpg"),
                                          item(RVPhotoItem::kVideo, 1000, "clip.mp4")},
                                         3, false);
    m_chat->inputBar()->sendLocation(31.2, 121.5, QStringLiteral("人民广场"), QStringLiteral("上海市黄浦区"));
    settle();
    QList<quint64> types;
    QStringList names;
    for (qsizetype i = before; i < m_chat->messageArray().size(); ++i) {
        const auto& message = m_chat->messageArray().at(i);
        // Rows of another category may stand among the new ones and would upset the expected
        // order.
        if (message->categoryType() == 0) {
            types << message->msgType;
            names << message->filename;
        }
    }
    EXPECT_EQ(types, QList<quint64>({6, 3, 8, 4})) << "over 8 MiB a picture goes as a file";
    // Only the three picked items are compared by name; the fourth entry belongs to the location.
    EXPECT_EQ(names.mid(0, 3), QStringList({"big.jpg", "limit.jpg", "clip.mp4"}));
}

// Every case runs once per profile, and expectations that differ between the two ask GetParam().
INSTANTIATE_TEST_SUITE_P(Devices, ComposerEndToEnd,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);
