/*
 * Binds text message rows as the chat's table does and checks what a person sees, taps and hears:
 * the quote and text, the bubble's place, where links lead, and the name given to a screen reader.
 * Rows are made by one helper, which measures the height before it binds and shows the row. Taps
 * and pushes run under a virtual clock, so the test advances it before reading their outcome. The
 * name tests bind one row again and again to tell a real change from a mere reload. The last test
 * waits for background work on a long text, first its size and then its layout.
 */
#include "BubbleTestFixture.h"
#include "FakeGestureDelegate.h"

#include "Clock.h"
#include "RVChatCache.h"
#include "RVControllerPushHelper.h"
#include "RVDateHelper.h"
#include "RVMessageKind.h"
#include "RVNavigationController.h"
#include "RVScreenRegistry.h"
#include "RichTextFrame.h"
#include "ScreenChecks.h"
#include "UIAccessibility.h"
#include "UIImageView.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "WQMessageOfTextCell.h"
#include "WQStretchableImageView.h"
#include "WQTableViewCellUtility.h"

#include <QAccessible>
#include <QTest>

using namespace bubbles_test;
using testing_support::processEvents;

namespace {

// A text row laid out at its own row height.
std::unique_ptr<WQMessageOfTextCell> boundTextRow(const Message& m, qint64 chatType) {
    // The height comes from the same message and chat type the row is then bound with, so the
    // layout is checked at the size measured for it. The row must be shown too: a widget's
    // isVisible() stays false until it is, whatever the bind decided about its labels.
    auto cell = std::make_unique<WQMessageOfTextCell>();
    cell->setGeometry(0, 0, 375, int(WQTableViewCellUtility::heightForRowWithMessage(*m, chatType)));
    cell->configChateMessageCell(m, IndexPath::forRow(0, 0), chatType, false);
    cell->show();
    processEvents();
    return cell;
}

} // namespace

class TextBubbleTest : public BubbleTest {};

TEST_F(TextBubbleTest, ShowsTheDisplayTextAndTheQuoteAbove) {
    // The quote travels in the message's own content, ahead of the answer, so the row has to split
    // the two; a brace in the text label would be a piece of the segment left unparsed.
    const QString quote = quoteSegment("90001", "123", "1700000000", QStringLiteral("今天发货吗"));
    auto m = message(0, false, quote + QStringLiteral("已经发了"));
    auto row = boundTextRow(m, 1);
    EXPECT_EQ(row->labelMessageContent()->text(), QStringLiteral("已经发了"));
    EXPECT_FALSE(row->labelMessageContent()->text().contains(QLatin1Char('{')));
    EXPECT_TRUE(row->labelApplyMessageContent()->isVisible());
    EXPECT_TRUE(row->labelApplyMessageContent()->text().endsWith(QStringLiteral("\n今天发货吗")));
    EXPECT_LT(row->labelApplyMessageContent()->geometry().bottom(),
              row->labelMessageContent()->geometry().top())
        << "the quote hangs from the bubble's top, the text stands on its bottom";

    auto plain = message(0, false, QStringLiteral("没有引用"));
    // The same row goes on to a message without a quote, so the quote label left by the first one
    // has to be hidden by the reuse or the bind.
    row->prepareForReuse();
    row->configChateMessageCell(plain, IndexPath::forRow(0, 0), 1, false);
    EXPECT_FALSE(row->labelApplyMessageContent()->isVisible());
}

