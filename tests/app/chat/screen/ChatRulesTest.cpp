// The chat screen's pure rules: which long-press items a message offers, the recall window,
// the back-button badge, the time rows of a page and the anchors of history and sync loads.
#include "ChatConversation.h"
#include "RVContactItem.h"
#include "RVMenuCtlView.h"
#include "RVMessageItem.h"
#include "WQChatHistoryAnchors.h"
#include "WQChatMenuRules.h"
#include "WQChatPartnerActions.h"
#include "WQMT_BaseChatController.h"

#include <gtest/gtest.h>

namespace {

using Message = std::shared_ptr<RVMessageItem>;
using Rows = QList<Message>;

// Ages in the cases below are subtracted from this fixed second, and the menu rule is given it as
// the present, so the edge of the recall window is tested exactly, without a clock.
constexpr qint64 kNow = 1'700'000'000;

// The default age of 10 seconds lies inside the recall window, so a case that says nothing of age
// is one where recall is still possible. The guid is made from the type alone: two messages of one
// type share it, which does no harm while each case looks at a single message.
Message message(quint64 type, bool mine, qint64 age = 10, qint64 translate = 0) {
    auto m = std::make_shared<RVMessageItem>();
    m->msgType = type;
    m->isMyMsg = mine;
    m->msgTime = kNow - age;
    m->voiceTranslateStatus = translate;
    m->guid = QStringLiteral("g%1").arg(type);
    return m;
}

// A message of mine that did not go.
Message failed(quint64 type, qint64 age = 10) {
    // Status 1 is what makes it failed. It is always the user's own, as only an outgoing message
    // can fail to go.
    Message m = message(type, true, age);
    m->status = 1;
    return m;
}

// A msgid of 0 stands for a row the server has not numbered, and the anchor rules must never take
// it for a position. Category 0 is a message, 1 a time row and 2 a notice such as a recall note,
// which also gets type 120.
Message row(qint64 msgid, bool mine = false, bool read = true, quint64 category = 0) {
    auto m = std::make_shared<RVMessageItem>();
    m->msgid = msgid;
    m->isMyMsg = mine;
    m->isRead = read;
    m->msgType = category == 2 ? 120 : 0;
    m->setCategoryType(category);
    return m;
}

// Carries msgid 0 like an unsent message, so only its category tells the two apart.
Message timeRow() {
    return row(0, false, true, 1);
}

// The guid spells the second, so the order of a finished page can be read straight from its guids.
Message at(qint64 seconds) {
    auto m = std::make_shared<RVMessageItem>();
    m->msgTime = seconds;
    m->guid = QString::number(seconds);
    return m;
}

} // namespace

// The lists are compared with their order, so a button that changes place in the menu fails here
// just like one that is missing.
TEST(ChatRules, LongPressItemsFollowKindOwnershipAndWindow) {
    struct Case {
        const char* name;
        Message message;
        bool earpiece;
        QList<RVMenuCtlView::ItemType> items;
    };
    using M = RVMenuCtlView;
    // The first two cases fix the window: 299 seconds still offers recall, 300 no longer does. For
    // voice, the fourth argument is the conversion state: 1 (converting) and 2 (converted) take
    // Translate away, while 0, 3 and 4 offer it, so an empty or failed conversion can be tried
    // again.
    const Case cases[] = {
        {"own text 299 s old", message(0, true, 299), false, {M::Copy, M::Revoke}},
        {"own text 300 s old", message(0, true, 300), false, {M::Copy}},
        {"received text", message(0, false), false, {M::Copy}},
        {"received picture", message(3, false), false, {}},
        {"own picture in window", message(3, true), false, {M::Revoke}},
        {"own location, file, video", message(6, true), false, {M::Revoke}},
        {"received voice, speaker, never converted",
         message(5, false, 10, 0),
         false,
         {M::AudioBack, M::Translate}},
        {"received voice, earpiece", message(5, false, 10, 0), true, {M::AudioOut, M::Translate}},
        {"voice converting", message(5, false, 10, 1), false, {M::AudioBack}},
        {"voice converted", message(5, false, 10, 2), false, {M::AudioBack}},
        {"voice empty result", message(5, false, 10, 3), false, {M::AudioBack, M::Translate}},
        {"voice failed", message(5, false, 10, 4), false, {M::AudioBack, M::Translate}},
        {"own voice in window", message(5, true, 10, 0), true, {M::AudioOut, M::Translate, M::Revoke}},
        {"revoke note", message(120, true), false, {}},
        // Nothing of a failed message is on the server: no recall, but resend and delete.
        {"own failed text", failed(0), false, {M::Copy, M::Resend, M::Delete}},
        {"own failed file", failed(6), false, {M::Resend, M::Delete}},
        {"own failed picture, long ago", failed(3, 3000), false, {M::Resend, M::Delete}},
        {"own failed voice", failed(5), false, {M::AudioBack, M::Translate, M::Resend, M::Delete}},
        {"time row", timeRow(), false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WQChatMenuRules::menuItemTypes(*c.message, kNow, c.earpiece), c.items) << c.name;
    }
}

