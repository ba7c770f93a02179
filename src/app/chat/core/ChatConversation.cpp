/*
 * Holds the rows of the open conversation and keeps them in step with the message store, the send
 * line and the read reports. Messages come in through startFromStore(), append(), appendSynced()
 * or the send methods, time rows are added where the gap is large enough, and signals tell the
 * view which rows changed. m_rows is changed under m_rowsLock, and signals go out after the lock
 * is released. Messages that arrive while the person is not looking are collected in
 * m_unseenMsgids, which limits how far the read reports reach. Slow work runs on a worker with
 * values captured beforehand.
 */
#include "ChatConversation.h"

#include "WQChatDraftRow.h"
#include "WQChatHistoryAnchors.h"
#include "WQDocumentCopy.h"
#include "WQSendFilePreparer.h"
#include "WQSendMessageManager.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVFileManagerHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"
#include "RVMessageReadManager.h"
#include "UserSession.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

// Two rows that both lack a guid are not the same message, so an empty guid matches nothing.
bool sameGuid(const RVMessageItem& row, const QString& guid) {
    return !guid.isEmpty() && row.guid == guid;
}

} // namespace

ChatConversation::ChatConversation(QObject* parent)
    : ChatConversation(WQSendMessageManager::shared(), parent) {}

// The tracker gets a pointer to m_rows and finds its rows there, so this list must stay the one in
// use. Its hooks capture this and turn the tracker's findings into signals.
ChatConversation::ChatConversation(WQSendMessageManager& sendLine, QObject* parent)
    : QObject(parent), m_sendLine(sendLine),
      m_sendStates(&m_rows, WQSendStateTracker::Hooks{
                                [this](int row, bool full) { emit rowStateChanged(row, full); },
                                [this](int row, double progress) { emit rowProgress(row, progress); },
                                [this] { emit firstPageNeeded(); },
                                [this](const QString& reason) { emit sendRefused(reason); },
                                [this](int row, bool sent) { emit resendEnded(row, sent); }}) {
    m_sendLine.addSendObserver(&m_sendStates);
}

ChatConversation::~ChatConversation() {
    // The send line lives outside this object and would otherwise keep a pointer to a destroyed
    // tracker.
    m_sendLine.removeSendObserver(&m_sendStates);
}

// ---- Which conversation ----

void ChatConversation::setChatUser(std::shared_ptr<RVContactItem> user) {
    // Rows are not cleared here; startFromStore() or setRows() brings the new ones. The unseen ids
    // belong to the former conversation and have to go. chatId() reads m_chatUser, so the tracker
    // is told last.
    m_chatUser = std::move(user);
    m_unseenMsgids.clear();
    m_sendStates.setCurrentChatId(chatId());
}

void ChatConversation::setChatType(qint64 chatType) {
    m_chatType = chatType;
    m_sendStates.setChatType(quint64(chatType));
}

// 0 stands for no conversation.
qint64 ChatConversation::chatId() const {
    return m_chatUser ? m_chatUser->groupId : 0;
}

// ---- Rows ----

void ChatConversation::setRows(MessageList rows) {
    // No signal follows, so the caller has to refresh the view. Lookups such as indexOfGuid() take
    // no lock and belong on the thread that changes the rows.
    std::lock_guard lock(m_rowsLock);
    m_rows = std::move(rows);
}

bool ChatConversation::contains(const Message& message) const {
    if (!message || message->guid.isEmpty()) {
        return false;
    }
    // Runs from the newest row back, so a message that has just arrived is found in few steps.
    // Category 1, the time rows, is passed over.
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
        if ((*it)->categoryType() != 1 && (*it)->guid == message->guid) {
            return true;
        }
    }
    return false;
}

int ChatConversation::indexOfGuid(const QString& guid) const {
    if (guid.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->guid == guid) {
            return i;
        }
    }
    return -1;
}

ChatConversation::MessageList ChatConversation::selectedMessages() const {
    MessageList selected;
    for (const Message& row : m_rows) {
        if (row->categoryType() == 0 && row->isSelectedWhenEditing) {
            selected.append(row);
        }
    }
    return selected;
}

bool ChatConversation::needsTimeRow(qint64 previousTime, qint64 time) {
    // A gap of exactly kTimeRowGap gets a time row. A message older than the one before gives a
    // negative difference and gets none.
    return time - previousTime >= kTimeRowGap;
}

