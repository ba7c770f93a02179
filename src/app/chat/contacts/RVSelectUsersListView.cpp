#include "RVSelectUsersListView.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVContactSearchCell.h"
#include "RVSearchBarView.h"
#include "RVSelectUsersFriendsCell.h"
#include "RVSelectUsersListHeader.h"
#include "RVSelectUsersRecentCell.h"
#include "UIAccessibility.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIViewController.h"
#include "WQSelectionListColCell.h"
#include "WQVagueSearchHelper.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <mutex>

namespace {
const QString kRecentCellID = QStringLiteral("RVSelectUsersRecentCell");
const QString kFriendsCellID = QStringLiteral("RVSelectUsersFriendsCell");
const QString kSearchCellID = QStringLiteral("RVContactSearchCell");
const QString kStripCellID = QStringLiteral("WQSelectionListColCell");
constexpr int kSearchHeaderHeight = 33;
constexpr int kFriendHeaderHeight = 44;

[[nodiscard]] bool containsContact(const RVContactPtrList& list, qint64 contactId) {
    return std::any_of(list.begin(), list.end(), [contactId](const auto& contact) {
        return contact && contact->contactId == contactId;
    });
}

// The matches of one search: the friend pass and the recent pass run at once on the global
// queue, each into its own list; the last to finish hands both to the main thread.
struct SearchRun {
    std::mutex lock; // guards remaining
    int remaining = 2;
    RVContactPtrList friends;
    RVContactPtrList recent;
};
} // namespace

