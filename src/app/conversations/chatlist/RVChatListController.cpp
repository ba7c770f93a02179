#include "RVChatListController.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "NotificationCenter.h"
#include "RVAccountNotifications.h"
#include "RVBigTitleNavigationView.h"
#include "RVChatListCell.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageListController.h"
#include "RVMessageReadManager.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVNoNetworkTipView.h"
#include "RVScreenRegistry.h"
#include "RVSyncDataManager.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewPlaceholder.h"
#include "WQBubbleButton.h"
#include "WQSendMessageManager.h"
#include "WQSendMessageNotifications.h"

namespace {

// One reload request is on its way for the whole process (main thread only).
bool s_reloadPending = false;

constexpr quint64 kNoticeCategory = 1;
constexpr quint64 kOneToOneChat = 1;
const QString kQuickReplyText = QStringLiteral("好的");

bool isHiddenNoticeGroup(const RVChatListItem& row) {
    return row.categoryType == kNoticeCategory && (row.groupId == 4 || row.groupId == 5 || row.groupId == 6);
}

RVContactItem contactForRow(const RVChatListItem& row) {
    if (const auto stored = RVContactListDBHelper::selectContactWithGroupId(row.groupId, row.contactId)) {
        return *stored;
    }
    RVContactItem contact;
    contact.groupId = row.groupId;
    // No search keys: a partner made here is neither stored nor searched, and the first pinyin
    // of a process builds ICU's transliteration (over 100 ms) on the window's thread.
    contact.setNicknameWithSearchKeys(row.nickname, {}, {});
    return contact;
}

} // namespace

RVChatListController::RVChatListController(QObject* parent) : UIViewController(parent) {
    // Known before the navigation controller first lays the screen out: the bar is our own.
    setPrefersNavigationBarHidden(true);
}

RVChatListController::~RVChatListController() {
    if (m_pendingReloadTask != 0) {
        // The request dies with this screen; the next screen must be free to ask again.
        s_reloadPending = false;
    }
    dispatch::cancelAll(this);
    if (m_listTableView) {
        m_listTableView->setDataSource(nullptr);
        m_listTableView->setDelegate(nullptr);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RVChatListController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVChatListController"),
        [](const QString&) { return static_cast<UIViewController*>(new RVChatListController()); }, false);
}

RVNoNetworkTipView* RVChatListController::tipView() const {
    return m_tipView;
}

bool RVChatListController::isReloadPending() {
    return s_reloadPending;
}

void RVChatListController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setPrefersNavigationBarHidden(true);
    UIView::setBackgroundColor(view(), UIColorXXKit::commonBackgroundColor());
    m_topBgCurrentHeight = kTopBgHeight;
    createUI();
    initData();
    networkChanged();
    registerNotifications();
}

void RVChatListController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (m_reloadWhenShown) {
        m_reloadWhenShown = false;
        initData();
    }
}

void RVChatListController::createUI() {
    m_titleNavView = new RVBigTitleNavigationView(QStringLiteral("消息"), 0, view());
    m_topBgView = new UIImageView(view());
    m_topBgView->setImage(ImageAssets::image(QStringLiteral("icon_message_top_bg")));
    m_topBgView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_titleNavView->raise();
    QPointer<RVChatListController> guard(this);
    m_titleNavView->setDidClickClearBtnBlock([guard] {
        if (guard) {
            guard->clearUnreadOfAll();
        }
    });
    // A new scan screen, scanner and camera session each time.
    m_titleNavView->setDidClickScanBtnBlock([guard] {
        if (!guard || !guard->navigationController()) {
            return;
        }
        if (UIViewController* scan = RVScreenRegistry::create(QStringLiteral("RVCodeScanController"))) {
            guard->navigationController()->pushViewController(scan, true);
        }
    });
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setBackgroundColor(Qt::transparent);
    m_listTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    m_listTableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    m_listTableView->setSeparatorInset(UIEdgeInsets{0, 75, 0, 0});
    m_listTableView->setRowHeight(RVChatListCell::kRowHeight);
    m_listTableView->setTableFooterView(new QWidget());
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    m_titleNavView->show();
    m_topBgView->show();
    m_listTableView->show();
    viewDidLayoutSubviews();
}

void RVChatListController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (!m_listTableView) {
        return;
    }
    const int width = view()->width();
    const int barHeight = RVBigTitleNavigationView::barHeight();
    m_titleNavView->setGeometry(0, 0, width, barHeight);
    m_topBgView->setGeometry(0, barHeight, width, int(m_topBgCurrentHeight));
    m_listTableView->setGeometry(0, barHeight, width, std::max(0, view()->height() - barHeight));
    if (m_tipView) {
        m_tipView->raise();
    }
}

