// The contact picker against a real per-user store: its tabs, picking within the limit, the
// strip in the search bar, and the search by name, full pinyin and initials.
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVContactSearchCell.h"
#include "RVDatabaseManager.h"
#include "RVSearchBarView.h"
#include "RVSelectUsersFriendsCell.h"
#include "RVSelectUsersListHeader.h"
#include "RVSelectUsersListView.h"
#include "RVSelectUsersRecentCell.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UIImageView.h"
#include "UITableView.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "WQRecentContactCell.h"
#include "WQVagueSearchHelper.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <QTest>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A null name leaves the nickname unset, which differs from setting an empty one; the search test
// uses this for a contact without a name. The group id repeats the contact id, as in the chat rows
// that addContact() stores.
RVContactItem contactNamed(const QString& name, qint64 id = 1) {
    RVContactItem contact;
    contact.contactId = id;
    contact.groupId = id;
    if (!name.isNull()) {
        contact.setNickname(name);
    }
    return contact;
}

// Plays the picker's owner: it notes the size of each reported selection and names the controller
// on which alert() later looks for the limit alert.
struct Host : RVSelectUsersListViewDelegate {
    UIViewController* controller = nullptr;
    QList<int> reportedCounts;
    void selectUsersUpdate(const RVContactPtrList& selected) override {
        reportedCounts.append(int(selected.size()));
    }
    UIViewController* currentCtl() override { return controller; }
};

} // namespace

TEST(ContactSearchTest, NamesFullPinyinAndInitialsMatchAsTyped) {
    struct Row {
        QString name;
        QString key;
        bool found;
    };
    // A key has to fit one form of the name as a whole. "gsa" is found inside "zhangsan" across
    // the syllable border, but "zsan" mixes an initial with full pinyin and "张s" mixes a character
    // with an initial, so both fail. Case is ignored, and a null key finds nothing.
    const QList<Row> rows{
        {QStringLiteral("张三"), QStringLiteral("张"), true},
        {QStringLiteral("张三"), QStringLiteral("zs"), true},
        {QStringLiteral("张三"), QStringLiteral("ZS"), true},
        {QStringLiteral("张三"), QStringLiteral("zhang"), true},
        {QStringLiteral("张三"), QStringLiteral("zhangsan"), true},
        {QStringLiteral("张三"), QStringLiteral("gsa"), true},
        {QStringLiteral("张三"), QStringLiteral("zsan"), false},
        {QStringLiteral("张三"), QStringLiteral("张s"), false},
        {QStringLiteral("张三"), QStringLiteral("("), true},
        {QStringLiteral("张三"), QString(), false},
        {QStringLiteral("bob"), QStringLiteral("Bob"), true},
        {QStringLiteral("Bob"), QStringLiteral("bo"), true},
        {QString(), QStringLiteral("("), false},
        {QStringLiteral("一"), QStringLiteral("yi"), false},
        {QStringLiteral("一"), QStringLiteral("一"), true},
        {QStringLiteral("张三Tom"), QStringLiteral("Tom"), true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WQVagueSearchHelper::couldBeSearchFromItem(contactNamed(row.name), row.key), row.found)
            << row.name.toStdString() << " / " << row.key.toStdString();
    }
    // contactNamed() only calls setNickname(), so the initials are already derived by the time the
    // contact is searched. The Latin tail "Tom" adds nothing to them.
    EXPECT_EQ(contactNamed(QStringLiteral("张三Tom")).mSearchPinYinHead, QStringLiteral("zs"));
}