// Takes the newest message first and returns the oldest first. With a gap of g, messages at 0, g -
// 1 and 2g - 1 become time, message, message, time, message. The gap is measured from the previous
// message, not from the last time row, so a long run of quick messages keeps a single time row.
ChatConversation::MessageList ChatConversation::withTimeRows(const MessageList& newestFirst) {
    MessageList rows;
    // Room for the worst case, a time row before every message.
    rows.reserve(newestFirst.size() * 2);
    qint64 previous = 0;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const Message& message = *it;
        if (it == newestFirst.crbegin() || needsTimeRow(previous, message->msgTime)) {
            rows.append(RVMessageFactory::factoryDateMessageWithDate(message->msgTime));
        }
        rows.append(message);
        previous = message->msgTime;
    }
    return rows;
}

void ChatConversation::append(const Message& message, bool mine) {
    if (!message) {
        return;
    }
    MessageList added;
    // In an empty list the previous time is 0, so a message with a present-day time gets a time
    // row.
    const qint64 previous = m_rows.isEmpty() ? 0 : m_rows.constLast()->msgTime;
    if (needsTimeRow(previous, message->msgTime)) {
        added.append(RVMessageFactory::factoryDateMessageWithDate(message->msgTime));
    }
    added.append(message);
    appendRows(added, mine);
}

void ChatConversation::appendRows(const MessageList& added, bool mine) {
    // Taken before the list grows, so the signal names the first new row. With 10 rows, a message
    // that brings a time row is announced as 2 rows from index 10.
    const int first = int(m_rows.size());
    {
        std::lock_guard lock(m_rowsLock);
        m_rows.append(added);
    }
    if (!mine) {
        noteArrived(added);
    }
    emit rowsAppended(first, int(added.size()), mine);
}

void ChatConversation::noteArrived(const MessageList& added) {
    // Without a callback the person counts as looking and nothing is noted.
    if (!m_personSeesIt || m_personSeesIt()) {
        return;
    }
    for (const Message& row : added) {
        // A msgid of 0 is left out because firstUnseenMsgid() uses 0 for none.
        if (row && !row->isMyMsg && row->categoryType() == 0 && row->msgid != 0 && !row->isRead) {
            m_unseenMsgids.insert(row->msgid);
        }
    }
}

qint64 ChatConversation::firstUnseenMsgid() const {
    return m_unseenMsgids.isEmpty() ? 0 : *std::min_element(m_unseenMsgids.begin(), m_unseenMsgids.end());
}

void ChatConversation::appendSynced(const MessageList& messages) {
    MessageList pending;
    qint64 received = 0;
    for (const Message& message : messages) {
        if (!message) {
            continue;
        }
        if (!contains(message)) {
            // Once the batch has a row, the gap is measured from that one and not from the list.
            // The conditional yields a temporary copy whose life the reference extends, so
            // appending to pending below does not disturb it.
            const Message& last =
                pending.isEmpty() ? (m_rows.isEmpty() ? Message() : m_rows.constLast()) : pending.constLast();
            if (needsTimeRow(last ? last->msgTime : 0, message->msgTime)) {
                pending.append(RVMessageFactory::factoryDateMessageWithDate(message->msgTime));
            }
            pending.append(message);
        } else if (message->isMyMsg) {
            // One's own message that is already shown may come back with news that it was read.
            // That state goes into the existing row and no second row is added.
            for (const Message& row : std::as_const(m_rows)) {
                if (sameGuid(*row, message->guid) && !row->isRead) {
                    row->isRead = message->isRead;
                    row->readTime = message->readTime;
                    break;
                }
            }
        }
        // Counts the other side's messages even when their rows were already there.
        if (!message->isMyMsg) {
            ++received;
        }
    }
    {
        std::lock_guard lock(m_rowsLock);
        m_rows.append(pending);
    }
    noteArrived(pending);
    emit rowsSynced(received);
}

void ChatConversation::remove(const Message& message) {
    if (!message) {
        return;
    }
    // Only category 0 rows are deleted from the store.
    if (message->categoryType() == 0) {
        RVMessageDBHelper::deleteMessageWithGuid(message->guid);
    }
    {
        std::lock_guard lock(m_rowsLock);
        int index = -1;
        for (int i = 0; i < m_rows.size(); ++i) {
            const RVMessageItem& row = *m_rows.at(i);
            if (row.categoryType() == 0 && sameGuid(row, message->guid)) {
                index = i;
                break;
            }
        }
        if (index >= 0) {
            m_rows.removeAt(index);
            // Removing the one message between two time rows leaves them side by side, and the
            // earlier then heads nothing. From T1, A, T2, B, taking A at index 1 leaves T1 and T2
            // at 0 and 1, and T1 goes.
            if (index < m_rows.size() && index > 0 && m_rows.at(index - 1)->categoryType() == 1 &&
                m_rows.at(index)->categoryType() == 1) {
                m_rows.removeAt(index - 1);
            }
            // A time row at the end has no message below it. From T1, A, removing A empties the
            // list.
            while (!m_rows.isEmpty() && m_rows.constLast()->categoryType() == 1) {
                m_rows.removeLast();
            }
        }
    }
    // Sent even when no row matched, since the store may have changed.
    emit rowsRemoved();
}