void RVChatListController::registerNotifications() {
    auto& center = NotificationCenter::defaultCenter();
    const QString reloadOn[] = {
        RVMessageCenterDidSendMessageCallback,     RVMessageCenterUpdateChatlistDataNoti,
        RVMessageCenterDidReceivedMessageNoti,     WQNotificationRevokeMessage,
        RVMessageCenterDidMessageReadNotification, RVMessageCenterDidReceivedNoticeMessageNoti,
        RVMessageCenterSyncChatlistDataFinishNoti, RVContactOfUserInfoDidChangedNoti,
        RVMessageCenterMessageIsReadNoti,          RVContactOfUserSyncDoneNoti,
    };
    for (const QString& name : reloadOn) {
        center.addObserver(name, this, [this](const Notification&) { delayUpdateTable(); });
    }
    center.addObserver(RVNetworkingReachabilityDidChangeNotification, this,
                       [this](const Notification&) { networkChanged(); });
    center.addObserver(RVIMClientNetworkDisableNotification, this,
                       [this](const Notification&) { displayNoNetworkHeader(); });
    center.addObserver(RVIMClientNetworkEnableNotification, this,
                       [this](const Notification&) { hideNoNetworkHeader(); });
    center.addObserver(RVUserDidLoginSuccessNotification, this,
                       [this](const Notification&) { initDataSourceWithChechEnable(); });
}

void RVChatListController::initData() {
    if (!m_listTableView) {
        return;
    }
    ++m_initDataCount;
    std::vector<std::shared_ptr<RVChatListItem>> rows;
    for (const auto& row : RVChatListDBHelper::selectChatList()) {
        if (row && !isHiddenNoticeGroup(*row)) {
            rows.push_back(row);
        }
    }
    m_dataList = std::move(rows);
    if (!m_dataList.empty()) {
        yf_removePlaceholderView(m_listTableView);
        m_listTableView->reloadData();
    } else {
        yf_showPlaceholderViewWithType(m_listTableView, 1, kEmptyTitle, {});
    }
}

void RVChatListController::initDataSourceWithChechEnable() {
    // Covered by a chat: reading every row, a long text's among them, would cost the screen on
    // top its frames for nothing shown. The rows are read as the list appears again.
    if (navigationController() && navigationController()->topViewController() != this) {
        m_reloadWhenShown = true;
        return;
    }
    if (m_isTableScrolling || m_isDragging) {
        m_delayTableUpdateAfterScrolling = true;
        return;
    }
    initData();
}

void RVChatListController::delayUpdateTable() {
    if (!dispatch::isMainThread()) {
        QPointer<RVChatListController> guard(this);
        dispatch::mainAsync(
            [guard] {
                if (guard) {
                    guard->delayUpdateTable();
                }
            },
            this);
        return;
    }
    if (s_reloadPending) {
        return;
    }
    s_reloadPending = true;
    m_pendingReloadTask = dispatch::mainAfter(
        kCoalesceSeconds, [this] { delayInitDataMatched(); }, this);
}

void RVChatListController::delayInitDataMatched() {
    m_pendingReloadTask = 0;
    s_reloadPending = false;
    initDataSourceWithChechEnable();
}

void RVChatListController::didEndScrollUpdateIfNeeded() {
    m_didEndScrollTask = 0;
    if (!m_delayTableUpdateAfterScrolling) {
        return;
    }
    m_delayTableUpdateAfterScrolling = false;
    initDataSourceWithChechEnable();
}

void RVChatListController::scrollViewDidScroll(UIScrollView* scrollView) {
    if (scrollView != m_listTableView) {
        return;
    }
    if (m_scrollEndTask != 0) {
        dispatch::cancel(m_scrollEndTask);
    }
    m_scrollEndTask = dispatch::mainAfter(
        kScrollEndSeconds, [this] { scrollViewDidEndScrollingAnimation(m_listTableView); }, this);
    m_isTableScrolling = true;
    // Pulling the list down stretches the picture behind it.
    const double offsetY = m_listTableView->contentOffset().y();
    const double height = offsetY < 0 ? kTopBgHeight - offsetY : kTopBgHeight;
    if (height != m_topBgCurrentHeight) {
        m_topBgCurrentHeight = height;
        m_topBgView->setGeometry(0, m_topBgView->y(), m_topBgView->width(), int(height));
    }
}

