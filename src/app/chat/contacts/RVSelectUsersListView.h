/*
 * Declares the contact picker as one widget that feeds and listens to all of its own tables and
 * collection views. The data source and delegate bases are private, so outside code cannot reach
 * the row callbacks through this type and has to use the public tap, search and selection methods.
 * Both the initial selection and later changes are reported to a RVSelectUsersListViewDelegate.
 * The contact lists, the selection and the open or closed state of the friend groups live here as
 * plain members, and the getters expose them read-only. Friends and searches finish in the
 * background, so friendsLoaded() and pendingSearches() tell whether the lists have settled.
 */
#pragma once

#include "RVContactItem.h"
#include "RVContactListBranchItem.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class RVSearchBarView;
class UICollectionView;
class UIImageView;
class UIScrollView;
class UITableView;
class UIViewController;

using RVContactPtrList = QList<std::shared_ptr<RVContactItem>>;

// The view keeps this as a raw pointer and cannot notice its deletion. A delegate that dies before
// the view must first be replaced through setDelegate().
class RVSelectUsersListViewDelegate {
public:
    virtual ~RVSelectUsersListViewDelegate() = default;
    // The whole selection, in the order picked, after every change.
    virtual void selectUsersUpdate(const RVContactPtrList& selected) = 0;
    // Where the limit alert is presented.
    virtual UIViewController* currentCtl() = 0;
};

