#pragma once

#include <QString>

#include <memory>

struct RVMessageItem;

// One message's place in one line of the sender. A message that needs an upload has one item in
// each line, both sharing the same message object.
struct WQSendMessageListItem {
    std::shared_ptr<RVMessageItem> message;
    QString content;             // the content JSON; rebuilt when the upload brings the URL
    quint64 sendMessageType = 1; // 1 one-to-one, 2 group; kept for the caller
    QString guid;
    int indexId = 0;
    int retryCount = 1; // send line: content requests made; upload line: upload retries
    bool isFileMessage = false;
    bool isFileSendFail = false;
    bool sendingStored = false; // send line: status "sending" was written (or is held to be)
    QString refusal;            // send line: why the server refused the last request; empty if it did not
    // Upload line: the document's copy was made for this send (removed when it does not go), and
    // the bar's share its copy took (the upload shows in the rest).
    bool madeCopy = false;
    double copyShare = 0;

    // A file message whose upload has not brought its URL yet.
    [[nodiscard]] bool waitsForUpload() const;

    [[nodiscard]] static std::shared_ptr<WQSendMessageListItem>
    factorySendMessage(const std::shared_ptr<RVMessageItem>& message, const QString& content,
                       quint64 sendMessageType, bool isFileMessage);
};