RVSelectUsersListView::RVSelectUsersListView(int maxCount, const RVContactPtrList& selectedList,
                                             const RVContactPtrList& unableSelectList,
                                             RVSelectUsersListViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_maxCount(maxCount == 0 ? kMaxCountUnlimited : maxCount), m_delegate(delegate),
      m_unableSelectList(unableSelectList), m_selectedDataList(selectedList) {
    UIView::setBackgroundColor(this, Qt::white);
    commonInit();
    createSearchMainView();
    createScrollHeadView();
    createScrollMainView();
    updateScrollHeadSelectStatusWithIndex(0);
    initDataSource();
    refreshAllTabelViews();
}

RVSelectUsersListView::~RVSelectUsersListView() {
    ++m_searchGeneration;
}

void RVSelectUsersListView::commonInit() {
    m_titles = {QStringLiteral("最近"), QStringLiteral("好友")};
    m_normalImages = {QStringLiteral("icon_selectuser_recent_normal"),
                      QStringLiteral("icon_selectuser_friend_normal")};
    m_selectedImages = {QStringLiteral("icon_selectuser_recent_selected"),
                        QStringLiteral("icon_selectuser_friend_selected")};
}

void RVSelectUsersListView::createSearchMainView() {
    m_searchBar = new RVSearchBarView(this);
    m_searchBar->setPlaceholder(QStringLiteral("搜索"));
    m_searchBar->updateInputContainerViewLeftMargin(6);
    // Searching starts with a tap on the field, not when the screen gets the focus.
    m_searchBar->inputView()->setFocusPolicy(Qt::ClickFocus);

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setItemSize({40, 40});
    layout->setMinimumLineSpacing(12);
    m_selectCollectionView = new UICollectionView(layout, m_searchBar);
    m_selectCollectionView->setBackgroundColor(Qt::white);
    m_selectCollectionView->setShowsHorizontalScrollIndicator(false);
    m_selectCollectionView->setShowsVerticalScrollIndicator(false);
    m_selectCollectionView->registerClass<WQSelectionListColCell>(kStripCellID);
    m_selectCollectionView->setDataSource(this);
    m_selectCollectionView->setDelegate(this);

    m_searchLine = new QWidget(m_searchBar);
    UIView::setBackgroundColor(m_searchLine, UIColorXXKit::colorWithHexString(QStringLiteral("E2E2E2")));

    QPointer<RVSelectUsersListView> weakSelf(this);
    m_searchBar->setTextDidBeginEditingBlock([weakSelf](const QString&) {
        // Tab only passes through the field: the dimmed layer, which a tap cancels the search
        // on, waits for a tap, or for a typed text cleared again.
        if (weakSelf && !UIKeyboardNavigation::shared().isKeyboardInUse()) {
            weakSelf->displaySearchBackgroundView();
        }
    });
    m_searchBar->setTextDidChangedBlock([weakSelf](const QString& text) {
        if (!weakSelf) {
            return;
        }
        if (!text.isEmpty()) {
            weakSelf->showSearchTable(true);
            weakSelf->searchUserWithKey(text);
            weakSelf->removeSearchBackgroundView();
        } else {
            weakSelf->showSearchTable(false);
            weakSelf->displaySearchBackgroundView();
        }
    });
}

void RVSelectUsersListView::createScrollHeadView() {
    m_headView = new QWidget(this);
    UIView::setBackgroundColor(m_headView, Qt::white);
    for (int i = 0; i < m_titles.size(); ++i) {
        auto* cell = new QWidget(m_headView);
        auto* icon = new UIImageView(cell);
        auto* title = new QLabel(m_titles.at(i), cell);
        title->setFont(UIFontCustomFont::systemFontOfSize(14));
        title->setAlignment(Qt::AlignCenter);
        addGestureRecognizer(
            cell, new UITapGestureRecognizer([this, i](UIGestureRecognizer*) { tapScrollHeadView(i); }));
        UIAccessibility::setRole(cell, QAccessible::PageTab, [this, i] { tapScrollHeadView(i); });
        cell->setAccessibleName(m_titles.at(i));
        m_tabCells.append(cell);
        m_tabImageViews.append(icon);
        m_tabTitleLabels.append(title);
    }
}

void RVSelectUsersListView::createScrollMainView() {
    m_scrollView = new UIScrollView(this);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setBounces(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setDelegate(static_cast<UICollectionViewDelegate*>(this));
    m_recentTableView = createTableView();
    m_friendTableView = createTableView();
    m_recentTableView->registerClass<RVSelectUsersRecentCell>(kRecentCellID);
    m_friendTableView->registerClass<RVSelectUsersFriendsCell>(kFriendsCellID);
}

UITableView* RVSelectUsersListView::createTableView() {
    auto* table = new UITableView(UITableViewStyle::Plain, m_scrollView->contentView());
    table->setBackgroundColor(Qt::white);
    table->setTableFooterView(new QWidget());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setEstimatedRowHeight(0);
    table->setRowHeight(kRowHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    return table;
}

UITableView* RVSelectUsersListView::searchTableView() {
    if (m_searchTableView) {
        return m_searchTableView;
    }
    m_searchTableView = new UITableView(UITableViewStyle::Plain, this);
    m_searchTableView->setBackgroundColor(Qt::white);
    m_searchTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_searchTableView->setRowHeight(kRowHeight);
    m_searchTableView->setTableFooterView(new QWidget());
    m_searchTableView->registerClass(kSearchCellID, [](const QString& id) -> UITableViewCell* {
        return new RVContactSearchCell(UITableViewCellStyle::Subtitle, id);
    });
    m_searchTableView->setDataSource(this);
    m_searchTableView->setDelegate(this);
    m_noResultLabel = new QLabel(QStringLiteral("未搜索到结果"), m_searchTableView);
    m_noResultLabel->setFont(UIFontCustomFont::systemFontOfSize(17));
    m_noResultLabel->setAlignment(Qt::AlignCenter);
    setLabelColor(m_noResultLabel, UIColorXXKit::textDarkGrayColor());
    m_noResultLabel->hide();
    m_searchTableView->hide();
    resizeEvent(nullptr);
    return m_searchTableView;
}

void RVSelectUsersListView::resizeEvent(QResizeEvent*) {
    const int w = width();
    m_searchBar->setGeometry(0, 0, w, kSearchBarHeight);
    m_selectCollectionView->setGeometry(16, 0, int(std::round(m_stripWidth)), kSearchBarHeight);
    m_selectCollectionView->raise();
    m_searchLine->setGeometry(16, kSearchBarHeight - 1, std::max(0, w - 32), 1);
    m_headView->setGeometry(0, kSearchBarHeight, w, kHeadHeight);
    const int tabWidth = int(std::ceil(float(DeviceProfile::current().screenWidth) / 2.0f));
    for (int i = 0; i < m_tabCells.size(); ++i) {
        m_tabCells.at(i)->setGeometry(i * tabWidth, 0, tabWidth, kHeadHeight);
        m_tabImageViews.at(i)->setGeometry((tabWidth - 28) / 2, 27, 28, 28);
        m_tabTitleLabels.at(i)->setGeometry(0, 27 + 28 + 7, tabWidth,
                                            m_tabTitleLabels.at(i)->sizeHint().height());
    }
    layoutPages();
    if (m_searchTableView) {
        m_searchTableView->setGeometry(0, kSearchBarHeight, w, std::max(0, height() - kSearchBarHeight));
        m_noResultLabel->setGeometry(0, 150, w, 30);
    }
    if (m_searchRecordBgView) {
        m_searchRecordBgView->setGeometry(0, kSearchBarHeight, w, std::max(0, height() - kSearchBarHeight));
    }
}

void RVSelectUsersListView::layoutPages() {
    const int w = width();
    const int pageHeight = std::max(0, height() - kSearchBarHeight - kHeadHeight);
    const int page = currentPage();
    m_scrollView->setGeometry(0, kSearchBarHeight + kHeadHeight, w, pageHeight);
    m_scrollView->setContentSize(QSizeF(double(w) * m_titles.size(), pageHeight));
    m_recentTableView->setGeometry(w * int(m_titles.indexOf(QStringLiteral("最近"))), 0, w, pageHeight);
    m_friendTableView->setGeometry(w * int(m_titles.indexOf(QStringLiteral("好友"))), 0, w, pageHeight);
    m_scrollView->setContentOffset(QPointF(double(page) * w, 0));
}

int RVSelectUsersListView::currentPage() const {
    const double w = m_scrollView->width();
    return w > 0 ? int(m_scrollView->contentOffset().x() / w) : 0;
}

void RVSelectUsersListView::updateScrollHeadSelectStatusWithIndex(int index) {
    for (int t = 0; t < m_titles.size(); ++t) {
        const bool current = t == index;
        m_tabImageViews.at(t)->setImage(
            ImageAssets::image(current ? m_selectedImages.at(t) : m_normalImages.at(t)));
        setLabelColor(m_tabTitleLabels.at(t),
                      current ? UIColorXXKit::textGreenColor() : UIColorXXKit::textDarkGrayColor());
        UIAccessibility::setSelected(m_tabCells.at(t), current);
    }
}

void RVSelectUsersListView::initDataSource() {
    const RVContactRows all = RVContactListDBHelper::selectContactList();
    m_localAllUserList = RVContactPtrList(all.begin(), all.end());
    m_recentDataList.clear();
    for (const auto& row : RVChatListDBHelper::selectChatList()) {
        if (!row || row->categoryType != 0 || row->contactId == 0) {
            continue;
        }
        for (const auto& contact : m_localAllUserList) {
            if (contact->contactId == row->contactId) {
                m_recentDataList.append(contact);
                break;
            }
        }
    }
    m_recentTableView->reloadData();
    initFriendsDataSource();
}

void RVSelectUsersListView::initFriendsDataSource() {
    QPointer<RVSelectUsersListView> weakSelf(this);
    dispatch::globalAsync([weakSelf] {
        QList<FriendGroup> groups;
        const RVContactRows contacts = RVContactListDBHelper::selectContactList();
        for (const auto& branch : RVContactListDBHelper::selectContactBranchs()) {
            FriendGroup group{branch, false, {}};
            for (const auto& contact : contacts) {
                if (contact->branchId == branch->branchId) {
                    group.dataList.append(contact);
                }
            }
            if (!group.dataList.isEmpty()) {
                groups.append(std::move(group));
            }
        }
        dispatch::mainAsync([weakSelf, groups = std::move(groups)] {
            if (weakSelf) {
                weakSelf->m_friendDataList = groups;
                weakSelf->m_friendsLoaded = true;
                weakSelf->m_friendTableView->reloadData();
            }
        });
    });
}

void RVSelectUsersListView::clearSelectedUsers() {
    m_selectedDataList.clear();
    m_selectCollectionView->reloadData();
    m_recentTableView->reloadData();
    m_friendTableView->reloadData();
    updateSelectCollectionViewLayout();
}

void RVSelectUsersListView::updateSelectedList(const RVContactPtrList& list) {
    clearSelectedUsers();
    m_selectedDataList = list;
    refreshAllTabelViews();
}

void RVSelectUsersListView::refreshAllTabelViews() {
    updateSelectCollectionViewLayout();
    m_selectCollectionView->reloadData();
    m_recentTableView->reloadData();
    m_friendTableView->reloadData();
}

void RVSelectUsersListView::refreshListTableViewWithIndex(int index) {
    if (index == 0) {
        m_recentTableView->reloadData();
    } else if (index == 1) {
        m_friendTableView->reloadData();
    }
}

void RVSelectUsersListView::updateSelectCollectionViewLayout() {
    const int n = int(m_selectedDataList.size());
    const float screenWidth = float(DeviceProfile::current().screenWidth);
    if (n == 0) {
        m_inputLeftMargin = 36;
        m_stripWidth = 0;
    } else {
        const float w = 52.0f * float(n) - 12.0f;
        if (screenWidth * 0.25f < screenWidth - w - 32.0f - 12.0f) {
            m_stripWidth = w;
            m_inputLeftMargin = w + 32.0f;
        } else {
            m_inputLeftMargin = 0.75f * screenWidth;
            m_stripWidth = 0.75f * screenWidth - 12.0f - 16.0f;
            m_selectCollectionView->setGeometry(16, 0, int(std::round(m_stripWidth)), kSearchBarHeight);
            if (n > 5) {
                m_selectCollectionView->reloadData();
                m_selectCollectionView->setContentOffset(QPointF(40.0 * n + 12.0 * n - 272.0, 0));
            } else {
                m_selectCollectionView->setContentOffset({0, 0});
            }
        }
    }
    m_searchBar->updateInputViewLeftMargin(m_inputLeftMargin);
    m_selectCollectionView->setGeometry(16, 0, int(std::round(m_stripWidth)), kSearchBarHeight);
    m_selectCollectionView->setVisible(m_stripWidth > 0);
    if (m_delegate) {
        m_delegate->selectUsersUpdate(m_selectedDataList);
    }
}

bool RVSelectUsersListView::matchMaxCountWithInsertCount(int count) {
    const bool over = count + int(m_selectedDataList.size()) + int(m_unableSelectList.size()) > m_maxCount;
    if (over && m_delegate) {
        if (UIViewController* presenter = m_delegate->currentCtl()) {
            auto* alert = UIAlertController::alertControllerWithTitle(kLimitFormat.arg(m_maxCount), QString(),
                                                                      UIAlertControllerStyle::Alert);
            alert->addAction(
                UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Cancel, {}));
            presenter->presentViewController(alert, true);
        }
    }
    return over;
}

bool RVSelectUsersListView::isUserSelected(const RVContactItem& user) const {
    return user.contactId > 0 && containsContact(m_selectedDataList, user.contactId);
}

bool RVSelectUsersListView::isUserUnableSelect(const RVContactItem& user) const {
    return user.contactId > 0 && containsContact(m_unableSelectList, user.contactId);
}

quint64 RVSelectUsersListView::selectStatus(const RVContactItem& user) const {
    if (isUserUnableSelect(user)) {
        return RVSelectUsersBaseCell::kSelectStatusUnable;
    }
    return isUserSelected(user) ? RVSelectUsersBaseCell::kSelectStatusSelected
                                : RVSelectUsersBaseCell::kSelectStatusNormal;
}

bool RVSelectUsersListView::expandedTableView(UITableView*, int section) const {
    return section >= 0 && section < m_friendDataList.size() && m_friendDataList.at(section).expanded;
}

void RVSelectUsersListView::tapScrollHeadView(int index) {
    m_scrollView->setContentOffset(QPointF(double(m_scrollView->width()) * index, 0), true);
    updateScrollHeadSelectStatusWithIndex(index);
    refreshListTableViewWithIndex(index);
}

void RVSelectUsersListView::scrollViewWillEndDragging(UIScrollView* scrollView, QPointF,
                                                      QPointF* targetContentOffset) {
    if (scrollView != m_scrollView || !targetContentOffset || m_scrollView->width() <= 0) {
        return;
    }
    refreshListTableViewWithIndex(int(targetContentOffset->x() / m_scrollView->width()));
}

void RVSelectUsersListView::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    if (scrollView == m_scrollView) {
        updateScrollHeadSelectStatusWithIndex(currentPage());
    }
}

void RVSelectUsersListView::searchUserWithKey(const QString& key) {
    m_searchUserDataList.clear();
    const quint64 generation = ++m_searchGeneration;
    ++m_pendingSearches;
    auto run = std::make_shared<SearchRun>();
    QPointer<RVSelectUsersListView> weakSelf(this);
    // The last pass to finish publishes: friends first, then recent contacts not listed yet, so
    // a contact in both lists shows once whichever pass ran first.
    auto finishPass = [weakSelf, run, generation] {
        {
            std::lock_guard<std::mutex> guard(run->lock);
            if (--run->remaining > 0) {
                return;
            }
        }
        dispatch::mainAsync([weakSelf, run, generation] {
            if (!weakSelf) {
                return;
            }
            --weakSelf->m_pendingSearches;
            if (generation != weakSelf->m_searchGeneration) {
                return; // a newer key replaced this search
            }
            RVContactPtrList results = run->friends;
            for (const auto& contact : run->recent) {
                if (!containsContact(results, contact->contactId)) {
                    results.append(contact);
                }
            }
            weakSelf->m_searchUserDataList = results;
            UITableView* table = weakSelf->searchTableView();
            weakSelf->m_noResultLabel->setVisible(results.isEmpty());
            table->reloadData();
        });
    };
    QList<FriendGroup> groups = m_friendDataList;
    dispatch::globalAsync([groups, key, run, finishPass] {
        for (const FriendGroup& group : groups) {
            for (const auto& member : group.dataList) {
                if (WQVagueSearchHelper::couldBeSearchFromItem(*member, key) &&
                    !containsContact(run->friends, member->contactId)) {
                    run->friends.append(member);
                }
            }
        }
        finishPass();
    });
    RVContactPtrList recent = m_recentDataList;
    dispatch::globalAsync([recent, key, run, finishPass] {
        for (const auto& contact : recent) {
            if (WQVagueSearchHelper::couldBeSearchFromItem(*contact, key) &&
                !containsContact(run->recent, contact->contactId)) {
                run->recent.append(contact);
            }
        }
        finishPass();
    });
}

void RVSelectUsersListView::showSearchTable(bool show) {
    searchTableView()->setVisible(show);
    if (show) {
        m_searchTableView->raise();
    }
    // The results cover the tabs and their lists whole: a screen reader must not find those.
    m_headView->setVisible(!show);
    m_scrollView->setVisible(!show);
}

void RVSelectUsersListView::displaySearchBackgroundView() {
    if (m_searchRecordBgView) {
        return;
    }
    auto* dim = new QWidget(this);
    UIView::setBackgroundColor(dim, QColor(0, 0, 0, int(0.6 * 255)));
    addGestureRecognizer(
        dim, new UITapGestureRecognizer([this](UIGestureRecognizer*) { tapSearchBackgroundView(); }));
    UIAccessibility::setRole(dim, QAccessible::Button, [this] { tapSearchBackgroundView(); });
    dim->setAccessibleName(QStringLiteral("取消搜索"));
    m_searchRecordBgView = dim;
    dim->setGeometry(0, kSearchBarHeight, width(), std::max(0, height() - kSearchBarHeight));
    if (m_searchBar->text().isEmpty()) {
        dim->show();
        dim->raise();
    } else {
        dim->hide();
    }
}

void RVSelectUsersListView::removeSearchBackgroundView() {
    if (m_searchRecordBgView) {
        m_searchRecordBgView->hide();
        m_searchRecordBgView->deleteLater();
        m_searchRecordBgView = nullptr;
    }
}

void RVSelectUsersListView::tapSearchBackgroundView() {
    m_searchBar->inputViewResignFirstResponder();
    removeSearchBackgroundView();
}

void RVSelectUsersListView::clickFriendsSectionHeaderWithSection(int section, bool isSelected) {
    if (section < 0 || section >= m_friendDataList.size()) {
        return;
    }
    const RVContactPtrList& members = m_friendDataList.at(section).dataList;
    if (isSelected) {
        for (const auto& member : members) {
            if (!isUserUnableSelect(*member) && !isUserSelected(*member)) {
                m_selectedDataList.append(member);
            }
        }
    } else {
        for (const auto& member : members) {
            if (member->contactId <= 0) {
                continue;
            }
            for (qsizetype i = 0; i < m_selectedDataList.size(); ++i) {
                if (m_selectedDataList.at(i)->contactId == member->contactId) {
                    m_selectedDataList.removeAt(i);
                    break;
                }
            }
        }
    }
    refreshAllTabelViews();
}

void RVSelectUsersListView::operateSectionHeaderExpanedWithTableView(UITableView* tableView, int section) {
    if (tableView != m_friendTableView || section < 0 || section >= m_friendDataList.size()) {
        return;
    }
    m_friendDataList[section].expanded = !m_friendDataList.at(section).expanded;
    m_friendTableView->reloadData();
}

int RVSelectUsersListView::numberOfSectionsInTableView(UITableView* tableView) {
    if (tableView == m_friendTableView) {
        return int(m_friendDataList.size());
    }
    if (tableView == m_searchTableView) {
        return m_searchUserDataList.isEmpty() ? 0 : 1;
    }
    return 1;
}

int RVSelectUsersListView::numberOfRowsInSection(UITableView* tableView, int section) {
    if (tableView == m_recentTableView) {
        return int(m_recentDataList.size());
    }
    if (tableView == m_friendTableView) {
        return expandedTableView(tableView, section) ? int(m_friendDataList.at(section).dataList.size()) : 0;
    }
    return int(m_searchUserDataList.size());
}

UITableViewCell* RVSelectUsersListView::cellForRowAtIndexPath(UITableView* tableView,
                                                              const IndexPath& indexPath) {
    if (tableView == m_searchTableView) {
        auto* cell = static_cast<RVContactSearchCell*>(
            tableView->dequeueReusableCellWithIdentifier(kSearchCellID, indexPath));
        if (const auto contact = m_searchUserDataList.value(indexPath.row)) {
            cell->configList(*contact, m_searchBar->text());
        }
        return cell;
    }
    const bool recent = tableView == m_recentTableView;
    UITableViewCell* reused =
        tableView->dequeueReusableCellWithIdentifier(recent ? kRecentCellID : kFriendsCellID);
    auto* cell = static_cast<RVSelectUsersBaseCell*>(reused);
    if (!cell) {
        cell = recent ? static_cast<RVSelectUsersBaseCell*>(new RVSelectUsersRecentCell({}, kRecentCellID))
                      : static_cast<RVSelectUsersBaseCell*>(new RVSelectUsersFriendsCell({}, kFriendsCellID));
    }
    // A picker for one contact shows no select marks.
    cell->configEnabelSelect(m_maxCount > 1);
    if (recent) {
        if (const auto contact = m_recentDataList.value(indexPath.row)) {
            static_cast<RVSelectUsersRecentCell*>(cell)->configListWithItem(*contact, selectStatus(*contact));
        }
    } else if (indexPath.section < m_friendDataList.size()) {
        if (const auto member = m_friendDataList.at(indexPath.section).dataList.value(indexPath.row)) {
            static_cast<RVSelectUsersFriendsCell*>(cell)->configListWithItem(*member, selectStatus(*member),
                                                                             true);
        }
    }
    return cell;
}

double RVSelectUsersListView::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return kRowHeight;
}