// The contact picker: recent conversations ("最近"), friends by branch ("好友") and a search by
// name, full pinyin or initials. Picked contacts show as avatars in the search bar; the picker
// keeps the selection within its limit, counting contacts that may not be picked.
class RVSelectUsersListView : public QWidget,
                              private UITableViewDataSource,
                              private UITableViewDelegate,
                              private UICollectionViewDataSource,
                              private UICollectionViewDelegate {
    Q_OBJECT
public:
    // A branch together with its contacts. The contacts stay in dataList whether or not the group
    // is open, and a new group starts closed.
    struct FriendGroup {
        std::shared_ptr<RVContactListBranchItem> groupItem;
        bool expanded = false;
        RVContactPtrList dataList;
    };

    // A limit of 0 means 1000000. The delegate hears the initial selection before this returns.
    RVSelectUsersListView(int maxCount, const RVContactPtrList& selectedList,
                          const RVContactPtrList& unableSelectList, RVSelectUsersListViewDelegate* delegate,
                          QWidget* parent = nullptr);
    ~RVSelectUsersListView() override;

    void clearSelectedUsers();
    void updateSelectedList(const RVContactPtrList& list);
    // Stores the flag and nothing else, so no list or row is refreshed by the call.
    void setIsSendMessage(bool isSendMessage) { m_isSendMessage = isSendMessage; }
    [[nodiscard]] bool isSendMessage() const { return m_isSendMessage; }
    // Only swaps the pointer. The new delegate is not told about the current selection here, so
    // read selectedDataList() if it needs that at once.
    void setDelegate(RVSelectUsersListViewDelegate* delegate) { m_delegate = delegate; }

    [[nodiscard]] int maxCount() const { return m_maxCount; }
    // A reference to the live list, not a copy. Copy it before looping if the loop body can change
    // the selection.
    [[nodiscard]] const RVContactPtrList& selectedDataList() const { return m_selectedDataList; }
    [[nodiscard]] const RVContactPtrList& unableSelectList() const { return m_unableSelectList; }
    [[nodiscard]] const RVContactPtrList& recentDataList() const { return m_recentDataList; }
    // Before friendsLoaded() is true an empty list means not built yet, not that the user has no
    // friends.
    [[nodiscard]] const QList<FriendGroup>& friendDataList() const { return m_friendDataList; }
    [[nodiscard]] const RVContactPtrList& searchUserDataList() const { return m_searchUserDataList; }
    // Whether the friend groups have arrived from their background build.
    [[nodiscard]] bool friendsLoaded() const { return m_friendsLoaded; }
    // Searches in flight (tests wait for none).
    [[nodiscard]] int pendingSearches() const { return m_pendingSearches; }

    [[nodiscard]] RVSearchBarView* searchBar() const { return m_searchBar; }
    [[nodiscard]] UICollectionView* selectCollectionView() const { return m_selectCollectionView; }
    [[nodiscard]] UITableView* recentTableView() const { return m_recentTableView; }
    [[nodiscard]] UITableView* friendTableView() const { return m_friendTableView; }
    // Unlike the getters around it this one is not const and has its body elsewhere, so treat the
    // call as one that may change the view.
    [[nodiscard]] UITableView* searchTableView();
    [[nodiscard]] QLabel* noResultLabel() const { return m_noResultLabel; }
    [[nodiscard]] UIScrollView* scrollView() const { return m_scrollView; }
    [[nodiscard]] QWidget* searchRecordBgView() const { return m_searchRecordBgView; }
    // QList::value() gives a null pointer for an index outside the list, so tabCell(-1) is null
    // instead of an assertion. Callers have to check.
    [[nodiscard]] QWidget* tabCell(int index) const { return m_tabCells.value(index); }
    [[nodiscard]] QLabel* tabTitleLabel(int index) const { return m_tabTitleLabels.value(index); }
    [[nodiscard]] double selectCollectionWidth() const { return m_stripWidth; }
    [[nodiscard]] double inputViewLeftMargin() const { return m_inputLeftMargin; }

    // What the taps do (a screen reader's press comes here too).
    void tapScrollHeadView(int index);
    void searchUserWithKey(const QString& key);
    void tapSearchBackgroundView();
    void clickFriendsSectionHeaderWithSection(int section, bool isSelected);
    void operateSectionHeaderExpanedWithTableView(UITableView* tableView, int section);
    [[nodiscard]] bool matchMaxCountWithInsertCount(int count);
    [[nodiscard]] bool isUserSelected(const RVContactItem& user) const;
    [[nodiscard]] bool isUserUnableSelect(const RVContactItem& user) const;
    [[nodiscard]] bool expandedTableView(UITableView* tableView, int section) const;

    // An ordinary large number, not a flag, so counts can be compared with it without a separate
    // branch for no limit. With a limit of 0 given, this is the number in force.
    static constexpr int kMaxCountUnlimited = 1000000;
    static constexpr int kSearchBarHeight = 55;
    static constexpr int kHeadHeight = 106;
    static constexpr int kRowHeight = 56;
    // The %1 is the place for the limit and has to survive any rewording.
    static inline const QString kLimitFormat = QStringLiteral("最大人数不能超过%1人!");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void commonInit();
    void createSearchMainView();
    void createScrollHeadView();
    void createScrollMainView();
    void updateScrollHeadSelectStatusWithIndex(int index);
    void initDataSource();
    void initFriendsDataSource();
    void refreshAllTabelViews();
    void refreshListTableViewWithIndex(int index);
    void updateSelectCollectionViewLayout();
    void displaySearchBackgroundView();
    void removeSearchBackgroundView();
    void showSearchTable(bool show);
    [[nodiscard]] UITableView* createTableView();
    // The type matches the selectStatus argument of RVSelectUsersRecentCell::configListWithItem().
    [[nodiscard]] quint64 selectStatus(const RVContactItem& user) const;
    [[nodiscard]] int currentPage() const;
    void layoutPages();
    void didTapListRow(UITableView* tableView, const IndexPath& indexPath);
    void didTapSearchRow(const IndexPath& indexPath);

    // Tables.
    int numberOfSectionsInTableView(UITableView* tableView) override;
    // One set of table callbacks has to serve the recent, friend and search tables, so the
    // tableView argument, not the index path alone, says which list a row belongs to.
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    // The strip and the pages.
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;
    // The target offset comes as a pointer, as in UIKit, so that the override can change where the
    // drag comes to rest.
    void scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                   QPointF* targetContentOffset) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

    int m_maxCount = kMaxCountUnlimited;
    RVSelectUsersListViewDelegate* m_delegate = nullptr;
    // These use up places in the limit as well. With a limit of 10, three contacts here and five
    // picked, two more can be picked.
    RVContactPtrList m_unableSelectList;
    RVContactPtrList m_selectedDataList;
    RVContactPtrList m_localAllUserList;
    RVContactPtrList m_recentDataList;
    QList<FriendGroup> m_friendDataList;
    RVContactPtrList m_searchUserDataList;
    bool m_isSendMessage = false;
    bool m_friendsLoaded = false;
    quint64 m_searchGeneration = 0;
    int m_pendingSearches = 0;
    double m_stripWidth = 0;
    double m_inputLeftMargin = 0;

    QStringList m_titles;
    QStringList m_normalImages;
    QStringList m_selectedImages;
    // The same index means the same tab in the lists of cells and title labels, so a tab has to be
    // added to both at the same position.
    QList<QWidget*> m_tabCells;
    QList<UIImageView*> m_tabImageViews;
    QList<QLabel*> m_tabTitleLabels;

    // The plain pointers here start null and own nothing by themselves, so code that runs early in
    // construction must not assume they are set.
    RVSearchBarView* m_searchBar = nullptr;
    UICollectionView* m_selectCollectionView = nullptr;
    QWidget* m_searchLine = nullptr;
    QWidget* m_headView = nullptr;
    UIScrollView* m_scrollView = nullptr;
    UITableView* m_recentTableView = nullptr;
    UITableView* m_friendTableView = nullptr;
    UITableView* m_searchTableView = nullptr;
    QLabel* m_noResultLabel = nullptr;
    // A QPointer turns null by itself when the widget is deleted, so testing it is enough to know
    // whether the search background still exists.
    QPointer<QWidget> m_searchRecordBgView;
};
