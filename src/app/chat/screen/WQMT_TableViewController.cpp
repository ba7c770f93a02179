/*
 * Feeds the message table and the side chat list from the conversation's and container's lists,
 * and turns conversation signals into table updates. Row data is read live from the conversation,
 * so a signal carries only positions or counts, and its handler inserts, reloads or reconfigures
 * the cells concerned. Read marking needs both the screen to have appeared and the person to see
 * the chat. Scroll events go to the container first, because the decisions made here afterwards
 * use state it holds, such as whether the reader is at the bottom.
 */
#include "WQMT_TableViewController.h"

#include "ChatConversation.h"

#include "Dispatch.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVMessageItem.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UserAttention.h"
#include "WQBaseMessageCell.h"
#include "WQChatInView.h"
#include "WQMessageCellGestureManager.h"
#include "WQNameUtility.h"
#include "WQOtherMessageOfRedPacketCell.h"
#include "WQOtherMessageOfTimeCell.h"
#include "WQRecentContactCell.h"
#include "WQTableViewCellUtility.h"
#include <QLabel>

// The screen becomes the QObject parent and so deletes this part. The conversation and the
// container are borrowed raw pointers, and both must still be alive in the destructor, which calls
// them.
WQMT_TableViewController::WQMT_TableViewController(UIViewController* screen, ChatConversation* conversation,
                                                   WQMT_ScrollViewController* container)
    : QObject(screen), m_screen(screen), m_conversation(conversation), m_container(container) {
    // Signals are connected before any view has to exist, which is why the handlers that touch the
    // message table test it for null first.
    followConversation();
}

WQMT_TableViewController::~WQMT_TableViewController() {
    // Drops work queued for this object, such as the delayed reload of reloadMyTabel.
    dispatch::cancelAll(this);
    m_conversation->setSeenRule({}); // it asks this part, which goes before the conversation
    // Either table may be missing or may already have another data source. Only a table that still
    // points here is detached, so it does not call back into a destroyed object.
    for (UITableView* table : {m_container->messageTableView(), m_container->chatlistTableView()}) {
        if (table && table->dataSource() == this) {
            table->setDelegate(nullptr);
            table->setDataSource(nullptr);
        }
    }
}

// Returns a reference to the conversation's own list, not a snapshot, so positions taken from it
// go stale once rows are added or removed.
const WQMT_TableViewController::MessageList& WQMT_TableViewController::messageArray() const {
    return m_conversation->rows();
}

void WQMT_TableViewController::viewDidLoad() {
    // Registration has to come before the side list asks for cells: cellForRowAtIndexPath dequeues
    // by this identifier and casts the result to this class without a check.
    m_container->chatlistTableView()->registerClass<WQRecentContactCell>(kRecentContactCell);
    // Rows that came while the person could not see the chat are read once they can, those on
    // screen then; the others stay unseen until they come on screen. What they can see is what
    // the desktop notifications leave out.
    m_conversation->setSeenRule([this] { return personSeesChat(); });
    // The visible rows are marked again only between viewDidAppear and viewDidDisappear, since
    // readsShownRows is switched on and off there.
    connect(&UserAttention::shared(), &UserAttention::windowSeenChanged, this, [this] {
        if (m_conversation->readsShownRows()) {
            readVisibleCells();
        }
    });
}

void WQMT_TableViewController::viewDidAppear() {
    startRecordReadAction();
}

void WQMT_TableViewController::viewDidDisappear() {
    closeRecordReadAction();
}

// The first page scrolls to the bottom before the table has its final height; while the
// reader is still at the bottom, a new height keeps the newest row in view.
void WQMT_TableViewController::viewDidLayoutSubviews() {
    UITableView* table = messageTableView();
    // The height is remembered even when no scroll follows, so later layout passes with the same
    // height do nothing and cannot pull the reader around.
    if (table && table->height() != m_laidOutTableHeight) {
        m_laidOutTableHeight = table->height();
        if (m_container->isShouldRunToBottom()) {
            scrollToBottomAnimated(false);
        }
    }
}