TEST_F(TextBubbleTest, AlignmentAndPlacementFollowTheMeasuredSizes) {
    // Eighty characters in a bubble of at most 249 points would leave about 3 points each, so this
    // text must wrap.
    const QString longText = QString(80, QChar(0x6f9c));
    struct LayoutCase {
        const char* what;
        QString content;
        bool mine;
        qint64 chatType;
        TextAlignment alignment;
        int originY;
        int bubbleTop;
    };
    // A single line is centred and set 3 points down; several lines, or any text under a quote,
    // start at the left and at 0. Only someone else's message in a group has its bubble lower, at
    // 26 instead of 8.
    const LayoutCase cases[] = {
        {"one line of mine", QStringLiteral("好"), true, 1, TextAlignment::Center, 3, 8},
        {"several lines", longText, false, 1, TextAlignment::Left, 0, 8},
        {"someone else in a group", QStringLiteral("好"), false, 2, TextAlignment::Center, 3, 26},
        {"mine in a group", QStringLiteral("好"), true, 2, TextAlignment::Center, 3, 8},
        {"a short quote over a short text",
         quoteSegment("1", "1", "1700000000", QStringLiteral("嗯")) + QStringLiteral("好"), false, 1,
         TextAlignment::Left, 0, 8},
    };
    const int maxBubble = 375 - 126;
    for (const LayoutCase& c : cases) {
        auto row = boundTextRow(message(0, c.mine, c.content), c.chatType);
        EXPECT_EQ(row->labelMessageContent()->textAlignment(), c.alignment) << c.what;
        EXPECT_EQ(row->labelMessageContent()->origin_y(), c.originY) << c.what;
        EXPECT_EQ(row->messageBackgroudView()->geometry().top(), c.bubbleTop) << c.what;
        EXPECT_LE(row->messageBackgroudView()->width(), maxBubble) << c.what;
        const QRect bubble = row->messageBackgroudView()->geometry();
        const QRect avatar = row->avatorView()->geometry();
        if (c.mine) {
            // QRect::right() is the last pixel inside, left + width - 1, so 1 is added to get the
            // true edge: a bubble at 0 that is 10 wide has right() 9 and ends at 10. The gap to
            // the avatar is 5 on both sides.
            EXPECT_EQ(bubble.right() + 1, avatar.left() - 5) << c.what;
        } else {
            EXPECT_EQ(bubble.left(), avatar.right() + 1 + 5) << c.what;
        }
    }
}

TEST_F(TextBubbleTest, LinksOpenTheWebPageOrDialAndTheQuoteReports) {
    // Stands in for the web page: it notes the address asked for and gives an empty controller to
    // push, so a page opened shows both in the list and on the navigation stack.
    QStringList pages;
    RVScreenRegistry::registerScreen(RVControllerPushHelper::kWebViewScreen, [&pages](const QString& url) {
        pages << url;
        return new UIViewController;
    });
    VirtualTimeScope time;
    UIWindow window;
    auto* navigation = new RVNavigationController(new UIViewController);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
    // The opener is shared by the whole process, and the checks below count its addresses from the
    // first, so it starts empty and is emptied again at the end.
    UrlOpener::shared().reset();

    auto m = message(0, false,
                     quoteSegment("1", "77", "1700000000", QStringLiteral("看 http://a.cn")) +
                         QStringLiteral("打 138 0000 0001 或看 https://lanxu.example/goods?id=5"));
    auto row = boundTextRow(m, 1);
    RecordingCellDelegate delegate;
    row->setGestureDelegate(&delegate);

    // The label's callback is called directly, so these steps check where a link of each type
    // leads, not how links are found in the text.
    row->kzEmojiLabelDidSelectLink(row->labelMessageContent(),
                                   QStringLiteral("https://lanxu.example/goods?id=5"),
                                   KzEmojiLabelLinkType::URL);
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(pages, QStringList{QStringLiteral("https://lanxu.example/goods?id=5")});
    EXPECT_EQ(navigation->viewControllers().size(), 2);
    // Written without a scheme, a link opens as https.
    row->kzEmojiLabelDidSelectLink(row->labelMessageContent(), QStringLiteral("www.example.com"),
                                   KzEmojiLabelLinkType::URL);
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(pages.value(1), QStringLiteral("https://www.example.com"));
    // Back to one page, so that the count after the email link shows whether that link opened
    // another.
    pages.removeLast();

    row->kzEmojiLabelDidSelectLink(row->labelMessageContent(), QStringLiteral("138 0000 0001"),
                                   KzEmojiLabelLinkType::PhoneNumber);
    // The spaces in the number are dropped before it is dialled.
    EXPECT_EQ(UrlOpener::shared().openedURLs(), QList<QUrl>{QUrl(QStringLiteral("tel:13800000001"))});
    // A landline's digits are dialled as written, never read as an address.
    row->kzEmojiLabelDidSelectLink(row->labelMessageContent(), QStringLiteral("010 1234 5670"),
                                   KzEmojiLabelLinkType::PhoneNumber);
    EXPECT_EQ(UrlOpener::shared().openedURLs().value(1).toString().toStdString(), "tel:01012345670");

    row->kzEmojiLabelDidSelectLink(row->labelMessageContent(), QStringLiteral("a@b.cn"),
                                   KzEmojiLabelLinkType::Email);
    // An email link leads nowhere: still one page, and still the two numbers dialled.
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(UrlOpener::shared().openedURLs().size(), 2);

    QWidget* quote = row->labelApplyMessageContent();
    QTest::mouseClick(quote, Qt::LeftButton, {}, quote->rect().center());
    Clock::advance(1);
    // The report carries the guid of the message that was tapped, the one holding the quote.
    EXPECT_EQ(delegate.reports, QStringList{QStringLiteral("quote:") + m->guid});
    // The registered factory holds a reference to the local list of pages, so it must go before
    // the test returns.
    RVScreenRegistry::unregisterScreen(RVControllerPushHelper::kWebViewScreen);
    UrlOpener::shared().reset();
}