TEST(ContactSearchTest, TextsAndArraysMatchWithPinyinComputedOnTheSpot) {
    EXPECT_TRUE(
        WQVagueSearchHelper::judgeStrCanBeVagueSearchedFrom(QStringLiteral("李四"), QStringLiteral("ls")));
    EXPECT_TRUE(
        WQVagueSearchHelper::judgeStrCanBeVagueSearchedFrom(QStringLiteral("李四"), QStringLiteral("LISI")));
    EXPECT_FALSE(WQVagueSearchHelper::judgeStrCanBeVagueSearchedFrom(QString(), QStringLiteral("a")));
    // "li" finds 李四 through "lisi" and Lily through its own letters regardless of case. The
    // matches keep the order of the input.
    EXPECT_EQ(
        WQVagueSearchHelper::vagueSearchFromArray(
            {QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("Lily")}, QStringLiteral("li")),
        (QStringList{QStringLiteral("李四"), QStringLiteral("Lily")}));
    // An empty key yields an empty list, not the whole input.
    EXPECT_TRUE(WQVagueSearchHelper::vagueSearchFromArray({QStringLiteral("a")}, QString()).isEmpty());
}

TEST(ContactSearchTest, SearchRowColoursTheFirstLiteralOccurrenceOnly) {
    // Keeps just the runs with a colour set, so the checks below see the highlighted pieces and
    // not the plain text around them.
    const auto runs = [](const AttributedString& text) {
        QStringList coloured;
        for (const auto& run : text.runs()) {
            if (run.color) {
                coloured << run.text;
            }
        }
        return coloured;
    };
    EXPECT_EQ(runs(RVContactSearchCell::highlightedSearchKeyWithOriginalText(QStringLiteral("Tom Tom"),
                                                                             QStringLiteral("Tom"))),
              QStringList{QStringLiteral("Tom")});
    // Highlighting respects case although the search does not, so a row can be a match and still
    // show no coloured part.
    EXPECT_TRUE(runs(RVContactSearchCell::highlightedSearchKeyWithOriginalText(QStringLiteral("Tom"),
                                                                               QStringLiteral("tom")))
                    .isEmpty());
    EXPECT_TRUE(
        runs(RVContactSearchCell::highlightedSearchKeyWithOriginalText(QStringLiteral("张三"), QString()))
            .isEmpty());
}

class ContactPickerTest : public ::testing::Test {
protected:
    static constexpr int kUid = 10001;

