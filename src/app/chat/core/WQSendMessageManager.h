#pragma once

#include "UserSession.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

#include <memory>
#include <mutex>
#include <vector>

struct RVMessageItem;
struct WQSendMessageListItem;
class WQSendFilePreparer;
class WQSendLineWrites;
class WQSendMessageManagerDelegate;
class WQSendMessageTransport;

// The one sender of outgoing chat messages. Two lines, each worked on its head only: the send
// line carries every message through "customer.visitor.msg.send"; the upload line prepares and
// uploads the files of pictures, voice, video and files that have no URL yet. Everything but
// picture compression runs on the main thread.
//
// A message is in the store (queued) before it is handed over, so nothing leaves unstored. What
// the send line learns after that ("sending", sent, failed) is held while the line's request is in
// flight and committed in one go when the line falls idle, or after 64 writes or 0.1 s at the
// latest: a message in a burst costs one commit, not two. Every callback to the observers and the
// sent notification come after the commit that stores what they tell.
class WQSendMessageManager : public QObject, public UserSessionService {
public:
    using ItemPtr = std::shared_ptr<WQSendMessageListItem>;

    static WQSendMessageManager& shared();

    WQSendMessageManager();
    ~WQSendMessageManager() override;

    // Queues a stored message (status 3). sendMessageType: 1 one-to-one, 2 group.
    void sendMessage(const std::shared_ptr<RVMessageItem>& message, quint64 sendMessageType);
    // Takes a queued message out of both lines. The head of the send line is never removed; the
    // head of the upload line is stopped with its upload and reported failed.
    void deleteSendMessageWithGuid(const QString& guid);
    // Empties both lines and stops the running upload; late answers of either line are dropped.
    void deleteAllSendMessage();
    // One user's queued messages must never go out under the next user's session.
    void userSessionDidEnd() override;

    [[nodiscard]] QString uploadGuid() const { return m_uploadGuid; }
    [[nodiscard]] double uploadPercent() const { return m_uploadPercent; }

    // Everyone who follows sends: each open conversation, the chat list, the desktop notifier.
    // Every observer hears every message's outcome and picks its own; an observer removes itself
    // before it goes. Main thread only.
    void addSendObserver(WQSendMessageManagerDelegate* observer);
    void removeSendObserver(const WQSendMessageManagerDelegate* observer);
    [[nodiscard]] bool hasSendObserver(const WQSendMessageManagerDelegate* observer) const;

    // The content JSON sent for a message.
    [[nodiscard]] static QString factoryContentForMessage(const RVMessageItem& message);

    // Replaces the link and upload access (tests).
    void setTransport(std::shared_ptr<WQSendMessageTransport> transport);

    // Line lengths (for the chat screen's checks and tests).
    [[nodiscard]] size_t sendLineCount() const;
    [[nodiscard]] size_t uploadLineCount() const;

private:
    enum class StoreWhen { WithLine, Now };

    // Send line.
    void commonSendLine_insertListItem(const ItemPtr& item);
    void commonSendLine_sendTopListItem();
    void takeUpSendHead();
    void commonSendLine_removeListItem(const QString& guid);
    void eraseFromSendLine(const QString& guid);
    [[nodiscard]] ItemPtr findSendingListItemWithGuid(const QString& guid) const;
    void reqForSendMessage(const ItemPtr& item);
    void handleSendReply(const ItemPtr& item, int status, qint64 code, const QString& msg,
                         const QVariant& data);
    void udpSendMessageSuccessWithTime(qint64 time, qint64 msgid, qint64 recordId, const QString& guid);
    void udpSendMessageFailWithGuid(const QString& guid);
    void tellObservers(const std::function<void(WQSendMessageManagerDelegate&)>& tell);
    // reason: the server's refusal, told to the observers before the failure; empty for none.
    void markFailed(const QString& guid, int indexId, StoreWhen when, const QString& reason = {});

    // The send line's held writes.
    void storeWithLine(std::function<void()> write, std::function<void()> afterCommit);
    // Commits what is held when no request is in flight or enough is held; else makes sure the
    // hold ends soon.
    void settleHeldWrites();
    void commitHeldWrites();

    // Upload line.
    void fileSendLine_insertListItem(const ItemPtr& item);
    void fileSendLine_sendTopListItem();
    void fileSendLine_sendTopListItemWithPathExist(const ItemPtr& item);
    // Starts the head's upload, once its file has answered.
    void fileSendLine_uploadTopListItem(const ItemPtr& item);
    void fileSendCallbackWithResult(qint64 result, const QString& guid, const QString& fileUrl,
                                    const QString& reason = {});
    void fileSendLine_callbackWithGuid(const QString& guid, const QString& fileUrl, bool isSuccess);
    void fileSendLine_removeListItem(const QString& guid);
    void fileSendMessageFail(const ItemPtr& item, const QString& guid);
    // A document copied for a send that does not go leaves no copy behind.
    void discardMadeCopy(const ItemPtr& item);
    void reportUploadProgress(const ItemPtr& item, double percent);
    [[nodiscard]] ItemPtr findUploadListItemWithGuid(const QString& guid,
                                                     qsizetype* position = nullptr) const;
    // Whether the item is still the upload line's head (answers of a removed head are stale).
    [[nodiscard]] bool isUploadHead(const ItemPtr& item) const;
    [[nodiscard]] bool isInSendLine(const ItemPtr& item) const;
    void stopRunningUpload();

    mutable std::mutex
        m_commonSendLock; // "com.calvero.message.commonSend.lock": guards m_commonSendMessageList
    std::vector<ItemPtr> m_commonSendMessageList;
    mutable std::mutex m_uploadLock; // "com.calvero.message.upload.lock": guards m_uploadMessageList
    std::vector<ItemPtr> m_uploadMessageList;

    // Main thread only.
    bool m_isCommonMessageSending = false;
    bool m_isFileUploading = false;
    bool m_isPressFile = false;
    QString m_uploadGuid;
    double m_uploadPercent = 0;
    QString m_uploadTaskId; // the running upload, so that a cancel or logout can stop it
    std::vector<WQSendMessageManagerDelegate*> m_observers;
    std::shared_ptr<WQSendMessageTransport> m_transport;
    std::unique_ptr<WQSendFilePreparer> m_preparer;
    std::unique_ptr<WQSendLineWrites> m_heldWrites;
    QObject m_holdTimerOwner; // owns the hold's deadline, apart from the upload line's retries
    bool m_holdTimerArmed = false;
};
