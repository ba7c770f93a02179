/*
 * Shows the stored notices of one group in a table and keeps the list current while the screen is
 * open. Pages read from the notice table and notices announced through NotificationCenter both end
 * up in m_messageItems, which the table reads back through the data source methods. m_dbOffset
 * grows together with that list, so the next page starts after the rows already held. Scroll
 * events decide whether a new notice scrolls the table up or lowers the tip, and they also start
 * the footer's paging. Links tapped on a row or inside card 6 leave through openLink.
 */
#include "RVMessageListController.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageReadManager.h"
#include "RVMessageTemplate1Cell.h"
#include "RVMessageTemplate2Cell.h"
#include "RVMessageTemplate3Cell.h"
#include "RVMessageTemplate4Cell.h"
#include "RVMessageTemplate5Cell.h"
#include "RVMessageTemplate6Cell.h"
#include "RVNoticeCardIdentifiers.h"
#include "RVNoticeMessageTipView.h"
#include "RVNoticeTimeMarks.h"
#include "RVScreenRegistry.h"
#include "RefreshFooter.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewPlaceholder.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr quint64 kNoticeCategory = 1;

// Returns a reference, so both the map and the empty fallback are static and outlive the call. An
// unknown template id gives the empty string, which cellForRowAtIndexPath takes as the sign to
// draw the unsupported text.
const QString& identifierForTemplate(const QString& tplId) {
    static const QMap<QString, QString> identifiers{
        {QStringLiteral("1"), kRVMessageTemplate1CellIdentifier},
        {QStringLiteral("2"), kRVMessageTemplate2CellIdentifier},
        {QStringLiteral("3"), kRVMessageTemplate3CellIdentifier},
        {QStringLiteral("4"), kRVMessageTemplate4CellIdentifier},
        {QStringLiteral("5"), kRVMessageTemplate5CellIdentifier},
        // Template id "8" is drawn by card 6; ids "6" and "7" have no card.
        {QStringLiteral("8"), kRVMessageTemplate6CellIdentifier},
    };
    static const QString none;
    const auto it = identifiers.find(tplId);
    return it == identifiers.end() ? none : it.value();
}

} // namespace

RVMessageListController::RVMessageListController(const RVChatListItem& groupItem, QObject* parent)
    : UIViewController(parent), m_groupItem(groupItem) {}

// The observer and the table both hold this object by raw pointer, so both ties are cut here.
// m_tableView is a QPointer and reads as null if the table was destroyed first.
RVMessageListController::~RVMessageListController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void RVMessageListController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVMessageListController"), [](const QString& argument) {
        // Text that is not a number gives 0 here, and the screen then opens for type 0.
        const qint64 type = argument.toLongLong();
        RVChatListItem group;
        if (const auto stored = RVChatListDBHelper::selectNoticeItemWithType(type)) {
            group = *stored;
        }
        // Set after the copy so that both hold even when no stored row was found. Without a
        // nickname, viewDidLoad falls back to the general title.
        group.groupId = type;
        group.categoryType = kNoticeCategory;
        return static_cast<UIViewController*>(new RVMessageListController(group));
    });
}

// The order matters: loadMessages uses the table that setupViews makes, and notices are observed
// only once the first page is in place.
void RVMessageListController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(m_groupItem.nickname.isEmpty() ? QStringLiteral("消息通知") : m_groupItem.nickname);
    m_shouldScrollToTop = true;
    setupViews();
    loadMessages();
    registerNotification();
    readMessage();
}

void RVMessageListController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar()->setBarTintColor(Qt::white);
    }
}