// ---- Read marking ----

void WQMT_TableViewController::startRecordReadAction() {
    // The switch goes on before the first pass over the visible rows, so the conversation already
    // accepts shown rows as read when readVisibleCells reports them.
    m_conversation->setReadsShownRows(true);
    readVisibleCells();
}

void WQMT_TableViewController::closeRecordReadAction() {
    m_conversation->setReadsShownRows(false);
}

// With a partner the answer depends on that chat's groupId; without one, only on whether the
// window is seen.
bool WQMT_TableViewController::personSeesChat() const {
    const auto& partner = m_conversation->chatUser();
    return partner ? WQChatInView::personSeesChat(partner->groupId) : UserAttention::shared().windowSeen();
}

void WQMT_TableViewController::readVisibleCells() {
    if (!messageTableView() || !personSeesChat()) {
        return;
    }
    const MessageList& rows = messageArray();
    // Visible paths come from the table, which can lag behind the conversation's list. The range
    // check keeps a path left over from a longer list from reaching at(), which requires a valid
    // position.
    for (const IndexPath& path : messageTableView()->indexPathsForVisibleRows()) {
        if (path.row >= 0 && path.row < rows.size()) {
            m_conversation->markShownRowRead(rows.at(path.row));
        }
    }
}

// ---- Scrolling ----

bool WQMT_TableViewController::shouldAllowScroll() const {
    return !m_container->isUserScrolling();
}

void WQMT_TableViewController::scrollToBottomAnimated(bool animated) {
    // The section count is tested first because the row count of section 0 is asked next, and a
    // table that has not loaded may have no section.
    if (!shouldAllowScroll() || !messageTableView() || messageTableView()->numberOfSections() == 0) {
        return;
    }
    // The last row is taken from the table rather than from messageArray, so the target is one the
    // table already knows. With 20 rows it scrolls to row 19.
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
    // The container stores the opposite sense: could = false means there are no more messages to
    // pull. The header view is removed in both cases.
    m_container->setIsNoMoreChatMsg(!could);
    if (messageTableView()) {
        messageTableView()->setTableHeaderView(nullptr);
    }
}

void WQMT_TableViewController::reloadMyTabel() {
    if (m_isReloadMyTabel) {
        return;
    }
    // The flag folds requests together: calls at 0, 1 and 2.5 seconds give one reload at 3
    // seconds, and a call at 3.1 seconds starts a new wait. It is cleared only after reloadData,
    // so a request made during the reload is absorbed too.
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

void WQMT_TableViewController::textsMeasured() {
    UITableView* table = messageTableView();
    if (!table) {
        return;
    }
    if (m_container->isShouldRunToBottom()) {
        table->reloadData();
        scrollToBottomAnimated(false);
        return;
    }
    // The anchor must be taken before the reload, while the old row heights still apply, and
    // restored once the new heights are in place.
    const UITableView::ScrollAnchor anchor = table->scrollAnchor();
    table->reloadData();
    table->restoreScrollAnchor(anchor);
}

// ---- Row list ----

void WQMT_TableViewController::followConversation() {
    ChatConversation* model = m_conversation;
    connect(model, &ChatConversation::rowsAppended, this, &WQMT_TableViewController::showAppendedRows);
    connect(model, &ChatConversation::rowsSynced, this, &WQMT_TableViewController::showSyncedRows);
    // Removal signals carry no positions, so the whole table is reloaded. The progress display
    // over the screen is taken down here as well, once the rows are gone.
    connect(model, &ChatConversation::rowsRemoved, this, [this] {
        if (messageTableView()) {
            messageTableView()->reloadData();
            rv_hideHUD(m_screen->view());
        }
    });
    connect(model, &ChatConversation::rowStateChanged, this, &WQMT_TableViewController::showRowState);
    connect(model, &ChatConversation::rowProgress, this, &WQMT_TableViewController::showRowProgress);
    // The outcome is announced only through a bubble cell the table can hand back. If there is
    // none for the row, or it is another kind of cell, the cast gives null and nothing is
    // announced.
    connect(model, &ChatConversation::resendEnded, this, [this](int row, bool sent) {
        UITableView* table = messageTableView();
        if (auto* cell =
                table ? qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath(0, row)))
                      : nullptr) {
            cell->announceResendOutcome(sent);
        }
    });
    connect(model, &ChatConversation::sendRefused, this,
            [this](const QString& reason) { rv_showError(m_screen->view(), reason, kLongErrorDuration); });
    connect(model, &ChatConversation::rowReplaced, this,
            [this](int row) { reloadRows({row}, UITableViewRowAnimation::None); });
    connect(model, &ChatConversation::rowsChanged, this,
            [this](const QList<int>& rows) { reloadRows(rows, UITableViewRowAnimation::Automatic); });
    // When the recalled row is the last one, for example row 19 of 20, the table also scrolls to
    // it so that its new form is in view. A scroll by the user still blocks this.
    connect(model, &ChatConversation::rowRecalled, this, [this](int row) {
        reloadRows({row}, UITableViewRowAnimation::Automatic);
        if (row == messageArray().size() - 1) {
            scrollToBottomAnimated(true);
        }
    });
}

