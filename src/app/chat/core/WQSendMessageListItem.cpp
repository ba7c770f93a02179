/*
 * Builds the queue items for both sender lines and tells whether one is still held back.
 */
#include "WQSendMessageListItem.h"

#include "RVMessageItem.h"

std::shared_ptr<WQSendMessageListItem>
WQSendMessageListItem::factorySendMessage(const std::shared_ptr<RVMessageItem>& message,
                                          const QString& content, quint64 sendMessageType,
                                          bool isFileMessage) {
    auto item = std::make_shared<WQSendMessageListItem>();
    item->message = message;
    item->content = content;
    item->sendMessageType = sendMessageType;
    item->guid = message ? message->guid : QString();
    item->isFileMessage = isFileMessage;
    return item;
}

bool WQSendMessageListItem::waitsForUpload() const {
    // Asked afresh of the shared message, so the answer turns false once the upload writes
    // fileurl; the text "(null)" counts as no URL.
    return isFileMessage && message &&
           (message->fileurl.isEmpty() || message->fileurl == QLatin1String("(null)"));
}