bool ChatConversation::replaceVoice(const Message& message) {
    if (!message) {
        return false;
    }
    // If this very object is already a row, there is nothing to swap and the view is just told to
    // redraw it. Otherwise the newest row with the same guid gives way to it.
    int found = int(m_rows.indexOf(message));
    if (found < 0) {
        std::lock_guard lock(m_rowsLock);
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (sameGuid(*m_rows.at(i), message->guid)) {
                m_rows[i] = message;
                found = i;
                break;
            }
        }
    }
    // False lets send() append the message as a new row instead.
    if (found < 0) {
        return false;
    }
    emit rowReplaced(found);
    return true;
}

void ChatConversation::recall(int row) {
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    // The message is changed in place, so everyone who shares the object sees the recall note. The
    // row keeps its index and guid.
    const Message message = m_rows.at(row);
    message->msgType = stored(RVMessageKind::RevokeNote);
    message->content = kRevokedByMe;
    RVMessageDBHelper::updateMessageRevoke(*message);
    emit rowRecalled(row);
}

void ChatConversation::recallStored(const QString& guid) {
    if (guid.isEmpty()) {
        return;
    }
    // Serves a message known by guid alone. The note carries just the guid, kind and text, and
    // neither the rows nor a signal are involved.
    RVMessageItem note;
    note.guid = guid;
    note.msgType = stored(RVMessageKind::RevokeNote);
    note.content = kRevokedByMe;
    RVMessageDBHelper::updateMessageRevoke(note);
}

void ChatConversation::applyRecallNotice(const Message& notice) {
    if (!notice || notice->guid.isEmpty()) {
        return;
    }
    QList<int> changed;
    {
        std::lock_guard lock(m_rowsLock);
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            const Message& row = m_rows.at(i);
            if (row->categoryType() != 0 || row->guid != notice->guid) {
                continue;
            }
            // The notice takes the old row's place, so it needs that row's chat, sender, time and
            // status. This writes into the caller's object, which is shared. The loop does not
            // stop at the first match, and changed lists the indices from high to low.
            notice->chatId = row->chatId;
            notice->fromId = row->fromId;
            notice->msgTime = row->msgTime;
            notice->status = row->status;
            m_rows[i] = notice;
            changed.append(i);
        }
    }
    if (!changed.isEmpty()) {
        emit rowsChanged(changed);
    }
}

// ---- History paging state ----

void ChatConversation::startFromStore(const MessageList& firstPage) {
    m_storeDry = false;
    const qint64 id = chatId();
    const RVMessageList unviewed = RVMessageDBHelper::selectUnViewMessageListWithChatId(id);
    m_unreadMessages = MessageList(unviewed.begin(), unviewed.end());
    const RVMessageList unsent = RVMessageDBHelper::selectUnSuccessMessageListWithChatId(id);
    // withTimeRows() expects the newest first, so putting the unsent messages ahead of the page
    // places them at the bottom of the conversation.
    MessageList combined(unsent.begin(), unsent.end());
    combined.append(firstPage);
    setRows(withTimeRows(combined));
    // Counts messages and not time rows: 2 unsent and a page of 20 give 22, however many time rows
    // were added.
    m_loadedCount = qint64(unsent.size()) + qint64(firstPage.size());
}

// ---- Read reporting ----

bool ChatConversation::markRead(const Message& message) {
    if (m_chatType != 1 || !message || message->isMyMsg || message->isRead) {
        return false;
    }
    // Set before the record is made, so a second call for the same message returns false and
    // records nothing.
    message->isRead = true;
    RVMessageReadManager::shared().insertRecordForRead(message);
    return true;
}