    // Fills the store so that the two tabs differ: the friends tab should get 张三, 李四 and 王五, the
    // recent tab 张三, 李四 and 赵六. The other rows are there to be filtered out.
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        // Branch 1 (friends): 张三, 李四, 王五; branch 2 has nobody; 赵六 is only a recent chat.
        RVContactListBranchItem friends;
        friends.branchId = 1;
        friends.branchName = QStringLiteral("好友");
        friends.sort = 2;
        RVContactListBranchItem empty;
        empty.branchId = 2;
        empty.branchName = QStringLiteral("空");
        ASSERT_TRUE(RVContactListDBHelper::insertBranch(friends));
        ASSERT_TRUE(RVContactListDBHelper::insertBranch(empty));
        addContact(20001, QStringLiteral("张三"), 1, true);
        addContact(20002, QStringLiteral("李四"), 1, true);
        addContact(20003, QStringLiteral("王五"), 1, false);
        addContact(20004, QStringLiteral("赵六"), 0, true);
        RVChatListItem stranger; // a conversation of a contact the store does not hold
        stranger.groupId = stranger.contactId = 29999;
        ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(stranger));
        // A row of another category with no contact id set, which the recent tab must leave out.
        RVChatListItem notice;
        notice.groupId = 3;
        notice.categoryType = 1;
        ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(notice));
    }
    void TearDown() override {
        // The window goes first and queued events run next, so both happen while the database is
        // still open. A test that never called open() deletes a null pointer here, which does
        // nothing.
        delete window;
        processEvents();
        RVDatabaseManager::closeUserTableDatabase();
    }
    // Stores a contact and, if it is recent, a conversation with it. Adding the id to the base
    // time gives each conversation its own time, with higher ids newer: 20004 is the latest of
    // those SetUp() adds.
    void addContact(qint64 id, const QString& name, int branch, bool recent) {
        RVContactItem contact = contactNamed(name, id);
        contact.branchId = branch;
        ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(contact));
        if (recent) {
            RVChatListItem row;
            row.groupId = row.contactId = id;
            row.nickname = name;
            row.lastMsgTime = 1'700'000'000 + id;
            ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(row));
        }
    }
    // Builds the screen for the current profile, so a test that switches phones must call
    // setCurrent() first. A limit of 0 means no limit; `unable` lists contacts that are shown but
    // cannot be picked.
    void open(int limit, const RVContactPtrList& unable = {}) {
        window = new UIWindow();
        const DeviceProfile& profile = DeviceProfile::current();
        window->resize(profile.screenWidth, profile.screenHeight);
        // The controller is set on the host before the picker is built, since the picker receives
        // the host as its delegate and currentCtl() hands out this pointer.
        host.controller = new UIViewController();
        window->setRootViewController(host.controller);
        window->makeKeyAndVisible();
        picker = new RVSelectUsersListView(limit, {}, unable, &host, host.controller->view());
        picker->setGeometry(0, profile.topBarHeight(), profile.screenWidth,
                            profile.screenHeight - profile.topBarHeight());
        picker->show();
        // The friends list is not ready when the constructor returns, so tests may read it only
        // after this wait.
        ASSERT_TRUE(waitFor([&] { return picker->friendsLoaded(); }));
        processEvents();
    }
    // Finds the row by contact id, so the tests do not depend on how the recent list is sorted. It
    // returns -1 for a contact that is not listed.
    int recentRowOf(qint64 id) const {
        for (int i = 0; i < picker->recentDataList().size(); ++i) {
            if (picker->recentDataList().at(i)->contactId == id) {
                return i;
            }
        }
        return -1;
    }
    // Acts as a user's tap, which toggles: picking a contact that is already selected deselects
    // it. The id must belong to a recent conversation, because a missing one would give row -1.
    void pickRecent(qint64 id) {
        picker->recentTableView()->selectFromUser(IndexPath::forRow(recentRowOf(id), 0));
    }
    // The cast gives null when nothing is presented and also when the presented controller is no
    // alert, so a non-null result proves that an alert is up.
    UIAlertController* alert() const {
        return qobject_cast<UIAlertController*>(host.controller->presentedViewController());
    }
    // Sets the text and starts the search itself instead of typing. The results arrive later, so
    // call waitForSearch() before reading them, unless the test wants two searches to overlap.
    void search(const QString& key) {
        picker->searchBar()->setText(key);
        picker->searchUserWithKey(key);
    }
    void waitForSearch() {
        ASSERT_TRUE(waitFor([&] { return picker->pendingSearches() == 0; }));
    }

    // As the first member it is created before SetUp() opens the database and destroyed last,
    // after TearDown() has closed it.
    TempHome home;
    Host host;
    UIWindow* window = nullptr;
    RVSelectUsersListView* picker = nullptr;
};

TEST_F(ContactPickerTest, TabsListStoredConversationsAndBranchesWithMembers) {
    open(0);
    EXPECT_EQ(picker->maxCount(), RVSelectUsersListView::kMaxCountUnlimited);
    EXPECT_EQ(picker->recentDataList().size(), 3); // no notice row, no unknown contact
    ASSERT_EQ(picker->friendDataList().size(), 1); // the empty branch is left out
    EXPECT_EQ(picker->friendDataList().first().dataList.size(), 3);
    // Opening the picker reports the selection once, with nobody selected.
    EXPECT_EQ(host.reportedCounts, QList<int>{0});

    UITableView* friends = picker->friendTableView();
    // A group starts collapsed: it has no rows although its header already counts 3 members.
    // Tapping the header's container opens it.
    EXPECT_EQ(friends->numberOfRowsInSection(0), 0);
    auto* header = qobject_cast<RVSelectUsersListHeader*>(friends->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->countLabel()->text(), QStringLiteral("3"));
    header->tapContainerView();
    processEvents();
    EXPECT_EQ(friends->numberOfRowsInSection(0), 3);
    // Brings the friends tab to the front before a cell is asked for, so that the row's layout can
    // be measured.
    picker->tapScrollHeadView(1);
    processEvents();
    auto* row =
        qobject_cast<RVSelectUsersFriendsCell*>(friends->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->selectStatusView()->x(), 73);
    EXPECT_EQ(row->avatarView()->x(), 112);
}