void RVChatListController::scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) {
    if (scrollView != m_listTableView) {
        return;
    }
    if (m_scrollEndTask != 0) {
        dispatch::cancel(m_scrollEndTask);
        m_scrollEndTask = 0;
    }
    m_isTableScrolling = false;
    if (m_didEndScrollTask != 0) {
        dispatch::cancel(m_didEndScrollTask);
    }
    m_didEndScrollTask = dispatch::mainAfter(
        kScrollEndSeconds, [this] { didEndScrollUpdateIfNeeded(); }, this);
}

void RVChatListController::networkChanged() {
    if (RVNetworkReachabilityManager::isReachable()) {
        hideNoNetworkHeader();
    } else {
        displayNoNetworkHeader();
    }
}

void RVChatListController::displayNoNetworkHeader() {
    hideNoNetworkHeader();
    const DeviceProfile& device = DeviceProfile::current();
    const int top = device.hasBottomInset() ? 94 : 70;
    m_tipView = new RVNoNetworkTipView(QRect(15, top, device.screenWidth - 30, 44), view());
    m_tipView->show();
    m_tipView->raise();
}

void RVChatListController::hideNoNetworkHeader() {
    delete m_tipView.data();
    m_tipView = nullptr;
}

int RVChatListController::numberOfRowsInSection(UITableView*, int) {
    return int(m_dataList.size());
}

UITableViewCell* RVChatListController::cellForRowAtIndexPath(UITableView* tableView,
                                                             const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(m_dataList.size())) {
        return new UITableViewCell();
    }
    static const QString identifier = QStringLiteral("RVChatListCell");
    auto* cell = static_cast<RVChatListCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new RVChatListCell(UITableViewCellStyle::Default, identifier);
    }
    configBadgeCallbacks(cell);
    cell->configForChatItem(*m_dataList[size_t(indexPath.row)]);
    return cell;
}

QString RVChatListController::keyForRowAtIndexPath(UITableView*, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(m_dataList.size())) {
        return {};
    }
    const RVChatListItem& row = *m_dataList[size_t(indexPath.row)];
    return QStringLiteral("%1/%2").arg(row.groupId).arg(row.categoryType);
}

void RVChatListController::configBadgeCallbacks(RVChatListCell* cell) {
    QPointer<RVChatListController> guard(this);
    QPointer<RVChatListCell> weakCell(cell);
    WQBubbleButton* badge = cell->bombButton();
    badge->setMoveBeginBlock([guard] {
        if (guard) {
            guard->m_isDragging = true;
        }
    });
    badge->setMoveCancelBlock([guard](WQBubbleButton*) {
        if (guard) {
            guard->m_isDragging = false;
            guard->initData();
        }
    });
    badge->setDismissCallBackBlock([guard, weakCell](WQBubbleButton* button) {
        if (!guard) {
            return;
        }
        guard->m_isDragging = false;
        button->setBagdeNumber(0);
        if (!weakCell) {
            return;
        }
        if (const auto path = guard->m_listTableView->indexPathForCell(weakCell)) {
            guard->reloadRedPointWithTableView(guard->m_listTableView, weakCell, *path);
        }
    });
}

void RVChatListController::reloadRedPointWithTableView(UITableView*, RVChatListCell*,
                                                       const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(m_dataList.size())) {
        return;
    }
    const RVChatListItem row = *m_dataList[size_t(indexPath.row)];
    RVMessageReadManager::shared().clearChatUserReceivedMessageCountWithContactId(row.groupId, row.msgid,
                                                                                  row.categoryType);
    if (!row.isMyMsg) {
        const auto message = RVMessageDBHelper::selectMessageWithGuid(row.guid);
        if (message && message->msgType != RVMessageKind::Voice) {
            RVMessageReadManager::shared().insertRecordForRead(message);
        }
    }
    // The row's unread state (count and mark) is gone: the tab's badge follows.
    NotificationCenter::defaultCenter().post(RVMessageCenterUpdateUnReadCountNoti);
}

void RVChatListController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(m_dataList.size()) || !navigationController()) {
        return;
    }
    const RVChatListItem& row = *m_dataList[size_t(indexPath.row)];
    if (row.categoryType == kNoticeCategory) {
        navigationController()->pushViewController(new RVMessageListController(row), true);
        return;
    }
    RVControllerPushHelper::chatViewCtlWithContactItem(contactForRow(row), navigationController(), false);
}

std::shared_ptr<RVChatListItem> RVChatListController::rowWithKey(qint64 groupId, quint64 categoryType) const {
    if (!indexPathOfRow(groupId, categoryType)) {
        return nullptr;
    }
    // As stored, not as the list last read it: the list may be waiting for its reload after the
    // contact sync gave the row its partner's id, which pinning and marking select by.
    return categoryType == kNoticeCategory ? RVChatListDBHelper::selectNoticeItemWithType(groupId)
                                           : RVChatListDBHelper::selectChatListItemWithoutContent(groupId);
}