void RVMessageListController::setupViews() {
    m_tableView = new UITableView(UITableViewStyle::Plain, view());
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->registerClass<RVMessageTemplate1Cell>(kRVMessageTemplate1CellIdentifier);
    m_tableView->registerClass<RVMessageTemplate2Cell>(kRVMessageTemplate2CellIdentifier);
    m_tableView->registerClass<RVMessageTemplate3Cell>(kRVMessageTemplate3CellIdentifier);
    m_tableView->registerClass<RVMessageTemplate4Cell>(kRVMessageTemplate4CellIdentifier);
    m_tableView->registerClass<RVMessageTemplate5Cell>(kRVMessageTemplate5CellIdentifier);
    m_tableView->registerClass<RVMessageTemplate6Cell>(kRVMessageTemplate6CellIdentifier);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // Cards differ in height, so the estimate serves only until a row has been measured by its own
    // layout.
    m_tableView->setEstimatedRowHeight(100);
    m_tableView->setRowHeight(UITableViewAutomaticDimension);
    m_tableView->setGeometry(view()->rect());
    m_tableView->show();
}

void RVMessageListController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (m_tableView) {
        m_tableView->setGeometry(view()->rect());
    }
    // The tip is put back in its current state, lowered or hidden, because its width follows the
    // view.
    if (m_messageTipView) {
        m_messageTipView->setGeometry(tipFrame(m_messageTipVisible));
    }
}

void RVMessageListController::registerNotification() {
    // The callback captures this without a guard and relies on the destructor to remove the
    // observer.
    NotificationCenter::defaultCenter().addObserver(
        RVMessageCenterDidReceivedNoticeMessageNoti, this,
        [this](const Notification& notification) { didReceiveNewMessage(notification); });
}

void RVMessageListController::readMessage() {
    // The id comes from the store and not from m_messageItems, so the mark does not depend on how
    // many pages are loaded.
    const qint64 newest = RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(m_groupItem.groupId);
    RVMessageReadManager::shared().clearChatUserReceivedMessageCountWithContactId(m_groupItem.groupId, newest,
                                                                                  kNoticeCategory);
    NotificationCenter::defaultCenter().post(RVMessageCenterDidMessageReadNotification);
}

// Starts again from offset 0 and replaces the list, whereas refreshMoreMessageList appends to it.
void RVMessageListController::loadMessages() {
    m_dbOffset = 0;
    const RVNoticeList page = RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(m_groupItem.groupId, 0);
    m_dbOffset += int(page.size());
    // A full page is taken to mean that more may follow. With exactly 40 notices the second page
    // is full too, so the footer stays until a third, empty read takes it away.
    isShowTableViewFooterView(qint64(page.size()) == RVNoticeMessageDBHelper::kPageSize);
    m_messageItems = RVNoticeTimeMarks::configTimeStatusWithNewList(page, nullptr);
    m_tableView->reloadData();
    if (m_messageItems.empty()) {
        yf_showPlaceholderViewWithType(view(), 1, {});
    } else {
        yf_removePlaceholderView(view());
    }
}

void RVMessageListController::refreshMoreMessageList() {
    // The footer calls this one turn later through the main queue, and the table may be gone by
    // then.
    if (!m_tableView) {
        return;
    }
    const RVNoticeList page =
        RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(m_groupItem.groupId, m_dbOffset);
    m_dbOffset += int(page.size());
    isShowTableViewFooterView(qint64(page.size()) == RVNoticeMessageDBHelper::kPageSize);
    // The last row held is handed over so that the time marks of the new page can follow on from
    // it. The empty check is needed because back() on an empty list is undefined.
    const auto anchor = m_messageItems.empty() ? nullptr : m_messageItems.back();
    const RVNoticeList marked = RVNoticeTimeMarks::configTimeStatusWithNewList(page, anchor);
    m_messageItems.insert(m_messageItems.end(), marked.begin(), marked.end());
    m_tableView->reloadData();
}

// Both loaders call this after each read. The running refresh is ended first, because
// scrollViewDidScroll will not start a footer that is still refreshing.
void RVMessageListController::isShowTableViewFooterView(bool show) {
    RefreshFooter* footer = m_tableView->refreshFooter();
    if (footer) {
        footer->endRefreshing();
    }
    if (show) {
        // The footer stays while pages come back full; it is made when there is none.
        if (!footer) {
            // The page loads on the next turn: a short page removes the footer, which must not
            // happen inside the footer's own call.
            m_tableView->setRefreshFooter(new RefreshFooter(
                [this] { dispatch::mainAsync([this] { refreshMoreMessageList(); }, this); }));
        }
        // Fetched again because the local pointer is still null when the footer was made just
        // above.
        m_tableView->refreshFooter()->show();
    } else if (footer) {
        footer->hide();
        m_tableView->setRefreshFooter(nullptr);
    }
}

