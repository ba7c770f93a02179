#pragma once

#include "RVMessageKind.h"
#include "WQSendMessageManagerDelegate.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

struct RVMessageItem;
class WQSendMessageManager;

// A conversation's half of sending: it answers the sender's callbacks by writing each new state
// into the conversation's rows, and holds the rules of the resend and cancel buttons. Its owner
// supplies the rows and is told what changed.
class WQSendStateTracker : public WQSendMessageManagerDelegate {
public:
    using Rows = QList<std::shared_ptr<RVMessageItem>>;

    struct Hooks {
        // A row's state changed; showFullProgress when its bubble's progress should read 0.99.
        std::function<void(int row, bool showFullProgress)> rowChanged;
        // Upload progress for a row; the row itself is unchanged.
        std::function<void(int row, double progress)> rowProgress;
        // A message of the open conversation that is not on screen changed: show the first page.
        std::function<void()> reloadFirstPage;
        // A message of the open conversation failed: the server refused it, or its file, for this
        // reason.
        std::function<void(const QString& reason)> sendRefused;
        // A message resent from its row went (sent) or failed again.
        std::function<void(int row, bool sent)> resendEnded;
    };

    enum class ResendResult { Ignored, Resent, FileDeleted };
    inline static const QString kFileDeletedTitle = QStringLiteral("文件已被删除，无法发送");

    WQSendStateTracker(Rows* rows, Hooks hooks);

    void setCurrentChatId(qint64 chatId) { m_currentChatId = chatId; }
    void setChatType(quint64 chatType) { m_chatType = chatType; }

    // The screen's send: hands the shown message to the sender (2 for a group, else 1).
    void sendMessage(WQSendMessageManager& manager, const std::shared_ptr<RVMessageItem>& message) const;
    // A failed bubble's resend: queued again unless a picture's or video's file is gone.
    ResendResult resendMessage(WQSendMessageManager& manager, const std::shared_ptr<RVMessageItem>& message);
    // A video bubble's cancel while it is not sent; false for anything else.
    bool cancelMessage(WQSendMessageManager& manager, const std::shared_ptr<RVMessageItem>& message);

    // Sets the state of the newest row with the guid; when none is on screen, reloads the first
    // page if the stored message belongs to the open conversation. Answers the row, or -1.
    int reloadMessageCell(RVMessageStatus status, qint64 msgid, qint64 recordId, const QString& guid,
                          bool shouldUpdateProgress);

    void sendMessageBeginSending(const QString& guid, int indexId, bool isUploading) override;
    void sendMessageFinishWithGuid(const QString& guid, qint64 msgid, qint64 recordId, int indexId) override;
    void sendMessageFailWithGuid(const QString& guid, int indexId) override;
    void sendMessageFailedWithReason(const QString& guid, const QString& reason) override;
    void sendMessageUploadingFileProgress(double progress, const QString& guid, int indexId) override;

private:
    [[nodiscard]] int newestRowWithGuid(const QString& guid) const;

    Rows* m_rows;
    Hooks m_hooks;
    // Guids resent whose outcome is still to come.
    QSet<QString> m_resending;
    qint64 m_currentChatId = 0;
    quint64 m_chatType = 1;
};