double RVSelectUsersListView::heightForHeaderInSection(UITableView* tableView, int) {
    if (tableView == m_friendTableView) {
        return kFriendHeaderHeight;
    }
    if (tableView == m_searchTableView) {
        return m_searchUserDataList.isEmpty() ? 0 : kSearchHeaderHeight;
    }
    return 0;
}

QWidget* RVSelectUsersListView::viewForHeaderInSection(UITableView* tableView, int section) {
    if (tableView == m_searchTableView) {
        auto* header = new QWidget();
        UIView::setBackgroundColor(header, Qt::white);
        auto* label = new QLabel(QStringLiteral("联系人"), header);
        label->setFont(UIFontCustomFont::systemFontOfSize(14));
        setLabelColor(label, UIColorXXKit::textPlaceholderColor());
        label->setGeometry(16, 10, 200, 19);
        return header;
    }
    if (tableView != m_friendTableView || section >= m_friendDataList.size()) {
        return nullptr;
    }
    const FriendGroup& group = m_friendDataList.at(section);
    const bool allTaken =
        std::all_of(group.dataList.begin(), group.dataList.end(), [this](const auto& member) {
            return isUserSelected(*member) || isUserUnableSelect(*member);
        });
    auto* header = new RVSelectUsersListHeader();
    UIView::setBackgroundColor(header, Qt::white);
    header->configHeaderWithTitle(group.groupItem->branchName, int(group.dataList.size()), allTaken,
                                  group.expanded, section);
    QPointer<RVSelectUsersListView> weakSelf(this);
    header->setClickSelectStatusBlock([weakSelf](RVSelectUsersListHeader* tapped, qint64 tappedSection) {
        if (!weakSelf || tappedSection >= weakSelf->m_friendDataList.size()) {
            return;
        }
        const bool wasSelected = tapped->selected();
        if (!wasSelected && weakSelf->matchMaxCountWithInsertCount(
                                int(weakSelf->m_friendDataList.at(int(tappedSection)).dataList.size()))) {
            return;
        }
        tapped->configSelectStatus(!wasSelected);
        weakSelf->clickFriendsSectionHeaderWithSection(int(tappedSection), !wasSelected);
    });
    header->setClickExpandedStatusBlock([weakSelf](RVSelectUsersListHeader*, qint64 tappedSection) {
        if (weakSelf) {
            weakSelf->operateSectionHeaderExpanedWithTableView(weakSelf->m_friendTableView,
                                                               int(tappedSection));
        }
    });
    return header;
}