void RVMessageListController::didReceiveNewMessage(const Notification& notification) {
    // A payload of another type gives a null pointer here and is ignored, as is a notice of
    // another group.
    const auto notice = notification.object.value<std::shared_ptr<RVNoticeMessageItem>>();
    if (!m_tableView || !notice || notice->msgType != m_groupItem.groupId) {
        return;
    }
    // Announced after its commit: a list opened in between has read it from the store already.
    if (std::any_of(m_messageItems.begin(), m_messageItems.end(), [&notice](const auto& shown) {
            return shown && shown->messageId == notice->messageId;
        })) {
        return;
    }
    // The new notice is in the store as well and moves the older ones down by one. With 20 rows
    // loaded the next page must start at 21, or the twentieth would be read twice.
    m_dbOffset += 1;
    // The notice becomes the first row, so its time is shown without comparing it to another. The
    // item is shared, so other holders see this change too.
    notice->timeDisplayStatus = true;
    m_messageItems.insert(m_messageItems.begin(), notice);
    // A reload rather than a row insert: the rows below are measured again with the new one on top.
    m_tableView->reloadData();
    yf_removePlaceholderView(view());
    // The flag dates from the last scroll event: a reader near the top is taken to the new row,
    // one further down keeps the place and gets the tip.
    if (m_shouldScrollToTop) {
        if (m_tableView->numberOfRowsInSection(0) > 0) {
            m_tableView->scrollToRowAtIndexPath(IndexPath::forRow(0, 0), UITableViewScrollPosition::Top,
                                                true);
        }
    } else {
        configMessageTipVisible(true);
    }
    // The user sees the notice arrive, so the group stays read and the badges follow.
    RVMessageReadManager::shared().clearChatUserReceivedMessageCountWithContactId(
        m_groupItem.groupId, notice->messageId, kNoticeCategory);
    NotificationCenter::defaultCenter().post(RVMessageCenterDidMessageReadNotification);
}

// Made on first use and placed in its hidden position, so that the first animation slides it down
// from above the edge.
RVNoticeMessageTipView* RVMessageListController::messageTipView() {
    if (!m_messageTipView) {
        m_messageTipView = new RVNoticeMessageTipView([this] { tipClickHandle(); }, view());
        m_messageTipView->setGeometry(tipFrame(false));
        m_messageTipView->show();
        m_messageTipView->raise();
    }
    return m_messageTipView;
}

// Hidden means moved up by the tip's full height, so that its lower edge meets the top of the
// view.
QRect RVMessageListController::tipFrame(bool visible) {
    const int top = visible ? 0 : -RVNoticeMessageTipView::kHeight;
    return QRect(0, top, view()->width(), RVNoticeMessageTipView::kHeight);
}

void RVMessageListController::configMessageTipVisible(bool visible) {
    RVNoticeMessageTipView* tip = messageTipView();
    // Set before the animation starts, so a layout pass during the half second already aims for
    // the new position.
    m_messageTipVisible = visible;
    tip->raise();
    UIView::animate(0.5, [this, tip, visible] { UIView::setFrame(tip, tipFrame(visible)); });
}

void RVMessageListController::tipClickHandle() {
    configMessageTipVisible(false);
    // With no rows there is no index path 0,0 to scroll to.
    if (m_tableView->numberOfRowsInSection(0) > 0) {
        m_tableView->scrollToRowAtIndexPath(IndexPath::forRow(0, 0), UITableViewScrollPosition::Top, true);
    }
}

int RVMessageListController::numberOfRowsInSection(UITableView*, int) {
    return int(m_messageItems.size());
}

