#include "WQMT_TableViewController.h"

#include "Dispatch.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UserAttention.h"
#include "WQBaseMessageCell.h"
#include "WQMT_TableViewControllerDelegte.h"
#include "WQMessageCellGestureManager.h"
#include "WQNameUtility.h"
#include "WQOtherMessageOfRedPacketCell.h"
#include "WQOtherMessageOfTimeCell.h"
#include "WQRecentContactCell.h"
#include "WQTableViewCellUtility.h"
#include <QLabel>

namespace {

bool sameGuid(const RVMessageItem& row, const QString& guid) {
    return !guid.isEmpty() && row.guid == guid;
}

} // namespace

WQMT_TableViewController::WQMT_TableViewController(QObject* parent) : WQMT_InputBarController(parent) {}

WQMT_TableViewController::~WQMT_TableViewController() {
    dispatch::cancelAll(this);
    if (UITableView* table = messageTableView()) {
        table->setDelegate(nullptr);
        table->setDataSource(nullptr);
    }
    if (WQMessageCellGestureManager::sharedManager().delegate() == this) {
        WQMessageCellGestureManager::sharedManager().setDelegate(nullptr);
    }
}

void WQMT_TableViewController::viewDidLoad() {
    WQMT_InputBarController::viewDidLoad();
    messageTableView()->setDelegate(this);
    messageTableView()->setDataSource(this);
    UITableView* sideList = chatlistTableView();
    sideList->setDelegate(this);
    sideList->setDataSource(this);
    sideList->registerClass<WQRecentContactCell>(kRecentContactCell);
    // Rows that came while the user could not see the window are read once they can.
    connect(&UserAttention::shared(), &UserAttention::windowSeenChanged, this, [this](bool seen) {
        if (seen && isNeedRecordRead()) {
            readVisibleCells();
        }
    });
}

void WQMT_TableViewController::viewDidAppear(bool animated) {
    WQMT_InputBarController::viewDidAppear(animated);
    startRecordReadAction();
}

void WQMT_TableViewController::viewDidDisappear(bool animated) {
    WQMT_InputBarController::viewDidDisappear(animated);
    closeRecordReadAction();
}

// The first page scrolls to the bottom before the table has its final height; while the
// reader is still at the bottom, a new height keeps the newest row in view.
void WQMT_TableViewController::viewDidLayoutSubviews() {
    WQMT_InputBarController::viewDidLayoutSubviews();
    UITableView* table = messageTableView();
    if (table && table->height() != m_laidOutTableHeight) {
        m_laidOutTableHeight = table->height();
        if (isShouldRunToBottom()) {
            scrollToBottomAnimated(false);
        }
    }
}

// ---- Read marking ----

void WQMT_TableViewController::startRecordReadAction() {
    setIsNeedRecordRead(true);
    readVisibleCells();
}

void WQMT_TableViewController::closeRecordReadAction() {
    setIsNeedRecordRead(false);
}

void WQMT_TableViewController::readVisibleCells() {
    if (currentChatType() != 1 || !messageTableView() || !UserAttention::shared().windowSeen()) {
        return;
    }
    for (const IndexPath& path : messageTableView()->indexPathsForVisibleRows()) {
        if (path.row < 0 || path.row >= m_messageArray.size()) {
            continue;
        }
        const Message& row = m_messageArray.at(path.row);
        if (row->categoryType() == 0 && !row->isRead && !row->isMyMsg &&
            row->msgType != RVMessageKind::Voice) {
            row->isRead = true;
            insertMessageForReadStatus(row);
        }
    }
}

// ---- Scrolling ----

bool WQMT_TableViewController::shouldAllowScroll() const {
    return !isUserScrolling();
}

void WQMT_TableViewController::scrollToBottomAnimated(bool animated) {
    if (!shouldAllowScroll() || !messageTableView() || messageTableView()->numberOfSections() == 0) {
        return;
    }
    const int rows = messageTableView()->numberOfRowsInSection(0);
    if (rows > 0) {
        messageTableView()->scrollToRowAtIndexPath(IndexPath(0, rows - 1), UITableViewScrollPosition::Bottom,
                                                   animated);
    }
}