TEST(ChatRules, UnreadBadgeTextAndWidth) {
    // The width follows the length of the text: 22 for one digit, 30 for two, 42 once the count
    // passes 99 and the text stops growing. The plus sign is the full-width character, so an ASCII
    // one would not match.
    const QList<std::tuple<int, QString, int>> cases{{1, "1", 22},   {9, "9", 22},      {10, "10", 30},
                                                     {99, "99", 30}, {100, "99＋", 42}, {1000, "99＋", 42}};
    for (const auto& [count, text, width] : cases) {
        const auto badge = WQChatNavigationBar::unreadBadge(count);
        EXPECT_EQ(badge.first, text) << count;
        EXPECT_EQ(badge.second, width) << count;
    }
}

TEST(ChatRules, PageGetsTimeRowsOldestFirst) {
    // A page comes newest first: gaps of 119 s share a row, 120 s get one.
    const Rows page{at(1239), at(1119), at(1000)};
    // The page is turned round as the time rows go in. 1000 is the oldest and gets a row; 1119 is
    // 119 seconds later and shares it; 1239 is 120 seconds after 1119 and gets its own. The gap is
    // measured from the message before, not from the last time row.
    const Rows rows = ChatConversation::withTimeRows(page);
    QStringList shape;
    for (const Message& m : rows) {
        shape << (m->categoryType() == 1 ? QStringLiteral("T") : m->guid);
    }
    EXPECT_EQ(shape.join(' '), "T 1000 1119 T 1239");
    // An empty page must not gain a lone time row.
    EXPECT_TRUE(ChatConversation::withTimeRows({}).isEmpty());
}

TEST(ChatRules, ServerHistoryAnchor) {
    // The ids are out of order on purpose: the smallest, 35, is neither the first nor the last, so
    // taking the smallest and taking the top-most give different answers.
    const Rows rows{timeRow(), row(0, true, false), row(40), row(35), row(50)};
    EXPECT_EQ(WQChatHistoryAnchors::historyAnchorMsgid({}, false), 0);
    // Before any server page: the smallest positive msgid; after: the top-most message row.
    EXPECT_EQ(WQChatHistoryAnchors::historyAnchorMsgid(rows, false), 35);
    // The top-most message row is the unsent one, so its 0 is the answer; the rule does not look
    // further down for a numbered row.
    EXPECT_EQ(WQChatHistoryAnchors::historyAnchorMsgid(rows, true), 0);
    // 40 is on top and wins although 35 is smaller.
    EXPECT_EQ(WQChatHistoryAnchors::historyAnchorMsgid({timeRow(), row(40), row(35)}, true), 40);
    // With no positive msgid there is nothing to anchor on, and the answer is 0.
    EXPECT_EQ(WQChatHistoryAnchors::historyAnchorMsgid({timeRow(), row(0, true, false)}, false), 0);
}

TEST(ChatRules, SyncAnchorSkipsUnsentRowsAndFollowsReceivedOnes) {
    struct Case {
        const char* name;
        Rows rows;
        qint64 anchor;
    };
    // An own message still unread gives its msgid less one, so the sync covers it again: 20 gives
    // 19. Once read it gives 20 itself. A msgid of 0 is passed over first, or the same step would
    // give -1; the case with 0 and 30 therefore gives 29. Received rows further down can only
    // raise the anchor: 10 rises to 15, and 30 passes over 25 and rises to 31.
    const Case cases[] = {
        {"received first", {timeRow(), row(10), row(12, true), row(15)}, 15},
        {"own unread first asks for itself again", {timeRow(), row(20, true, false), row(18, true)}, 19},
        {"own read first", {timeRow(), row(20, true, true)}, 20},
        {"own unsent row never gives -1", {timeRow(), row(0, true, false), row(30, true, false)}, 29},
        {"only unsent rows", {timeRow(), row(0, true, false)}, 0},
        {"received rows below the anchor do not lower it", {row(30), row(25), row(31)}, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WQChatHistoryAnchors::syncAnchorMsgid(c.rows), c.anchor) << c.name;
    }
}

// The scan counts rows of every kind. Fifteen rows without a msgid, unsent messages and time rows
// in turn, fill it and push 99 just outside, so nothing is found and the answer is 0.
TEST(ChatRules, ReadScanLooksAtTheLastFifteenRows) {
    Rows rows{row(99)};
    for (int i = 0; i < 15; ++i) {
        rows.append(i % 2 ? timeRow() : row(0, true, false));
    }
    EXPECT_EQ(WQChatHistoryAnchors::readScanMsgid(rows), 0);
    // A notice row with a msgid counts for the scan as a message would.
    rows.append(row(7, false, true, 2));
    EXPECT_EQ(WQChatHistoryAnchors::readScanMsgid(rows), 7);
}

