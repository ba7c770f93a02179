/*
 * Turns the sender's callbacks into row changes: the newest row with the guid is looked up, and
 * reloadMessageCell writes the new state there before the owner's hooks hear of it. Resend and
 * cancel go the other way, from a bubble to the store and the sender. A resent guid waits in
 * m_resending until a sent or failed outcome takes it out. The rows are reached through a bare
 * pointer, so they must outlive the tracker.
 */
#include "WQSendStateTracker.h"

#include "WQSendFilePreparer.h"
#include "WQSendMessageManager.h"

#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"

WQSendStateTracker::WQSendStateTracker(Rows* rows, Hooks hooks) : m_rows(rows), m_hooks(std::move(hooks)) {}

void WQSendStateTracker::sendMessage(WQSendMessageManager& manager,
                                     const std::shared_ptr<RVMessageItem>& message) const {
    if (message) {
        manager.sendMessage(message, m_chatType == 2 ? 2 : 1);
    }
}

WQSendStateTracker::ResendResult
WQSendStateTracker::resendMessage(WQSendMessageManager& manager,
                                  const std::shared_ptr<RVMessageItem>& message) {
    if (!message || message->guid.isEmpty()) {
        return ResendResult::Ignored;
    }
    // Either source will do: a path that is not empty or an asset that still exists. The check
    // runs before anything is changed, so a FileDeleted answer leaves the store, the row and the
    // sender's lines as they were.
    if (message->msgType == RVMessageKind::Picture || message->msgType == RVMessageKind::ShortVideo) {
        const bool hasFile =
            !message->filepath().isEmpty() || WQSendFilePreparer::assetExists(message->localIdentifier);
        if (!hasFile) {
            return ResendResult::FileDeleted;
        }
    }
    // Marked before the hand-over, so that the outcome finds the guid here. The store is set to
    // queued first because the sender expects a message already stored with that status.
    m_resending.insert(message->guid);
    RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Queued, message->guid);
    reloadMessageCell(RVMessageStatus::Queued, 0, 0, message->guid, false);
    manager.sendMessage(message, m_chatType);
    return ResendResult::Resent;
}

bool WQSendStateTracker::cancelMessage(WQSendMessageManager& manager,
                                       const std::shared_ptr<RVMessageItem>& message) {
    if (!message || message->status == RVMessageStatus::Sent) {
        return false;
    }
    // A file goes up for as long as its size takes: it may be stopped until it has its address.
    const bool uploadingFile = message->msgType == RVMessageKind::File && message->fileurl.isEmpty();
    if (message->msgType != RVMessageKind::ShortVideo && !uploadingFile) {
        return false;
    }
    // Out of the lines first, then Failed in the store. The row on screen is not touched here; it
    // changes when a failure callback arrives.
    manager.deleteSendMessageWithGuid(message->guid);
    RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Failed, message->guid);
    return true;
}

int WQSendStateTracker::newestRowWithGuid(const QString& guid) const {
    if (guid.isEmpty() || m_rows == nullptr) {
        return -1;
    }
    // Searched from the end: with the same guid in rows 1 and 4 the answer is 4. Null rows are
    // skipped.
    for (int row = static_cast<int>(m_rows->size()) - 1; row >= 0; --row) {
        if ((*m_rows)[row] && (*m_rows)[row]->guid == guid) {
            return row;
        }
    }
    return -1;
}

int WQSendStateTracker::reloadMessageCell(RVMessageStatus status, qint64 msgid, qint64 recordId,
                                          const QString& guid, bool shouldUpdateProgress) {
    const int row = newestRowWithGuid(guid);
    // The status test comes first, so Queued and Sending never reach remove() and the guid stays
    // marked. remove() is true only when the guid was there, so one resend is reported as ended
    // once.
    const bool resendEnded =
        (status == RVMessageStatus::Sent || status == RVMessageStatus::Failed) && m_resending.remove(guid);
    if (row >= 0) {
        RVMessageItem& message = *(*m_rows)[row];
        message.status = stored(status);
        // Both ids are overwritten on each change, so a row that is queued, sending or failed
        // holds 0 until a Sent brings the server's values.
        message.msgid = msgid;
        message.recordId = recordId;
        if (m_hooks.rowChanged) {
            m_hooks.rowChanged(row, shouldUpdateProgress);
        }
        if (resendEnded && m_hooks.resendEnded) {
            m_hooks.resendEnded(row, status == RVMessageStatus::Sent);
        }
        return row;
    }
    // No row shows the guid, so the stored message decides: the page is reloaded only when it
    // belongs to the open conversation.
    const auto stored = guid.isEmpty() ? nullptr : RVMessageDBHelper::selectMessageWithGuid(guid);
    if (stored && stored->chatId == m_currentChatId && m_hooks.reloadFirstPage) {
        m_hooks.reloadFirstPage();
    }
    return -1;
}

void WQSendStateTracker::sendMessageBeginSending(const QString& guid, int, bool isUploading) {
    reloadMessageCell(RVMessageStatus::Sending, 0, 0, guid, !isUploading);
}

void WQSendStateTracker::sendMessageFinishWithGuid(const QString& guid, qint64 msgid, qint64 recordId, int) {
    reloadMessageCell(RVMessageStatus::Sent, msgid, recordId, guid, false);
}

void WQSendStateTracker::sendMessageFailWithGuid(const QString& guid, int) {
    reloadMessageCell(RVMessageStatus::Failed, 0, 0, guid, false);
}

void WQSendStateTracker::sendMessageFailedWithReason(const QString& guid, const QString& reason) {
    // Every observer hears every refusal; a guid without a row here belongs to another screen and
    // is passed over.
    if (newestRowWithGuid(guid) >= 0 && m_hooks.sendRefused) {
        m_hooks.sendRefused(reason);
    }
}

void WQSendStateTracker::sendMessageUploadingFileProgress(double progress, const QString& guid, int) {
    const int row = newestRowWithGuid(guid);
    if (row >= 0 && m_hooks.rowProgress) {
        m_hooks.rowProgress(row, progress);
    }
}