void WQMT_TableViewController::scrollToRowAtIndexPath(const IndexPath& indexPath,
                                                      UITableViewScrollPosition position, bool animated) {
    if (shouldAllowScroll()) {
        messageTableView()->scrollToRowAtIndexPath(indexPath, position, animated);
    }
}

void WQMT_TableViewController::configCouldPullDown(bool could) {
    setIsNoMoreChatMsg(!could);
    if (messageTableView()) {
        messageTableView()->setTableHeaderView(nullptr);
    }
}

void WQMT_TableViewController::reloadMyTabel() {
    if (m_isReloadMyTabel) {
        return;
    }
    m_isReloadMyTabel = true;
    QPointer<WQMT_TableViewController> weak(this);
    dispatch::mainAfter(
        kReloadDelay,
        [weak] {
            if (weak) {
                weak->messageTableView()->reloadData();
                weak->m_isReloadMyTabel = false;
            }
        },
        this);
}

// ---- Row list ----

bool WQMT_TableViewController::needsTimeRow(qint64 previousTime, qint64 time) {
    return time - previousTime >= kTimeRowGap;
}

WQMT_TableViewController::MessageList WQMT_TableViewController::insertDateMessage(const MessageList& page) {
    MessageList rows;
    rows.reserve(page.size() * 2);
    qint64 previous = 0;
    for (auto it = page.crbegin(); it != page.crend(); ++it) {
        const Message& message = *it;
        if (it == page.crbegin() || needsTimeRow(previous, message->msgTime)) {
            rows.append(RVMessageFactory::factoryDateMessageWithDate(message->msgTime));
        }
        rows.append(message);
        previous = message->msgTime;
    }
    return rows;
}

void WQMT_TableViewController::insertOneDataMessage(const Message& message, bool isSend) {
    if (!message) {
        return;
    }
    const int before = int(m_messageArray.size());
    QList<IndexPath> paths;
    const qint64 previous = m_messageArray.isEmpty() ? 0 : m_messageArray.constLast()->msgTime;
    if (needsTimeRow(previous, message->msgTime)) {
        m_messageArray.append(RVMessageFactory::factoryDateMessageWithDate(message->msgTime));
        paths.append(IndexPath(0, int(m_messageArray.size()) - 1));
    }
    m_messageArray.append(message);
    paths.append(IndexPath(0, int(m_messageArray.size()) - 1));
    insertRowsAtIndexPathsAndWaitForAnimationDone(paths, isSend, before, true);
}

void WQMT_TableViewController::insertRowsAtIndexPathsAndWaitForAnimationDone(
    const QList<IndexPath>& indexPaths, bool isSend, int beforeUpdataCount, bool animated) {
    UITableView* table = messageTableView();
    const int count = int(m_messageArray.size());
    const bool appendsAtEnd = !indexPaths.isEmpty() && indexPaths.constLast().row + 1 == count &&
                              beforeUpdataCount + int(indexPaths.size()) == count &&
                              table->numberOfSections() > 0 &&
                              table->numberOfRowsInSection(0) == beforeUpdataCount;
    if (appendsAtEnd) {
        table->insertRowsAtIndexPaths(indexPaths, UITableViewRowAnimation::None);
    } else {
        table->reloadData();
    }
    if (isShouldRunToBottom() || isSend) {
        scrollToBottomAnimated(animated);
    } else {
        raiseNewMessageCounter(1);
    }
}

void WQMT_TableViewController::raiseNewMessageCounter(qint64 count) {
    setNoRunBottomMessageNumber(noRunBottomMessageNumber() + count);
    RVButton* button = noRunToBottomMessageButton();
    button->show();
    button->raise();
    button->setTitle(QString::number(noRunBottomMessageNumber()));
}