// A message row reads as its chat-list row does: who, what, when and, for one's own, how it went.
TEST_F(TextBubbleTest, ARowReadsLikeAChatListRow) {
    struct Case {
        bool mine;
        RVMessageStatus status;
        QString ending;
    };
    for (const Case& c :
         {Case{true, RVMessageStatus::Failed, QStringLiteral("，发送失败")},
          Case{true, RVMessageStatus::Sent, QString()}, Case{false, RVMessageStatus::Sent, QString()}}) {
        auto m = message(0, c.mine, QStringLiteral("今天发货吗"));
        m->msgTime = 1700000000;
        m->status = quint64(c.status);
        auto row = boundTextRow(m, 1);
        const QString name = QAccessible::queryAccessibleInterface(row.get())->text(QAccessible::Name);
        // Taken from the helper rather than written out, so the check does not depend on how a
        // time is worded or on the time zone.
        const QString time = RVDateHelper::cellDisplayTime(QStringLiteral("1700000000"));
        EXPECT_TRUE(name.startsWith(c.mine ? QStringLiteral("我，") : QString())) << name.toStdString();
        // The comma ahead of the text asks for a part before it, so a sender is required on both
        // sides of the chat.
        EXPECT_TRUE(name.contains(QStringLiteral("，今天发货吗，") + time)) << name.toStdString();
        EXPECT_TRUE(name.endsWith(time + c.ending)) << name.toStdString();
    }
}