void WQMT_TableViewController::showAppendedRows(int first, int count, bool mine) {
    UITableView* table = messageTableView();
    if (!table) {
        return;
    }
    const int rows = int(messageArray().size());
    // Inserting is valid only if the table holds exactly the rows before the new ones. With first
    // = 20 and count = 2, the list must have 22 rows and the table 20; then rows 20 and 21 are
    // inserted. If the table lags or the list has moved on, the counts disagree and a full reload
    // is used instead.
    const bool appendsAtEnd = count > 0 && first + count == rows && table->numberOfSections() > 0 &&
                              table->numberOfRowsInSection(0) == first;
    if (appendsAtEnd) {
        QList<IndexPath> paths;
        for (int row = first; row < rows; ++row) {
            paths.append(IndexPath(0, row));
        }
        table->insertRowsAtIndexPaths(paths, UITableViewRowAnimation::None);
    } else {
        table->reloadData();
    }
    // The person's own message scrolls down even when they were reading further up. For others'
    // messages the counter rises by one for each announcement, not by the number of rows added.
    if (m_container->isShouldRunToBottom() || mine) {
        scrollToBottomAnimated(true);
    } else {
        raiseNewMessageCounter(1);
    }
}

void WQMT_TableViewController::showSyncedRows(qint64 received) {
    if (!messageTableView()) {
        return;
    }
    messageTableView()->reloadData();
    // A sync that received nothing goes to the bottom wherever the reader was. Otherwise a reader
    // further up keeps the place and sees the count grow.
    if (received == 0 || m_container->isShouldRunToBottom()) {
        scrollToBottomAnimated(true);
    } else {
        raiseNewMessageCounter(received);
    }
}

void WQMT_TableViewController::raiseNewMessageCounter(qint64 count) {
    // The count adds up over calls: 3 waiting and 4 received show 7. The stored number is updated
    // first because the button title is read back from it.
    m_container->setNoRunBottomMessageNumber(m_container->noRunBottomMessageNumber() + count);
    RVButton* button = m_container->noRunToBottomMessageButton();
    button->show();
    button->raise();
    button->setTitle(QString::number(m_container->noRunBottomMessageNumber()));
}