void WQMT_TableViewController::insertMessageList(const MessageList& messages) {
    MessageList pending;
    qint64 received = 0;
    for (const Message& message : messages) {
        if (!message) {
            continue;
        }
        if (!isExistMessage(message)) {
            const Message& last = pending.isEmpty()
                                      ? (m_messageArray.isEmpty() ? Message() : m_messageArray.constLast())
                                      : pending.constLast();
            if (needsTimeRow(last ? last->msgTime : 0, message->msgTime)) {
                pending.append(RVMessageFactory::factoryDateMessageWithDate(message->msgTime));
            }
            pending.append(message);
        } else if (message->isMyMsg) {
            for (const Message& row : std::as_const(m_messageArray)) {
                if (sameGuid(*row, message->guid) && !row->isRead) {
                    row->isRead = message->isRead;
                    row->readTime = message->readTime;
                    break;
                }
            }
        }
        if (!message->isMyMsg) {
            ++received;
        }
    }
    m_messageArray.append(pending);
    messageTableView()->reloadData();
    if (received == 0 || isShouldRunToBottom()) {
        scrollToBottomAnimated(true);
    } else {
        raiseNewMessageCounter(received);
    }
}

bool WQMT_TableViewController::isExistMessage(const Message& message) const {
    if (!message || message->guid.isEmpty()) {
        return false;
    }
    const MessageList rows = m_messageArray;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if ((*it)->categoryType() != 1 && (*it)->guid == message->guid) {
            return true;
        }
    }
    return false;
}

void WQMT_TableViewController::deleteOneMessage(const Message& message) {
    if (!message) {
        return;
    }
    if (message->categoryType() == 0) {
        RVMessageDBHelper::deleteMessageWithGuid(message->guid);
    }
    {
        std::lock_guard lock(messageArrayLock());
        int index = -1;
        for (int i = 0; i < m_messageArray.size(); ++i) {
            const RVMessageItem& row = *m_messageArray.at(i);
            if (row.categoryType() == 0 && sameGuid(row, message->guid)) {
                index = i;
                break;
            }
        }
        if (index >= 0) {
            m_messageArray.removeAt(index);
            if (index < m_messageArray.size() && index > 0 &&
                m_messageArray.at(index - 1)->categoryType() == 1 &&
                m_messageArray.at(index)->categoryType() == 1) {
                m_messageArray.removeAt(index - 1);
            }
            while (!m_messageArray.isEmpty() && m_messageArray.constLast()->categoryType() == 1) {
                m_messageArray.removeLast();
            }
        }
    }
    messageTableView()->reloadData();
    rv_hideHUD(view());
}

bool WQMT_TableViewController::updateVoiceMessage(const Message& message) {
    if (!message) {
        return false;
    }
    const int same = int(m_messageArray.indexOf(message));
    if (same >= 0) {
        messageTableView()->reloadRowsAtIndexPaths({IndexPath(0, same)}, UITableViewRowAnimation::None);
        return true;
    }
    int found = -1;
    {
        std::lock_guard lock(messageArrayLock());
        for (int i = int(m_messageArray.size()) - 1; i >= 0; --i) {
            if (sameGuid(*m_messageArray.at(i), message->guid)) {
                m_messageArray[i] = message;
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        return false;
    }
    messageTableView()->reloadRowsAtIndexPaths({IndexPath(0, found)}, UITableViewRowAnimation::None);
    return true;
}

void WQMT_TableViewController::revokeOneMessage(const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_messageArray.size()) {
        return;
    }
    const Message row = m_messageArray.at(indexPath.row);
    row->msgType = stored(RVMessageKind::RevokeNote);
    row->content = kRevokedByMe;
    RVMessageDBHelper::updateMessageRevoke(*row);
    m_messageArray[indexPath.row] = row;
    messageTableView()->reloadRowsAtIndexPaths({IndexPath(0, indexPath.row)},
                                               UITableViewRowAnimation::Automatic);
    if (indexPath.row == m_messageArray.size() - 1) {
        scrollToBottomAnimated(true);
    }
}

void WQMT_TableViewController::revokeStoredMessage(const QString& guid) {
    if (guid.isEmpty()) {
        return;
    }
    RVMessageItem note;
    note.guid = guid;
    note.msgType = stored(RVMessageKind::RevokeNote);
    note.content = kRevokedByMe;
    RVMessageDBHelper::updateMessageRevoke(note);
}

WQMT_TableViewController::MessageList WQMT_TableViewController::configSelectedMessages() const {
    MessageList selected;
    for (const Message& row : m_messageArray) {
        if (row->categoryType() == 0 && row->isSelectedWhenEditing) {
            selected.append(row);
        }
    }
    return selected;
}

// ---- Tables ----

int WQMT_TableViewController::numberOfRowsInSection(UITableView* tableView, int section) {
    (void)section;
    if (tableView == messageTableView()) {
        return int(m_messageArray.size());
    }
    return int(m_chatlistArray.size());
}

double WQMT_TableViewController::heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    if (tableView == messageTableView()) {
        if (indexPath.row < 0 || indexPath.row >= m_messageArray.size()) {
            return 0;
        }
        return WQTableViewCellUtility::heightForRowWithMessage(*m_messageArray.at(indexPath.row),
                                                               currentChatType());
    }
    return kChatlistRowHeight;
}