TEST_F(ContactPickerTest, LimitCountsPickedAndUnselectableContactsAndAlerts) {
    // The unselectable 王五 takes one of the three places. Two picks make 1 + 2 = 3, so the third
    // pick is refused, and the alert names the full limit of 3, not the 2 places that were open.
    open(3, {std::make_shared<RVContactItem>(contactNamed(QStringLiteral("王五"), 20003))});
    pickRecent(20001);
    pickRecent(20002);
    EXPECT_EQ(picker->selectedDataList().size(), 2);
    pickRecent(20004);
    EXPECT_EQ(picker->selectedDataList().size(), 2);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), QStringLiteral("最大人数不能超过3人!"));
    pickRecent(20001); // deselecting is always allowed
    EXPECT_EQ(picker->selectedDataList().size(), 1);
}

TEST_F(ContactPickerTest, GroupHeaderSelectsAllMembersWithinTheLimit) {
    open(2);
    auto* header = qobject_cast<RVSelectUsersListHeader*>(picker->friendTableView()->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    // This tap selects the group, unlike tapContainerView(), which opens it. A group that does not
    // fit is refused whole: none of the three is taken, although two would have fitted.
    header->tapSelectStatusView();
    EXPECT_TRUE(picker->selectedDataList().isEmpty()); // 3 members, 2 places
    EXPECT_NE(alert(), nullptr);
}

TEST_F(ContactPickerTest, StripGrowsWithTheFirstFourThenKeepsThreeQuartersOfTheWidth) {
    open(0);
    for (qint64 id = 30001; id <= 30007; ++id) {
        addContact(id, QStringLiteral("客户%1").arg(id), 1, false);
    }
    struct Row {
        int count;
        double width;
        double margin;
        double offset;
    };
    // Up to four contacts the strip grows. From five on, the input's margin stays at 281.25, three
    // quarters of the 375-point screen, and the strip stays 253.25 wide. Further contacts scroll
    // it instead: the offset goes from 40 at six to 92 at seven, 52 for one more contact.
    const QList<Row> rows{
        {4, 196, 228, 0}, {5, 253.25, 281.25, 0}, {6, 253.25, 281.25, 40}, {7, 253.25, 281.25, 92}};
    for (const Row& row : rows) {
        // The selection is built anew for each count, so a row's numbers belong to that many
        // contacts and not to a running total.
        RVContactPtrList selection;
        for (int i = 0; i < row.count; ++i) {
            selection.append(
                std::make_shared<RVContactItem>(contactNamed(QStringLiteral("客户"), 30001 + i)));
        }
        picker->updateSelectedList(selection);
        EXPECT_DOUBLE_EQ(picker->selectCollectionWidth(), row.width) << row.count;
        EXPECT_DOUBLE_EQ(picker->inputViewLeftMargin(), row.margin) << row.count;
        EXPECT_DOUBLE_EQ(picker->selectCollectionView()->contentOffset().x(), row.offset) << row.count;
    }
    picker->clearSelectedUsers();
    // With nobody selected the strip takes no width and the input moves back to its starting
    // margin.
    EXPECT_DOUBLE_EQ(picker->inputViewLeftMargin(), 36);
    EXPECT_DOUBLE_EQ(picker->selectCollectionWidth(), 0);
}

TEST_F(ContactPickerTest, SearchFindsByPinyinListsEachContactOnceAndDropsStaleKeys) {
    open(0);
    search(QStringLiteral("zs"));
    waitForSearch();
    // Collected just for the failure message, where the pinyin and initials show why an unexpected
    // contact matched.
    QStringList found;
    for (const auto& contact : picker->searchUserDataList()) {
        found << contact->nickname() + "/" + contact->mSearchPinYin + "/" + contact->mSearchPinYinHead;
    }
    ASSERT_EQ(picker->searchUserDataList().size(), 1)
        << found.join(u',').toStdString(); // a friend and a recent chat, listed once
    EXPECT_EQ(picker->searchUserDataList().first()->nickname(), QStringLiteral("张三"));
    EXPECT_EQ(picker->searchTableView()->numberOfSections(), 1);

    // A key typed before the last search finished: only the newest key's matches show.
    search(QStringLiteral("zhang"));
    // Started without waiting for "zhang". That key alone would find 张三, so seeing just 李四 proves
    // that the older result was neither shown nor merged in.
    search(QStringLiteral("lis"));
    waitForSearch();
    ASSERT_EQ(picker->searchUserDataList().size(), 1);
    EXPECT_EQ(picker->searchUserDataList().first()->nickname(), QStringLiteral("李四"));

    search(QStringLiteral("xyz"));
    waitForSearch();
    // isVisibleTo() asks whether the label would show if the table were shown, so the check does
    // not depend on the table's own state.
    EXPECT_TRUE(picker->noResultLabel()->isVisibleTo(picker->searchTableView()));
    EXPECT_EQ(picker->searchTableView()->numberOfSections(), 0);
}

// The results cover the tabs and their lists: while they show, a screen reader finds only the
// search bar and the results, and after the search the tabs come back.
TEST_F(ContactPickerTest, SearchResultsTakeTheCoveredTabsAndListsOutOfTheTree) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(profile);
        // Each phone needs a new window, because open() reads the profile while building. In the
        // first pass the pointer is null and the delete does nothing; the stored contacts stay as
        // SetUp() left them.
        delete window;
        window = nullptr;
        open(0);
        // Searches the accessibility tree anew on each call, so the same check works before,
        // during and after the search.
        const auto tab = [&] {
            return UIAccessibilityAudit::find(picker, QAccessible::PageTab, QStringLiteral("最近"));
        };
        ASSERT_NE(tab(), nullptr);
        // Typed key by key instead of through search(), so this also covers the way from the input
        // field to the search.
        QTest::keyClicks(picker->searchBar()->inputView(), QStringLiteral("zs"));
        waitForSearch();
        processEvents();
        EXPECT_EQ(tab(), nullptr) << "the covered tab is still in the tree";
        EXPECT_FALSE(picker->recentTableView()->isVisibleTo(picker));
        EXPECT_NE(UIAccessibilityAudit::find(picker, QAccessible::ListItem, QStringLiteral("张三")), nullptr)
            << "the result is in the tree";
        EXPECT_EQ(UIAccessibilityAudit::listOrderReport(window).toStdString(), "");
        saveScreenshot(window, QStringLiteral("contact_picker_search_%1").arg(profile.name));
        // Two backspaces remove the two letters of "zs"; the emptied field must end the search
        // without any further call.
        QTest::keyClick(picker->searchBar()->inputView(), Qt::Key_Backspace);
        QTest::keyClick(picker->searchBar()->inputView(), Qt::Key_Backspace);
        processEvents();
        EXPECT_FALSE(picker->searchTableView()->isVisible());
        EXPECT_NE(tab(), nullptr);
    }
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}