std::optional<IndexPath> RVChatListController::indexPathOfRow(qint64 groupId, quint64 categoryType) const {
    for (size_t index = 0; index < m_dataList.size(); ++index) {
        if (m_dataList[index]->groupId == groupId && m_dataList[index]->categoryType == categoryType) {
            return IndexPath::forRow(int(index), 0);
        }
    }
    return std::nullopt;
}

UISwipeActionsConfigurationPtr
RVChatListController::trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView*,
                                                                         const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(m_dataList.size())) {
        return nullptr;
    }
    const RVChatListItem& row = *m_dataList[size_t(indexPath.row)];
    const qint64 groupId = row.groupId;
    const quint64 category = row.categoryType;
    QPointer<RVChatListController> guard(this);
    // Each button finds its row again when tapped: a reload may have moved or removed it.
    auto action = [guard, groupId,
                   category](std::function<void(RVChatListController*, const RVChatListItem&)> run) {
        return [guard, groupId, category, run](UIContextualAction&, QWidget*,
                                               UIContextualAction::Completion done) {
            if (guard) {
                if (const auto current = guard->rowWithKey(groupId, category)) {
                    run(guard, *current);
                }
            }
            if (done) {
                done(true);
            }
        };
    };
    auto configuration = std::make_shared<UISwipeActionsConfiguration>();
    configuration->performsFirstActionWithFullSwipe = false;
    configuration->actions.push_back(UIContextualAction{
        UIContextualActionStyle::Destructive, QStringLiteral("删除"), UIColorXXKit::textRedColor(), 66,
        action([](RVChatListController* screen, const RVChatListItem& current) {
            RVChatListDBHelper::deleteChatListWithContact(current);
            screen->initData();
        })});
    if (row.contactId >= 1) {
        // A row marked unread counts as waiting too: it offers the quick reply.
        const QString title =
            row.unReadCount != 0 || row.markUnRead ? QStringLiteral("回复:好的") : QStringLiteral("标为未读");
        configuration->actions.push_back(UIContextualAction{
            UIContextualActionStyle::Normal, title, QColor(255, 156, 0), 103,
            action([](RVChatListController* screen, const RVChatListItem& current) {
                if (const auto path = screen->indexPathOfRow(current.groupId, current.categoryType)) {
                    screen->replayChatUser(*path);
                }
            })});
    }
    configuration->actions.push_back(UIContextualAction{
        UIContextualActionStyle::Normal, row.sort ? QStringLiteral("取消置顶") : QStringLiteral("置顶"),
        QColor(200, 199, 204), row.sort ? 103.0 : 66.0,
        action([](RVChatListController* screen, const RVChatListItem& current) {
            RVChatListDBHelper::updateChatlistSort(!current.sort, current);
            screen->initData();
        })});
    return configuration;
}

void RVChatListController::replayChatUser(const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(m_dataList.size())) {
        return;
    }
    const RVChatListItem row = *m_dataList[size_t(indexPath.row)];
    auto& center = NotificationCenter::defaultCenter();
    if (row.unReadCount != 0 || row.markUnRead) {
        const RVContactItem contact = contactForRow(row);
        if (!row.isMyMsg) {
            const auto newest = RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(row.groupId);
            if (newest && !newest->isMyMsg) {
                RVMessageReadManager::shared().insertRecordForRead(newest);
            }
        }
        const auto reply = RVMessageFactory::factoryAndInsertMessageWithMsgType(
            stored(RVMessageKind::Text), contact, kQuickReplyText, {}, {}, 0, 0, 0, {}, false, {});
        if (reply) {
            WQSendMessageManager::shared().sendMessage(reply, kOneToOneChat);
        }
        // Clears the count and the unread mark together.
        RVMessageReadManager::shared().clearChatUserReceivedMessageCountWithContactId(row.groupId, row.msgid,
                                                                                      0);
        center.post(RVMessageCenterDidMessageReadNotification);
        center.post(RVMessageCenterUpdateUnReadCountNoti);
    } else {
        RVChatListDBHelper::updateChatlistMarkUnRead(true, row);
        center.post(RVMessageCenterUpdateUnReadCountNoti);
    }
    initData();
}

void RVChatListController::clearUnreadOfAll() {
    RVMessageReadManager::shared().clearAllChatUserReceivedMessageCount();
    delayUpdateTable();
    NotificationCenter::defaultCenter().post(RVMessageCenterUpdateUnReadCountNoti);
}