double WQMT_TableViewController::heightForHeaderInSection(UITableView* tableView, int section) {
    (void)section;
    if (tableView == messageTableView()) {
        return 0;
    }
    return currentChatUser() ? kChatlistRowHeight : 0;
}

QWidget* WQMT_TableViewController::viewForHeaderInSection(UITableView* tableView, int section) {
    (void)section;
    if (tableView == messageTableView() || !currentChatUser()) {
        return nullptr;
    }
    auto* header = new WQRecentContactCell;
    header->resize(int(kSideListWidth), int(kChatlistRowHeight));
    const std::shared_ptr<RVChatListItem> row =
        RVChatListDBHelper::selectChatListItemWithContactId(currentChatUser()->groupId);
    header->setIsHeaderView(true);
    if (row) {
        header->configWithUser(*row);
    }
    // The open conversation may have no chat-list row yet: its partner names the header then.
    header->setAccessibleName(WQNameUtility::selectNameShow(currentChatUser().get()));
    header->numL()->hide();
    header->numberBackgroudView()->hide();
    UIView::setBackgroundColor(header->contentView(), UIColorXXKit::commonBackgroundColor());
    header->mPlaceView()->setImage(ImageAssets::image(QStringLiteral("头像点击灰色背景_最近联系人")));
    return header;
}

UITableViewCell* WQMT_TableViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                 const IndexPath& indexPath) {
    if (tableView == messageTableView()) {
        return messageCell(tableView, indexPath);
    }
    auto* cell = static_cast<WQRecentContactCell*>(
        tableView->dequeueReusableCellWithIdentifier(kRecentContactCell, indexPath));
    if (const std::shared_ptr<RVChatListItem> row = m_chatlistArray.value(indexPath.row)) {
        cell->configWithUser(*row);
    }
    return cell;
}

UITableViewCell* WQMT_TableViewController::messageCell(UITableView* tableView, const IndexPath& indexPath) {
    const Message row = m_messageArray.value(indexPath.row);
    if (!row) {
        return new UITableViewCell;
    }
    const quint64 category = row->categoryType();
    if (category == 1 || category == 2) {
        const QString identifier = category == 1 ? QStringLiteral("WQOtherMessageOfTimeCell")
                                                 : QStringLiteral("WQOtherMessageOfRedPacketCell");
        auto* cell =
            static_cast<WQOtherBaseMessageCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            if (category == 1) {
                cell = new WQOtherMessageOfTimeCell(UITableViewCellStyle::Default, identifier);
            } else {
                cell = new WQOtherMessageOfRedPacketCell(UITableViewCellStyle::Default, identifier);
            }
        }
        cell->configOtherMessage(row, currentChatType(), isEditingState(), isChatBackgroundSkinEnable());
        return cell;
    }
    WQBaseMessageCell* cell =
        WQTableViewCellUtility::dequeueReusableWQMessageCellWithMessage(*row, indexPath, tableView);
    cell->configChateMessageCell(row, indexPath, currentChatType(), isEditingState());
    cell->setGestureDelegate(&WQMessageCellGestureManager::sharedManager());
    if (row->msgType == RVMessageKind::Voice) {
        configVoiceCell(cell, row);
    }
    return cell;
}

