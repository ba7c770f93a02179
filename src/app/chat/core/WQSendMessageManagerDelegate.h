#pragma once

#include <QString>

// A follower of the sender (see WQSendMessageManager::addSendObserver): told of every message's
// outcome, it picks the guids it cares for. Every call arrives on the main thread; indexId is
// always 0.
class WQSendMessageManagerDelegate {
public:
    virtual ~WQSendMessageManagerDelegate() = default;

    // The message is (again) the head of the send line and stored as sending; isUploading while
    // its file has no URL yet.
    virtual void sendMessageBeginSending(const QString& guid, int indexId, bool isUploading) = 0;
    // Sent: the store already holds status 0 and the server's values.
    virtual void sendMessageFinishWithGuid(const QString& guid, qint64 msgid, qint64 recordId,
                                           int indexId) = 0;
    // Failed or cancelled.
    virtual void sendMessageFailWithGuid(const QString& guid, int indexId) = 0;
    // Before sendMessageFailWithGuid of a message the server refused (its text, or its file's
    // upload): why, in the server's words. Said once per failure.
    virtual void sendMessageFailedWithReason(const QString& /*guid*/, const QString& /*reason*/) {}
    // Upload progress of the message's file, 0 to 0.99.
    virtual void sendMessageUploadingFileProgress(double /*progress*/, const QString& /*guid*/,
                                                  int /*indexId*/) {}
};