bool ChatConversation::markShownRowRead(const Message& row) {
    if (!m_readsShownRows || !row) {
        return false;
    }
    // Comes before the kind is checked, so a voice message stops being unseen once shown although
    // it is not marked read. A false result therefore does not mean that nothing changed.
    m_unseenMsgids.remove(row->msgid);
    if (row->categoryType() != 0 || row->msgType == RVMessageKind::Voice) {
        return false;
    }
    return markRead(row);
}

void ChatConversation::reportReadUpToRows() {
    if (!m_chatUser) {
        return;
    }
    MessageList rows;
    {
        std::lock_guard lock(m_rowsLock);
        // The worker gets its own list, which later inserts and removals cannot disturb. The
        // message objects in it are still shared.
        rows = m_rows;
    }
    // The id, the unseen state and the session token are fixed before the worker starts, because
    // the conversation or the user may change while it runs.
    const qint64 id = chatId();
    const qint64 firstUnseen = firstUnseenMsgid();
    const int unseen = unseenCount();
    dispatch::globalAsync([rows, id, firstUnseen, unseen, session = UserSession::currentToken()]() mutable {
        if (firstUnseen != 0) {
            // What the user saw ends where the first unseen row begins.
            const auto end = std::find_if(rows.begin(), rows.end(), [firstUnseen](const Message& row) {
                return row->categoryType() == 0 && row->msgid == firstUnseen;
            });
            // With msgids 5, 6, 7, 8 and 7 the first unseen, only 5 and 6 remain to be scanned. If
            // that row is no longer in the list, nothing is cut off.
            rows.erase(end, rows.end());
        }
        const qint64 msgid = WQChatHistoryAnchors::readScanMsgid(rows);
        if (unseen == 0) {
            // The report's writes rewrite the conversation's row and its unviewed messages whole,
            // texts and all: made here, they leave the report on the main thread nothing to change.
            RVMessageDBHelper::updateConversationReadForSession(session, id);
        }
        dispatch::mainAsync([id, msgid, unseen, session] {
            // The user may have changed since the report was started, and the old result must not
            // reach the new session.
            if (!UserSession::isCurrent(session)) {
                return;
            }
            if (unseen == 0) {
                reportRead(id, msgid);
                return;
            }
            // Some messages are still unseen, so their number is passed on instead of clearing the
            // count.
            RVMessageReadManager::shared().keepUnseenMessagesWithContactId(id, msgid, unseen);
            NotificationCenter::defaultCenter().post(RVMessageCenterDidMessageReadNotification);
        });
    });
}

void ChatConversation::reportReadNow() {
    // The direct way, without a worker or a scan of the rows: 0 is passed as the msgid.
    if (m_unseenMsgids.isEmpty()) {
        reportRead(chatId(), 0);
    } else if (chatId() != 0) {
        RVMessageReadManager::shared().keepUnseenMessagesWithContactId(chatId(), 0, unseenCount());
    }
}

void ChatConversation::markAllViewed() {
    if (!m_chatUser) {
        return;
    }
    const qint64 firstUnseen = firstUnseenMsgid();
    if (firstUnseen == 0) {
        RVMessageDBHelper::updateMessagesViewedWithChatId(m_chatUser->groupId);
    } else {
        // With 7 as the first unseen message the bound is 6, so the unseen ones are left out.
        RVMessageDBHelper::updateMessagesViewedWithChatId(m_chatUser->groupId, firstUnseen - 1);
    }
}

void ChatConversation::reportRead(qint64 chatId, qint64 msgid) {
    RVMessageReadManager::shared().clearChatUserReceivedMessageCountWithContactId(chatId, msgid, 0);
    dispatch::onMain(
        [] { NotificationCenter::defaultCenter().post(RVMessageCenterDidMessageReadNotification); });
}

// ---- Draft ----

void ChatConversation::saveDraft(const QString& text, bool voiceMode, std::function<void()> written) {
    // What the row is written from is taken now: the conversation may be another by the time
    // the worker runs.
    const std::shared_ptr<RVContactItem> user = m_chatUser;
    // The last row is copied under the lock, so the worker never touches m_rows.
    Message last;
    {
        std::lock_guard lock(m_rowsLock);
        last = m_rows.isEmpty() ? Message() : m_rows.constLast();
    }
    QPointer<ChatConversation> weak(this);
    dispatch::globalAsync([text, user, last, voiceMode, weak, written = std::move(written)] {
        WQChatDraftRow::write(text, user, last, voiceMode);
        if (written) {
            dispatch::mainAsync([weak, written] {
                // The draft is written even if the conversation has gone by then; only the
                // callback is dropped. The pointer is tested on the main thread, right before the
                // call.
                if (weak) {
                    written();
                }
            });
        }
    });
}