void RVSelectUsersListView::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (tableView == m_searchTableView) {
        didTapSearchRow(indexPath);
    } else {
        didTapListRow(tableView, indexPath);
    }
}

void RVSelectUsersListView::didTapListRow(UITableView* tableView, const IndexPath& indexPath) {
    std::shared_ptr<RVContactItem> contact;
    if (tableView == m_recentTableView) {
        contact = m_recentDataList.value(indexPath.row);
    } else if (indexPath.section < m_friendDataList.size()) {
        contact = m_friendDataList.at(indexPath.section).dataList.value(indexPath.row);
    }
    if (!contact) {
        return;
    }
    const quint64 status = selectStatus(*contact);
    if (status == RVSelectUsersBaseCell::kSelectStatusUnable) {
        return;
    }
    if (status == RVSelectUsersBaseCell::kSelectStatusNormal && matchMaxCountWithInsertCount(1)) {
        return;
    }
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_selectedDataList.size() && contact->contactId != 0; ++i) {
        if (m_selectedDataList.at(i)->contactId == contact->contactId) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        m_selectedDataList.removeAt(found);
    } else {
        m_selectedDataList.append(contact);
    }
    refreshAllTabelViews();
    m_searchBar->inputViewResignFirstResponder();
}

void RVSelectUsersListView::didTapSearchRow(const IndexPath& indexPath) {
    const auto contact = m_searchUserDataList.value(indexPath.row);
    showSearchTable(false);
    m_searchBar->setText(QString());
    if (matchMaxCountWithInsertCount(1)) {
        return;
    }
    // Contacts that may not be picked stay out whichever way they are reached.
    if (contact && !isUserUnableSelect(*contact)) {
        if (contact->contactId == 0 || !containsContact(m_selectedDataList, contact->contactId)) {
            m_selectedDataList.append(contact);
        }
        refreshAllTabelViews();
    }
    m_searchBar->inputViewResignFirstResponder();
}

int RVSelectUsersListView::numberOfItemsInSection(UICollectionView*, int) {
    return m_selectedDataList.isEmpty() ? 1 : int(m_selectedDataList.size());
}

UICollectionViewCell* RVSelectUsersListView::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                    const IndexPath& indexPath) {
    auto* cell = static_cast<WQSelectionListColCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kStripCellID, indexPath));
    if (m_selectedDataList.isEmpty()) {
        cell->configWithMemberPlaceholder();
    } else {
        cell->configWithChatListModel(m_selectedDataList.value(indexPath.row));
    }
    return cell;
}

void RVSelectUsersListView::didSelectItemAtIndexPath(UICollectionView* collectionView,
                                                     const IndexPath& indexPath) {
    collectionView->deselectItemAtIndexPath(indexPath, false);
    if (m_selectedDataList.isEmpty() || indexPath.row >= m_selectedDataList.size()) {
        return;
    }
    const auto removed = m_selectedDataList.at(indexPath.row);
    m_selectedDataList.removeAll(removed);
    updateSelectCollectionViewLayout();
    m_selectCollectionView->reloadData();
    refreshListTableViewWithIndex(currentPage());
}