void WQMT_TableViewController::willDisplayCell(UITableView* tableView, UITableViewCell*,
                                               const IndexPath& indexPath) {
    if (tableView != messageTableView() || currentChatType() != 1 || !isNeedRecordRead() ||
        !UserAttention::shared().windowSeen()) {
        return;
    }
    const Message row = m_messageArray.value(indexPath.row);
    if (row && row->categoryType() == 0 && !row->isMyMsg && !row->isRead &&
        row->msgType != RVMessageKind::Voice) {
        readMessage(row, indexPath);
    }
}

void WQMT_TableViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    if (tableView == messageTableView()) {
        selectMessageRow(indexPath);
        return;
    }
    if (m_tableDelegate) {
        m_tableDelegate->didSelectChatlist(indexPath);
    }
}

void WQMT_TableViewController::selectMessageRow(const IndexPath& indexPath) {
    resetInputView();
    const Message row = m_messageArray.value(indexPath.row);
    if (!row) {
        return;
    }
    auto* cell = qobject_cast<WQBaseMessageCell*>(messageTableView()->cellForRowAtIndexPath(indexPath));
    if (!cell || !isEditingState() || !cell->checkBoxImageView() || !cell->checkBoxImageView()->isVisible() ||
        !row->isEnableSelected()) {
        return;
    }
    row->isSelectedWhenEditing = !row->isSelectedWhenEditing;
    if (row->isSelectedWhenEditing) {
        if (!m_selectedMsgArray.contains(row)) {
            m_selectedMsgArray.append(row);
        }
    } else {
        m_selectedMsgArray.removeAll(row);
    }
    configEditBtnsState(m_selectedMsgArray.isEmpty());
    cell->configEditSelectViewState(row->isSelectedWhenEditing);
}

// ---- Scroll callbacks ----

void WQMT_TableViewController::scrollViewWillBeginDragging(UIScrollView* scrollView) {
    WQMT_InputBarController::scrollViewWillBeginDragging(scrollView);
    if (scrollView == messageTableView()) {
        m_isShouldScrollToFirstResponder = false;
        m_isUserDragging = true;
    }
    resetInputView();
}

void WQMT_TableViewController::scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                                         QPointF* targetContentOffset) {
    WQMT_InputBarController::scrollViewWillEndDragging(scrollView, velocity, targetContentOffset);
    m_isUserDragging = false;
}

void WQMT_TableViewController::scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) {
    WQMT_InputBarController::scrollViewDidEndDragging(scrollView, willDecelerate);
    if (scrollView == messageTableView() && start_y() < scrollView->contentOffset().y()) {
        m_isShouldScrollToFirstResponder = true;
    }
}

void WQMT_TableViewController::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    WQMT_InputBarController::scrollViewDidEndDecelerating(scrollView);
    m_isUserDragging = false;
    m_isShouldScrollToFirstResponder = false;
    m_isMeetScrollToFirstResponderState = false;
    didUserTouchScreenForReCountTime();
}

void WQMT_TableViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    WQMT_InputBarController::scrollViewDidScroll(scrollView);
    if (scrollView != messageTableView() || textViewInputViewType() != 0 || !isViewDidAppear() ||
        isEditingState()) {
        return;
    }
    const double y = scrollView->contentOffset().y();
    const double contentHeight = scrollView->contentSize().height();
    const double boundsHeight = scrollView->height();
    const double overScroll = y - (contentHeight - boundsHeight + scrollView->contentInset().bottom);
    if ((y > 10 && y < 50) || (overScroll > 10 && overScroll < 50)) {
        m_isMeetScrollToFirstResponderState = true;
    }
    if (contentHeight > boundsHeight) {
        if (!(overScroll > 60 && (m_isShouldScrollToFirstResponder || m_isUserDragging))) {
            return;
        }
    } else if (!(y > 60)) {
        return;
    }
    if (m_isMeetScrollToFirstResponderState) {
        setIsShouldScrollWithDelegateMethod(true);
        beginTextInputFromPull();
    }
}