TEST_F(ContactPickerTest, SearchResultsPickOnceAndNeverAnUnselectableContact) {
    // This is a separate object from the one the picker loads, so the contact has to be recognised
    // by its data and not by its pointer.
    open(0, {std::make_shared<RVContactItem>(contactNamed(QStringLiteral("李四"), 20002))});
    picker->searchBar()->setText(QStringLiteral("ls"));
    picker->searchUserWithKey(QStringLiteral("ls"));
    waitForSearch();
    picker->searchTableView()->selectFromUser(IndexPath::forRow(0, 0));
    EXPECT_TRUE(picker->selectedDataList().isEmpty());
    // The tap ends the search even though the contact was refused.
    EXPECT_TRUE(picker->searchBar()->text().isEmpty());

    // Picking the same result twice must leave it selected. A toggle, as in the recent list, would
    // end with 0 contacts, and a plain append with 2.
    for (int pass = 0; pass < 2; ++pass) {
        search(QStringLiteral("张"));
        waitForSearch();
        picker->searchTableView()->selectFromUser(IndexPath::forRow(0, 0));
    }
    EXPECT_EQ(picker->selectedDataList().size(), 1);
}

TEST_F(ContactPickerTest, ScreenshotsWithTheStripAndTheLimitAlertOnBothPhones) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(profile);
        delete window;
        window = nullptr;
        open(2);
        pickRecent(20001);
        pickRecent(20002);
        processEvents();
        // Audited before the alert appears. The message after it is built only when the check
        // fails, so first() is never called on an empty list.
        EXPECT_TRUE(UIAccessibilityAudit::problems(picker).isEmpty())
            << UIAccessibilityAudit::problems(picker).first().describe().toStdString();
        saveScreenshot(window, QStringLiteral("contact_picker_strip_%1").arg(profile.name));
        // Both places are taken, so this third pick brings up the alert and leaves the strip as it
        // was.
        pickRecent(20004);
        // Forty steps of 0.02 move the test clock on by 0.8, and events are handled after each
        // step so that the fade can follow it. Without this the screenshot could catch the alert
        // half transparent.
        for (int frame = 0; frame < 40; ++frame) { // the alert fades in
            Clock::advance(0.02);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ASSERT_NE(alert(), nullptr);
        saveScreenshot(window, QStringLiteral("contact_picker_limit_%1").arg(profile.name));
    }
}