// Writes on the calling thread, so the draft is done when this returns.
void ChatConversation::writeDraftNow(const QString& text, bool voiceMode) {
    Message last;
    {
        std::lock_guard lock(m_rowsLock);
        last = m_rows.isEmpty() ? Message() : m_rows.constLast();
    }
    WQChatDraftRow::write(text, m_chatUser, last, voiceMode);
}

QString ChatConversation::storedDraft() const {
    if (!m_chatUser) {
        return {};
    }
    return RVChatListDBHelper::selectDraftWithContactId(chatId());
}

// ---- Sending ----

void ChatConversation::removeUnsent(const Message& message) {
    // A message that was sent is left alone; remove() is the way to delete it.
    if (!message || message->status == RVMessageStatus::Sent) {
        return;
    }
    // Taken off the send line first, so that the line does not go on working for a message whose
    // row and file are about to go.
    m_sendLine.deleteSendMessageWithGuid(message->guid);
    // The file is discarded only when it is a picked document lying directly in the user's file
    // directory. For a directory /files, /files/a.pdf qualifies and /files/sub/a.pdf does not. A
    // document elsewhere is not touched.
    if (WQSendFilePreparer::isPickedDocument(*message) &&
        QFileInfo(message->filepath()).absolutePath() ==
            QFileInfo(RVFileManagerHelper::fileDirectoryPathOfCurrentUser()).absoluteFilePath()) {
        WQDocumentCopy::discard(message->filepath());
    }
    remove(message);
}

ChatConversation::Message ChatConversation::sendText(const QString& content) {
    // Without a chat user nothing is created and null is returned, as in the other send methods,
    // so callers have to check the result.
    if (!m_chatUser) {
        return nullptr;
    }
    Message message = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        stored(RVMessageKind::Text), *m_chatUser, content, {}, {}, 0, 0, 0, {}, false, {});
    send(message);
    return message;
}

ChatConversation::Message ChatConversation::sendFile(RVMessageKind type, const QString& filename,
                                                     const QString& path, qint64 size, int width, int height,
                                                     const QString& localIdentifier, bool isOriginal) {
    if (!m_chatUser) {
        return nullptr;
    }
    Message message = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        stored(type), *m_chatUser, {}, filename, path, size, width, height, localIdentifier, isOriginal, {});
    send(message);
    return message;
}

ChatConversation::Message ChatConversation::sendLocation(double latitude, double longitude,
                                                         const QString& name, const QString& address) {
    if (!m_chatUser) {
        return nullptr;
    }
    // The place's name travels under "content" and its address under "filename".
    const QVariantMap content{{QStringLiteral("content"), name},
                              {QStringLiteral("filename"), address},
                              {QStringLiteral("longitude"), QString::number(longitude)},
                              {QStringLiteral("latitude"), QString::number(latitude)}};
    // The factory takes longitude before latitude, the reverse of this method. Both are doubles,
    // so a swap would compile without a word.
    Message message = RVMessageFactory::factoryAndInsertMapMessageWithContactItem(
        *m_chatUser, name, address, longitude, latitude, content);
    send(message);
    return message;
}

ChatConversation::Message ChatConversation::sendCopyOf(const RVMessageItem& source) {
    if (!m_chatUser) {
        return nullptr;
    }
    // The source stays as it is; what is sent is a new message addressed to the current chat user.
    Message message = RVMessageFactory::factoryForwardMessage(source, *m_chatUser);
    send(message);
    return message;
}

void ChatConversation::send(const Message& message) {
    if (!message) {
        return;
    }
    // A voice message may already have a row, which is then replaced. When none is found, or for
    // any other kind, the message is appended as one's own.
    if (message->msgType != RVMessageKind::Voice || !replaceVoice(message)) {
        append(message, true);
    }
    reportReadUpToRows();
    // The row has to exist by now, because the tracker reports state and progress by row index in
    // m_rows.
    m_sendStates.sendMessage(m_sendLine, message);
    // Keeps the count in step with startFromStore(): one for the message, none for a time row.
    ++m_loadedCount;
}

ChatConversation::ResendResult ChatConversation::resend(const Message& message) {
    // No row is appended and m_loadedCount stays, since the message was counted when it was first
    // sent or loaded.
    return m_sendStates.resendMessage(m_sendLine, message);
}

bool ChatConversation::cancel(const Message& message) {
    return m_sendStates.cancelMessage(m_sendLine, message);
}