void WQMT_TableViewController::showRowState(int row, bool showFullProgress) {
    // value() gives a null message for a row outside the list, so a state change for a row that
    // has since gone is ignored.
    const Message message = messageArray().value(row);
    if (!message || !messageTableView()) {
        return;
    }
    const IndexPath path(0, row);
    // The existing cell is refilled in place instead of reloading the row. A row without a bubble
    // cell needs nothing now, as messageCell fills it from the message when it is next shown.
    if (auto* cell = qobject_cast<WQBaseMessageCell*>(messageTableView()->cellForRowAtIndexPath(path))) {
        cell->configChateMessageCell(message, path, m_conversation->chatType(), false);
        if (showFullProgress) {
            cell->setProgress(0.99, true);
        }
    }
}

void WQMT_TableViewController::showRowProgress(int row, double progress) {
    if (!messageTableView()) {
        return;
    }
    if (auto* cell =
            qobject_cast<WQBaseMessageCell*>(messageTableView()->cellForRowAtIndexPath(IndexPath(0, row)))) {
        cell->setProgress(progress, true);
    }
}

void WQMT_TableViewController::reloadRows(const QList<int>& rows, UITableViewRowAnimation animation) {
    if (!messageTableView()) {
        return;
    }
    QList<IndexPath> paths;
    for (int row : rows) {
        paths.append(IndexPath(0, row));
    }
    messageTableView()->reloadRowsAtIndexPaths(paths, animation);
}

// ---- Tables ----

int WQMT_TableViewController::numberOfRowsInSection(UITableView* tableView, int section) {
    (void)section;
    // Both tables share this data source. Here and in the methods below, any table other than the
    // message table is treated as the side list.
    if (tableView == messageTableView()) {
        return int(messageArray().size());
    }
    return int(m_container->chatlistArray().size());
}

double WQMT_TableViewController::heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    if (tableView == messageTableView()) {
        // A position outside the list gets height 0, because at() below must not be called with
        // it.
        if (indexPath.row < 0 || indexPath.row >= messageArray().size()) {
            return 0;
        }
        return WQTableViewCellUtility::heightForRowWithMessage(*messageArray().at(indexPath.row),
                                                               m_conversation->chatType());
    }
    return kChatlistRowHeight;
}

double WQMT_TableViewController::heightForHeaderInSection(UITableView* tableView, int section) {
    (void)section;
    if (tableView == messageTableView()) {
        return 0;
    }
    // This has to agree with viewForHeaderInSection, which builds a header under the same
    // condition; without a partner there is neither height nor view.
    return m_conversation->chatUser() ? kChatlistRowHeight : 0;
}

QWidget* WQMT_TableViewController::viewForHeaderInSection(UITableView* tableView, int section) {
    (void)section;
    if (tableView == messageTableView() || !m_conversation->chatUser()) {
        return nullptr;
    }
    auto* header = new WQRecentContactCell;
    header->resize(int(WQMT_ScrollViewController::kSideListWidth), int(kChatlistRowHeight));
    const std::shared_ptr<RVChatListItem> row =
        RVChatListDBHelper::selectChatListItemWithoutContent(m_conversation->chatUser()->groupId);
    header->setIsHeaderView(true);
    if (row) {
        // The header reuses the chat-list cell for the open conversation, so it is filled the same
        // way as the rows below it. The unread number and its background are hidden afterwards,
        // since filling the cell could set them.
        header->configWithUser(*row);
    }
    // The open conversation may have no chat-list row yet: its partner names the header then.
    header->setAccessibleName(WQNameUtility::selectNameShow(m_conversation->chatUser().get()));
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
    if (const std::shared_ptr<RVChatListItem> row = m_container->chatlistArray().value(indexPath.row)) {
        cell->configWithUser(*row);
    }
    return cell;
}

QString WQMT_TableViewController::keyForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // Rows of the side list get a null message here and therefore an empty key.
    const Message row = tableView == messageTableView() ? messageArray().value(indexPath.row) : nullptr;
    if (row && row->categoryType() == 1) {
        // A time row has no message of its own, and many show the same time: it goes with the
        // message it heads.
        const Message headed = messageArray().value(indexPath.row + 1);
        // If a time row at position 5 heads the message at position 6, its key is "time:" plus
        // that message's guid. The prefix keeps it distinct from the message's own key. A time row
        // at the very end has only the prefix.
        return QStringLiteral("time:") + (headed ? headed->guid : QString());
    }
    return row ? row->guid : QString();
}