UITableViewCell* RVMessageListController::cellForRowAtIndexPath(UITableView* tableView,
                                                                const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(m_messageItems.size())) {
        return new UITableViewCell();
    }
    const auto& notice = m_messageItems[size_t(indexPath.row)];
    const QString& identifier = identifierForTemplate(notice->tplId);
    if (identifier.isEmpty()) {
        // This id is not registered in setupViews, so the lookup can come back empty and the cell
        // is then made by hand.
        UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kUnsupportedCellId);
        if (!cell) {
            cell = new UITableViewCell(UITableViewCellStyle::Default, kUnsupportedCellId);
        }
        cell->textLabel()->setText(kUnsupportedText);
        cell->textLabel()->setFont(UIFontCustomFont::systemFontOfSize(18));
        QPalette palette = cell->textLabel()->palette();
        palette.setColor(QPalette::WindowText, UIColorXXKit::textDarkGrayColor());
        cell->textLabel()->setPalette(palette);
        return cell;
    }
    // The cast holds because each identifier in the map is registered with a class derived from
    // RVBaseMessageCell. A new template needs both its map entry and its registration.
    auto* card =
        static_cast<RVBaseMessageCell*>(tableView->dequeueReusableCellWithIdentifier(identifier, indexPath));
    card->configMessageTypeItem(notice);
    if (auto* card6 = qobject_cast<RVMessageTemplate6Cell*>(card)) {
        // The cell keeps this block and may outlive the screen, hence the weak pointer. The index
        // is checked against the item passed at the time of the tap, not the one configured here.
        QPointer<RVMessageListController> guard(this);
        card6->setTapLinkListViewBlock([guard](const std::shared_ptr<RVNoticeMessageItem>& item, int index) {
            if (guard && item && index >= 0 && index < item->tplLinkList.size()) {
                guard->openLink(item->tplLinkList.at(index));
            }
        });
    }
    return card;
}

void RVMessageListController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= 0 && indexPath.row < int(m_messageItems.size())) {
        openLink(m_messageItems[size_t(indexPath.row)]->linkParamer);
    }
}

// The answer may arrive after the screen has closed, so the callback holds only a weak pointer to
// it.
void RVMessageListController::openLink(const QVariant& link) {
    QPointer<RVMessageListController> guard(this);
    RVControllerPushHelper::getTargetControllerWithPushInfo(
        link, [guard](bool success, UIViewController* target) {
            if (!target) {
                return;
            }
            // A target that will not be pushed has no owner yet, so it is handed to
            // releaseIfUnowned instead of being dropped.
            if (!guard || !success || !guard->navigationController()) {
                UIViewController::releaseIfUnowned(target);
                return;
            }
            guard->navigationController()->pushViewController(target, true);
        });
}

void RVMessageListController::scrollViewDidScroll(UIScrollView* scrollView) {
    if (scrollView != m_tableView) {
        return;
    }
    const double offsetY = m_tableView->contentOffset().y();
    // At an offset of 199 a new notice scrolls the table to the top; from 200 on it lowers the
    // tip.
    m_shouldScrollToTop = offsetY < kNearTopOffset;
    const double visibleHeight = m_tableView->height();
    // The next page comes as a person scrolls near the end, not as the focus walks the rows.
    if (!m_tableView->isFollowingFocus() && offsetY > m_preOffsetY &&
        m_tableView->contentSize().height() > visibleHeight) {
        // Reached only while scrolling down through content taller than the table. The point
        // probed is the middle of the lower visible edge.
        const auto path =
            m_tableView->indexPathForRowAtPoint(QPointF(m_tableView->width() / 2.0, offsetY + visibleHeight));
        RefreshFooter* footer = m_tableView->refreshFooter();
        // With 20 rows the footer starts when row 17 stands at the lower edge. The isRefreshing
        // test prevents a second start while a page is on its way.
        if (path && path->row == m_tableView->numberOfRowsInSection(0) - 3 && footer &&
            !footer->isRefreshing()) {
            footer->beginRefreshing();
        }
    }
    // Kept for the next event, which compares against it to tell the scroll direction.
    m_preOffsetY = offsetY;
}
