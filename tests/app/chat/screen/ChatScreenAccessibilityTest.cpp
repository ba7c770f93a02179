// What a screen reader finds on the chat screen: the input panels only while one is open, and a
// message's text once, in its row.
#include "ChatScreenTestFixture.h"

#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "WQEmojiMenuView.h"
#include "WQMoreMenuView.h"

#include <QAccessible>

using namespace chat_screen_test;

namespace {

bool inTree(QWidget* view) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view);
    return element && !element->state().invisible;
}

} // namespace

// A closed panel rests below the window; it leaves the tree once its slide ends, and comes back
// when it opens again, also when another panel was opened during the slide.
TEST_F(ChatScreenTest, OnlyTheOpenInputPanelIsInTheTree) {
    open(peer);
    WQMT_ScrollViewController* container = screen->container();
    WQMT_InputBarController* bar = screen->inputBar();
    QWidget* emoji = container->emojiMenuView();
    QWidget* more = container->moreMenuView();
    QWidget* voice = container->voiceRecordView();
    const auto shown = [&] {
        QStringList names;
        for (const auto& [panel, name] : {std::pair{emoji, "emoji"}, {more, "more"}, {voice, "voice"}}) {
            if (inTree(panel)) {
                names << QLatin1String(name);
            }
        }
        return names.join(' ').toStdString();
    };
    EXPECT_EQ(shown(), "") << "closed at the start";

    const struct {
        const char* name;
        std::function<void()> open;
    } opens[] = {{"emoji", [&] { bar->didSendFaceAction(true); }},
                 {"more", [&] { bar->didSelectedMultipleMediaAction(true); }},
                 {"voice", [&] { bar->didSendVoiceAction(true); }}};
    for (const auto& c : opens) {
        c.open();
        settle(1);
        EXPECT_EQ(shown(), c.name);
        EXPECT_EQ(UIAccessibilityAudit::report(window), QString()) << c.name;
    }
    bar->resetInputView();
    settle(1);
    EXPECT_EQ(shown(), "") << "closed again";

    // Closed and opened again before the closing slide ends.
    bar->didSendFaceAction(true);
    settle(1);
    bar->resetInputView();
    bar->didSendFaceAction(true);
    settle(1);
    EXPECT_EQ(shown(), "emoji");
    EXPECT_EQ(emoji->mapTo(window, QPoint(0, emoji->height())).y(),
              window->height() - int(container->bottomAllowance()))
        << "the panel sits at the bottom";
}

// The row says sender, text and time; its bubble and the bubble's label say nothing again.
TEST_F(ChatScreenTest, AMessagesTextIsReadOnceInItsRow) {
    storeSent(3);
    open(peer);
    for (const QString& text : {QStringLiteral("消息 1"), QStringLiteral("消息 3")}) {
        const QStringList found = testing_support::elementsSaying(screen->messageTableView(), text);
        ASSERT_EQ(found.size(), 1) << found.join(" | ").toStdString();
        EXPECT_TRUE(found.first().startsWith(QStringLiteral("ListItem '"))) << found.first().toStdString();
    }
}

// The side list of recent conversations, scrolled out to the left, is not in the tree; scrolled
// in, it is.
TEST_F(ChatScreenTest, TheSideListIsInTheTreeOnlyWhileScrolledIn) {
    open(peer);
    UITableView* sideList = screen->container()->chatlistTableView();
    const QStringList found = testing_support::elementsSaying(window, QStringLiteral("客服小蓝"));
    EXPECT_EQ(found, QStringList{QStringLiteral("StaticText '客服小蓝'")}) << "the title only";
    EXPECT_FALSE(inTree(sideList));
    screen->container()->tableViewContainer()->setContentOffset(QPointF(0, 0));
    settle();
    EXPECT_TRUE(inTree(sideList));
    screen->container()->tableViewContainer()->setContentOffset(
        QPointF(WQMT_ScrollViewController::kSideListWidth, 0));
    settle();
    EXPECT_FALSE(inTree(sideList));
}