TEST(RecentContactCellTest, BadgeShowsTheUnreadCountOrTheMarkAndAHeaderIgnoresTouches) {
    struct Row {
        int unread;
        bool marked;
        QString text; // empty: no badge
        int width;
    };
    // One digit gives a badge 13 wide, longer texts 20. From 100 on the text stays "99+". A chat
    // marked unread with no unread messages shows "1".
    const QList<Row> rows{{0, false, {}, 0},       {1, false, "1", 13},   {9, false, "9", 13},
                          {10, false, "10", 20},   {99, false, "99", 20}, {100, false, "99+", 20},
                          {150, false, "99+", 20}, {0, true, "1", 13}};
    for (const Row& row : rows) {
        WQRecentContactCell cell;
        cell.resize(70, 80);
        // The cell must be shown, because isVisible() is false for every child of a hidden widget
        // and the badge checks would then fail.
        cell.show();
        RVChatListItem item;
        item.nickname = QStringLiteral("张三");
        item.unReadCount = row.unread;
        item.markUnRead = row.marked;
        cell.configWithUser(item);
        EXPECT_EQ(cell.numberBackgroudView()->isVisible(), !row.text.isEmpty()) << row.unread;
        if (!row.text.isEmpty()) {
            EXPECT_EQ(cell.numL()->text(), row.text) << row.unread;
            EXPECT_EQ(cell.badgeWidth(), row.width) << row.unread;
        }
        EXPECT_FALSE(cell.mLogoImageView()->isVisible());
    }
    WQRecentContactCell header;
    header.setIsHeaderView(true);
    // With this attribute Qt passes mouse events over the header to whatever lies beneath it.
    EXPECT_TRUE(header.testAttribute(Qt::WA_TransparentForMouseEvents));
}