UITableViewCell* WQMT_TableViewController::messageCell(UITableView* tableView, const IndexPath& indexPath) {
    const Message row = messageArray().value(indexPath.row);
    // A position outside the list still gets a plain empty cell, so the table has something to
    // place.
    if (!row) {
        return new UITableViewCell;
    }
    const quint64 category = row->categoryType();
    if (category == 1 || category == 2) {
        const QString identifier = category == 1 ? QStringLiteral("WQOtherMessageOfTimeCell")
                                                 : QStringLiteral("WQOtherMessageOfRedPacketCell");
        // The cast is sound because each identifier is used for one class only. This dequeue may
        // return null, in which case the matching cell is built below under the same identifier,
        // so it can be reused later.
        auto* cell =
            static_cast<WQOtherBaseMessageCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            if (category == 1) {
                cell = new WQOtherMessageOfTimeCell(UITableViewCellStyle::Default, identifier);
            } else {
                cell = new WQOtherMessageOfRedPacketCell(UITableViewCellStyle::Default, identifier);
            }
        }
        cell->configOtherMessage(row, m_conversation->chatType(), m_container->isEditingState(),
                                 m_container->isChatBackgroundSkinEnable());
        return cell;
    }
    WQBaseMessageCell* cell =
        WQTableViewCellUtility::dequeueReusableWQMessageCellWithMessage(*row, indexPath, tableView);
    cell->configChateMessageCell(row, indexPath, m_conversation->chatType(), m_container->isEditingState());
    cell->setGestureDelegate(&WQMessageCellGestureManager::sharedManager());
    // Voice rows get a second step after the general setup, as the configurer works on a cell that
    // already shows its message. Without a configurer the row is left as it is.
    if (row->msgType == RVMessageKind::Voice && m_configVoiceCell) {
        m_configVoiceCell(cell, row);
    }
    return cell;
}

void WQMT_TableViewController::willDisplayCell(UITableView* tableView, UITableViewCell*,
                                               const IndexPath& indexPath) {
    // This catches rows scrolled into view later, while readVisibleCells covers those already on
    // screen when the chat appears or the window is seen again.
    if (tableView == messageTableView() && personSeesChat()) {
        m_conversation->markShownRowRead(messageArray().value(indexPath.row));
    }
}

void WQMT_TableViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    if (tableView == messageTableView()) {
        selectMessageRow(indexPath);
        return;
    }
    emit chatlistRowSelected(indexPath);
}

void WQMT_TableViewController::selectMessageRow(const IndexPath& indexPath) {
    // Sent before any check, so a tap on any message row closes the input area, even when no
    // selection follows.
    emit inputResetWanted();
    const Message row = messageArray().value(indexPath.row);
    if (!row) {
        return;
    }
    auto* cell = qobject_cast<WQBaseMessageCell*>(messageTableView()->cellForRowAtIndexPath(indexPath));
    // A tick needs edit mode, a bubble cell with a visible check box and a message that may be
    // selected. Time and red packet rows fail the cast and cannot be ticked.
    if (!cell || !m_container->isEditingState() || !cell->checkBoxImageView() ||
        !cell->checkBoxImageView()->isVisible() || !row->isEnableSelected()) {
        return;
    }
    // The tick is kept on the message, not on the cell, so it survives the cell being reused for
    // another row.
    row->isSelectedWhenEditing = !row->isSelectedWhenEditing;
    // This is a copy of the container's list; the change takes effect only when it is set back
    // below. The contains test keeps a message from being entered twice.
    MessageList selected = m_container->mSelectedMsgArray();
    if (row->isSelectedWhenEditing) {
        if (!selected.contains(row)) {
            selected.append(row);
        }
    } else {
        selected.removeAll(row);
    }
    // isEmpty has to be read before the list is moved into the container on the next line, since a
    // moved-from list no longer tells whether anything is selected.
    m_container->configEditBtnsState(selected.isEmpty());
    m_container->setMSelectedMsgArray(std::move(selected));
    cell->configEditSelectViewState(row->isSelectedWhenEditing);
}