TEST(ChatRules, MenuSizes) {
    using M = RVMenuCtlView;
    // Up to five items stand in a row, each adding 56 to a width of 8: two give 120, three 176,
    // five 288. Seven items wrap into a second row, which adds 72 to the height of 77, and ten
    // fill both rows, so their size is the same as for seven.
    const QList<std::tuple<QList<M::ItemType>, int, int>> cases{
        {{M::Copy, M::Revoke, M::Delete}, 176, 77},
        {{M::Copy, M::Forward, M::Share, M::Collect, M::Revoke, M::Delete, M::Translate}, 288, 149},
        {{M::Copy, M::Forward, M::Share, M::Collect, M::Revoke, M::Delete, M::Translate, M::AudioBack,
          M::AudioOut, M::Muti},
         288,
         149},
        {{M::Copy, M::Forward}, 120, 77},
    };
    for (const auto& [types, width, height] : cases) {
        QWidget screen;
        screen.resize(375, 812);
        auto* menu = new RVMenuCtlView;
        menu->setupItemTypes(types);
        menu->setSuperView(&screen, QRectF(100, 400, 100, 40));
        EXPECT_EQ(menu->size(), QSize(width, height)) << types.size() << " items";
        menu->hideMenuCtlView(false);
    }
}

// The menu is centred on the bubble, 6 points away from it: a centre of 150 less half of 176 gives
// 62, and 400 - 77 - 6 gives 317. Without room above it opens at 60 + 40 + 6 = 106. At the right
// edge it is held to 375 - 176 - 8 = 191. When neither side has room, its top goes to half the
// screen's height, 812 / 2 = 406.
TEST(ChatRules, MenuPlacementAboveBelowAndAtTheEdges) {
    struct Case {
        const char* name;
        QRectF target;
        int left;
        int top;
        const char* arrow;
    };
    // Three items: 176 x 77.
    const Case cases[] = {
        {"above the bubble", QRectF(100, 400, 100, 40), 62, 317, "icon_menu_ctl_arrow_down"},
        {"near the top opens below", QRectF(100, 60, 100, 40), 62, 106, "icon_menu_ctl_arrow_up"},
        {"left edge keeps 8 points", QRectF(0, 400, 20, 40), 8, 317, "icon_menu_ctl_arrow_down"},
        {"right edge ends 8 points in", QRectF(340, 400, 30, 40), 191, 317, "icon_menu_ctl_arrow_down"},
        {"no room anywhere goes to the middle", QRectF(100, 60, 100, 700), 62, 406, "icon_menu_ctl_arrow_up"},
    };
    for (const Case& c : cases) {
        QWidget screen;
        screen.resize(375, 812);
        auto* menu = new RVMenuCtlView;
        menu->setupItemTypes({RVMenuCtlView::Copy, RVMenuCtlView::Revoke, RVMenuCtlView::Delete});
        menu->setSuperView(&screen, c.target);
        EXPECT_EQ(menu->pos(), QPoint(c.left, c.top)) << c.name;
        EXPECT_EQ(menu->arrowImageName(), QString::fromLatin1(c.arrow)) << c.name;
        menu->hideMenuCtlView(false);
    }
}

// What the bar's 拨打电话 hands to the dialler of the number the contact sync stored.
TEST(ChatRules, PartnerNumberForTheDialler) {
    // Spaces, hyphens and brackets are dropped and a leading plus stays. Anything else makes the
    // whole number empty instead of being cut out, so "tel:138" does not become 138. Two digits
    // are too few and 22 too many.
    const struct {
        const char* stored;
        const char* dialled;
    } cases[] = {
        {"13800000003", "13800000003"},
        {"138 0000-0003", "13800000003"},
        {"(021) 6123 4567", "02161234567"},
        {"+86 138 0000 0003", "+8613800000003"},
        {"", ""},
        {"未填写", ""},
        {"12", ""},
        {"1380000000313800000003", ""},
        {"tel:138", ""},
        {"138;rm", ""},
    };
    ChatConversation conversation;
    // The actions object is made once, before there is a partner, and its answer changes with each
    // setChatUser below: it asks the conversation at every call and must not keep a number of its
    // own.
    WQChatPartnerActions actions(nullptr, &conversation);
    EXPECT_EQ(actions.phoneNumber(), QString()) << "no partner";
    for (const auto& c : cases) {
        auto partner = std::make_shared<RVContactItem>();
        partner->groupId = 10003;
        partner->phone = QString::fromUtf8(c.stored);
        conversation.setChatUser(partner);
        EXPECT_EQ(actions.phoneNumber(), QString::fromUtf8(c.dialled)) << c.stored;
    }
}
