// The input bar's bottom panels are made as a person first opens them, not as the chat opens,
// and work from that first show: the emoji keyboard with the groups that came before it and
// those that come after, the voice panel from the keyboard with its recording hooks, the more
// panel with its items.
#include "ChatScreenTestFixture.h"

#include "ChatConversation.h"
#include "RVButton.h"
#include "RVVoiceRecorderView.h"
#include "UIAccessibilityAudit.h"
#include "UICollectionView.h"
#include "UIKeyboardNavigation.h"
#include "UIView.h"
#include "WQAttributedTextView.h"
#include "WQComposerTextRules.h"
#include "WQEmojiDataManager.h"
#include "WQEmojiMenuView.h"
#include "WQMessageInputView.h"
#include "WQMoreMenuCell.h"
#include "WQMoreMenuView.h"

#include <QApplication>
#include <QTest>

using namespace chat_screen_test;
using testing_support::processEvents;

namespace {

int bottomInWindow(QWidget* view, QWidget* window) {
    return view->mapTo(window, QPoint(0, view->height())).y();
}

} // namespace

TEST_F(ChatScreenTest, InputPanelsAreMadeOnTheirFirstShowAndWorkFromIt) {
    storeSent(3);
    open(peer);
    WQEmojiDataManager& emoji = WQEmojiDataManager::sharedEmojiManager();
    emoji.waitForBuilds();
    settle();
    ASSERT_FALSE(emoji.emojiGroupArray().isEmpty()) << "the groups came before the keyboard showed";
    WQMT_ScrollViewController* container = screen->container();
    QWidget* root = screen->view();
    EXPECT_TRUE(root->findChildren<WQEmojiMenuView*>().isEmpty()) << "the emoji keyboard waits for 表情";
    EXPECT_TRUE(root->findChildren<RVVoiceRecorderView*>().isEmpty())
        << "the voice panel waits for its button";
    EXPECT_TRUE(root->findChildren<WQMoreMenuView*>().isEmpty()) << "the more panel waits for 更多";
    WQMessageInputView* bar = container->messageInputView();
    // What the field would send.
    const auto composed = [bar] {
        return WQComposerTextRules::messageContent(bar->inputTextView()->attributedText(),
                                                   bar->emojiFetchList(), std::nullopt);
    };
    // An open panel rests on the home indicator's allowance.
    const int bottom = window->height() - int(container->bottomAllowance());

    // 表情 tapped with a word typed: the keyboard shows the groups that came before it, and its
    // delete key.
    QTest::mouseClick(bar->inputTextView()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->inputTextView(), QStringLiteral("ok"));
    settle();
    ASSERT_EQ(composed(), QStringLiteral("ok"));
    QTest::mouseClick(bar->faceBtn(), Qt::LeftButton);
    settle(1);
    WQEmojiMenuView* keyboard = container->emojiMenuView();
    ASSERT_EQ(root->findChildren<WQEmojiMenuView*>(), QList<WQEmojiMenuView*>{keyboard});
    EXPECT_TRUE(keyboard->isVisible());
    EXPECT_EQ(bottomInWindow(keyboard, window), bottom);
    EXPECT_EQ(keyboard->mapTo(window, QPoint()).y(), bottomInWindow(bar, window))
        << "the keyboard sits right under the bar";
    ASSERT_FALSE(keyboard->emojiGroupData().isEmpty()) << "the groups that came first";
    ASSERT_NE(keyboard->emojiCell(), nullptr);
    EXPECT_TRUE(keyboard->emojiCell()->deleteButton()->isVisible());
    UICollectionView* grid = keyboard->emojiCell()->collectionView();
    ASSERT_FALSE(keyboard->emojiGroupData().first()->data.isEmpty());
    const QString faceName = keyboard->emojiGroupData().first()->data.first()->emojiName;
    const QRectF face = grid->frameForItemAtIndexPath(IndexPath::forItem(0, 1));
    QTest::mouseClick(grid, Qt::LeftButton, {}, (face.center() - grid->contentOffset()).toPoint());
    processEvents();
    const QString withFace = composed();
    EXPECT_TRUE(withFace.startsWith(QStringLiteral("ok")) && withFace.contains(faceName))
        << "a face reaches the field: " << withFace.toStdString();

    // Groups built while the keyboard shows reach it: the face just used is in the recent row.
    emoji.updateRecentEmoji();
    emoji.waitForBuilds();
    processEvents();
    EXPECT_EQ(keyboard->emojiGroupData(), emoji.emojiGroupArray());
    const auto recent = keyboard->emojiGroupData().first()->recentData;
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first()->emojiName, faceName);

    QTest::mouseClick(keyboard->emojiCell()->deleteButton(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(composed(), QStringLiteral("ok")) << "the delete key takes the face back whole";
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(keyboard->emojiCell()->deleteButton(), Qt::LeftButton);
        processEvents();
    }
    EXPECT_EQ(composed(), QString());
    EXPECT_FALSE(keyboard->emojiCell()->deleteButton()->isVisible()) << "nothing left to delete";

    // The voice button from the keyboard: the panel is laid out where it rests open, its 按住说话
    // is a stop, and its recordings reach the chat.
    QApplication::setActiveWindow(window);
    UIKeyboardNavigation::shared().focus({bar->audioBtn(), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle(1);
    EXPECT_EQ(container->textViewInputViewType(), WQMT_InputBarController::kVoice);
    auto* voice = qobject_cast<RVVoiceRecorderView*>(container->voiceRecordView());
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(root->findChildren<RVVoiceRecorderView*>().size(), 1);
    EXPECT_TRUE(voice->isVisible());
    EXPECT_FALSE(keyboard->isVisible()) << "the emoji keyboard closed";
    EXPECT_EQ(voice->size(), QSize(window->width(), int(WQMT_ScrollViewController::kPanelHeight)));
    EXPECT_EQ(bottomInWindow(voice, window), bottom);
    EXPECT_EQ(voice->recordView()->geometry().center(), voice->rect().center()) << "按住说话 in the middle";
    const auto stops = UIKeyboardNavigation::focusOrder(window);
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_EQ(stops.last().widget, voice->recordView()) << "按住说话 is the last stop, below the bar";
    // Tab from 语音 passes through the field on its way to 按住说话: the panel stays open.
    ASSERT_EQ(UIKeyboardNavigation::shared().current().widget, bar->audioBtn());
    bool passedTheField = false;
    for (qsizetype step = 0;
         step < stops.size() && UIKeyboardNavigation::shared().current().widget != voice->recordView();
         ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        processEvents();
        passedTheField = passedTheField || QApplication::focusWidget() == bar->inputTextView();
        ASSERT_EQ(container->textViewInputViewType(), WQMT_InputBarController::kVoice)
            << "closed at Tab " << step + 1;
    }
    EXPECT_TRUE(passedTheField);
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, voice->recordView());
    EXPECT_EQ(container->textViewInputViewType(), WQMT_InputBarController::kVoice);
    // Back to the field, and a click on it: the keyboard takes the panel's place, as from a tap
    // on a field without the focus. 语音 then opens the panel again.
    for (qsizetype step = 0; step < stops.size() && QApplication::focusWidget() != bar->inputTextView();
         ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), bar->inputTextView());
    EXPECT_EQ(container->textViewInputViewType(), WQMT_InputBarController::kVoice);
    QTest::mouseClick(bar->inputTextView()->viewport(), Qt::LeftButton);
    settle(1);
    EXPECT_EQ(container->textViewInputViewType(), WQMT_InputBarController::kKeyboard);
    EXPECT_FALSE(voice->isVisible());
    EXPECT_TRUE(bar->inputTextView()->hasFocus());
    UIKeyboardNavigation::shared().focus({bar->audioBtn(), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle(1);
    ASSERT_TRUE(voice->isVisible());
    EXPECT_EQ(UIAccessibilityAudit::report(window), QString());
    ASSERT_TRUE(voice->beginRecordBlock && voice->cancelRecordBlock);
    const qsizetype rows = bubbles().size();
    voice->beginRecordBlock();
    settle(0.7);
    EXPECT_EQ(bubbles().size(), rows + 1) << "the recording's placeholder row";
    voice->cancelRecordBlock();
    settle(0.5);
    EXPECT_EQ(bubbles().size(), rows) << "a cancelled recording takes it back";
    UIKeyboardNavigation::shared().focus({voice->recordView(), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle(1);
    EXPECT_FALSE(voice->isVisible());
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, bar->audioBtn())
        << "Escape gives the focus back to the voice button";

    // 更多 tapped: the more panel shows its items, and a tap on one reaches the chat.
    QList<quint64> chosen;
    QObject::connect(container, &WQMT_ScrollViewController::moreMenuItemTapped, container,
                     [&](const WQMoreMenuItem& item) { chosen << item.type; });
    QTest::mouseClick(bar->moreBtn(), Qt::LeftButton);
    settle(1);
    WQMoreMenuView* more = container->moreMenuView();
    EXPECT_EQ(root->findChildren<WQMoreMenuView*>().size(), 1);
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(bottomInWindow(more, window), bottom);
    WQMoreMenuCell* file = nullptr;
    int items = 0;
    for (UICollectionViewCell* cell : more->collectionView()->visibleCells()) {
        auto* slot = qobject_cast<WQMoreMenuCell*>(cell);
        if (slot && slot->item()) {
            ++items;
            file = slot->item()->type == WQMoreMenuItem::File ? slot : file;
        }
    }
    EXPECT_EQ(items, 4);
    ASSERT_NE(file, nullptr);
    QTest::mouseClick(file, Qt::LeftButton, {}, file->rect().center());
    settle(0.5);
    EXPECT_EQ(chosen, QList<quint64>{WQMoreMenuItem::File});
}