// ---- Scroll callbacks ----

void WQMT_TableViewController::scrollViewWillBeginDragging(UIScrollView* scrollView) {
    m_container->scrollViewWillBeginDragging(scrollView);
    if (scrollView == messageTableView()) {
        // A new drag clears what the last one left, so momentum from an earlier pull does not
        // count for this one.
        m_isShouldScrollToFirstResponder = false;
        m_isUserDragging = true;
    }
    emit inputResetWanted();
}

void WQMT_TableViewController::scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                                         QPointF* targetContentOffset) {
    m_container->scrollViewWillEndDragging(scrollView, velocity, targetContentOffset);
    m_isUserDragging = false;
}

void WQMT_TableViewController::scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) {
    m_container->scrollViewDidEndDragging(scrollView, willDecelerate);
    // A drag that ended further down than it began, for example from 1400 to 1430, lets the
    // momentum after it count as a pull. It is needed because m_isUserDragging is already false
    // once the finger is lifted.
    if (scrollView == messageTableView() && m_container->start_y() < scrollView->contentOffset().y()) {
        m_isShouldScrollToFirstResponder = true;
    }
}

void WQMT_TableViewController::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    m_container->scrollViewDidEndDecelerating(scrollView);
    // Once the table comes to rest, all three pull flags are cleared, so the next pull has to pass
    // through the early range again.
    m_isUserDragging = false;
    m_isShouldScrollToFirstResponder = false;
    m_isMeetScrollToFirstResponderState = false;
}

void WQMT_TableViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    m_container->scrollViewDidScroll(scrollView);
    // Pulls count only on the message table, after the screen has appeared, outside edit mode and
    // while the container's input view type is 0.
    if (scrollView != messageTableView() || m_container->textViewInputViewType() != 0 ||
        !m_container->isViewDidAppear() || m_container->isEditingState()) {
        return;
    }
    const double y = scrollView->contentOffset().y();
    const double contentHeight = scrollView->contentSize().height();
    const double boundsHeight = scrollView->height();
    // How far the view is past the end of the content. With content 2000, height 600 and no bottom
    // inset, the end is at y = 1400, so y = 1425 gives 25 and y = 1465 gives 65.
    const double overScroll = y - (contentHeight - boundsHeight + scrollView->contentInset().bottom);
    // The pull is armed between 10 and 50 and fires beyond 60, so in the example y = 1425 arms it
    // and y = 1465 emits the signal. A jump straight past 60 does nothing unless it was armed
    // before.
    if ((y > 10 && y < 50) || (overScroll > 10 && overScroll < 50)) {
        m_isMeetScrollToFirstResponderState = true;
    }
    // Content taller than the table must be pulled past its end by a drag or the momentum after
    // one. Shorter content has no end to scroll to, so y itself is measured: with content 300 and
    // height 600, y = 25 arms and y = 65 fires.
    if (contentHeight > boundsHeight) {
        if (!(overScroll > 60 && (m_isShouldScrollToFirstResponder || m_isUserDragging))) {
            return;
        }
    } else if (!(y > 60)) {
        return;
    }
    // The flag is not cleared here, so the signal can repeat for each scroll step beyond the limit
    // until the table comes to rest.
    if (m_isMeetScrollToFirstResponderState) {
        emit pulledPastEnd();
    }
}

void WQMT_TableViewController::scrollViewDidAskPastTop(UIScrollView* scrollView) {
    m_container->scrollViewDidAskPastTop(scrollView);
}