// Binding a row copies none of its text into its name: the name's parts hold what the bubble says
// as it is, and are joined only when a reader asks, into what the row has always said. A row bound
// again as it was (the table reloads when a long text's size comes) tells no change; what changes
// in it (its send state, a resend's outcome, another message in the reused row) is heard and told.
TEST_F(TextBubbleTest, ARowsNameIsJoinedOnlyWhenAReaderAsks) {
    testing_support::AccessibleEvents told;
    // Six characters a thousand times over, 6000 in all.
    const QString text = QStringLiteral("[微笑]好的").repeated(1000);
    auto m = message(0, true, text);
    m->msgTime = 1700000000;
    m->status = quint64(RVMessageStatus::Sent);
    auto row = boundTextRow(m, 1);
    // Asks through the accessibility interface, as a screen reader does; the widget's own
    // accessibleName() gives only what was set on it, which is why it can be empty below while
    // this is not.
    const auto heard = [&] {
        return QAccessible::queryAccessibleInterface(row.get())->text(QAccessible::Name);
    };
    const auto said = [](const QStringList& parts) { return parts.join(QStringLiteral("，")); };
    const QString time = RVDateHelper::cellDisplayTime(QStringLiteral("1700000000"));

    EXPECT_TRUE(row->accessibleName().isEmpty()) << "a name was joined at bind";
    const QStringList parts = UIAccessibility::nameParts(row.get());
    ASSERT_EQ(parts, QStringList({QStringLiteral("我"), text, time}));
    // Equal text would not be enough: isSharedWith() is true only while both strings use the same
    // buffer, so a copy made anywhere on the way fails here.
    EXPECT_TRUE(parts[1].isSharedWith(row->messageBackgroudView()->accessibleName()))
        << "the text was copied";
    EXPECT_EQ(heard(), said(parts));

    // Drops what the first bind told, so the counts below start from the second.
    told.clear();
    row->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(told.countFor(QAccessible::NameChanged, row.get()), 0)
        << "a row bound as it was told of a change";
    EXPECT_EQ(heard(), said(parts));

    m->status = quint64(RVMessageStatus::Failed);
    row->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(told.countFor(QAccessible::NameChanged, row.get()), 1);
    EXPECT_EQ(heard(), said(parts + QStringList{QStringLiteral("发送失败")}));

    // Resent: the row shows it sent, and the news is said after what the row says until it is
    // bound again.
    m->status = quint64(RVMessageStatus::Sent);
    // The bind comes before the announcement, since a bind clears the news, as the last bind of
    // this message shows.
    row->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    row->announceResendOutcome(true);
    EXPECT_EQ(heard(), said(parts + QStringList{QStringLiteral("已发送")}));
    row->announceResendOutcome(false);
    EXPECT_EQ(heard(), said(parts + QStringList{QStringLiteral("已发送")})) << "a failure adds nothing";
    row->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(heard(), said(parts));

    auto other = message(0, false, QStringLiteral("收到"));
    row->prepareForReuse();
    row->configChateMessageCell(other, IndexPath::forRow(1, 0), 1, false);
    // This message is given no time, so the name has just two parts, and anything more would be
    // left over from the message before.
    EXPECT_EQ(heard(), QStringLiteral("对方，收到")) << "the reused row says the message it shows now";
}

// A long text is laid out away from the window's thread once its size is known; the layout goes
// to the label that waits for it, without the row being bound again.
TEST_F(TextBubbleTest, ALongTextsLayoutReachesItsLabelWithoutABind) {
    auto m = message(0, false, QStringLiteral("你好[微笑]，订单已发货。\n").repeated(200));
    auto row = boundTextRow(m, 1);
    KzEmojiLabel* label = row->labelMessageContent();
    // Read from the label rather than the message, because the size is looked up by the text that
    // was measured, together with the width.
    const QString text = std::get<QString>(label->emojiText());
    ASSERT_GT(text.size(), RVChatCache::kLongText);
    const int width = WQTableViewCellUtility::textMaxWidth();
    ASSERT_TRUE(
        testing_support::waitFor([&] { return RVChatCache::shared().hasSizeCacheWithFont(text, width); }));

    // What the table does when the size comes.
    row->setGeometry(0, 0, 375, int(WQTableViewCellUtility::heightForRowWithMessage(*m, 1)));
    row->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    // No events have run since the bind, so a layout present already could only have been made
    // inside it.
    EXPECT_FALSE(label->attributedText()) << "laid out on the window's thread";
    ASSERT_TRUE(testing_support::waitFor([&] { return label->attributedText().has_value(); }));
    EXPECT_EQ(std::get<QString>(label->emojiText()), text);
    ASSERT_NE(label->layoutFrame(), nullptr);
    EXPECT_TRUE(label->layoutFrame()->shapesLinesOnDemand());
    // Lines are shaped only when needed, yet the frame must reach the end of the text, or its tail
    // would be cut off.
    EXPECT_EQ(label->layoutFrame()->visibleEnd(), label->text().size()) << "every line is laid out";
}
