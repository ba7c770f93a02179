#pragma once

#include "WQChatMessageCellDelegate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class UINavigationController;
class UIViewController;
class WQMessageCellGestureManagerDelegate;
struct RVContactItem;

// Decides what a touch on a chat bubble means: it opens the media browser, the map, the
// received-file screen, the text reader or the voice player itself, or hands the gesture to
// the chat screen on show (its delegate). Screens are made by name through the screen registry,
// so a screen that is not built yet is simply not opened. Main thread only.
class WQMessageCellGestureManager : public QObject, public WQChatMessageCellDelegate {
    Q_OBJECT
public:
    static WQMessageCellGestureManager& sharedManager();

    // Held weakly: a chat screen that goes leaves the manager without a delegate.
    void setDelegate(WQMessageCellGestureManagerDelegate* delegate);
    [[nodiscard]] WQMessageCellGestureManagerDelegate* delegate() const;
    void setChatUser(std::shared_ptr<const RVContactItem> chatUser) { m_chatUser = std::move(chatUser); }
    [[nodiscard]] const std::shared_ptr<const RVContactItem>& chatUser() const { return m_chatUser; }

    // The id a quoted reply points at: the "id" of the content's first segment when that is a
    // quote, read as a 64-bit number or decimal text; 0 otherwise.
    [[nodiscard]] static qint64 quotedMessageId(const QString& content);

    void messageCellDidClickAvatorView(bool isMyMessage, qint64 chatType, const Message& message) override;
    void messageCellDidLongPressAvatorView(const Message& message, qint64 chatType) override;
    void messageCellDidSingleTap(const Message& message, WQBaseMessageCell* messageCell) override;
    void messageCellDidSingleTapApplyMessage(const Message& message) override;
    void messageCellDidDoubleTap(const Message& message, bool isTranslate) override;
    void messageCellDidClickTranslateAudioMessage(const Message& message, const IndexPath& index) override;
    void messageCellDidLongPress(WQBaseMessageCell* cell, const IndexPath& indexPath,
                                 const QRectF& rect) override;
    void messageCellDidClickResendBtn(const Message& message) override;
    void messageCellDidClicCancelBtn(const Message& message) override;
    void messageCellDidRetryTranslate(const Message& message, const IndexPath& index) override;

    // The chat screen's silent play: opens the media browser on a video bubble with the
    // video pages muted; nothing for any other bubble.
    void operationSliencePlayVideo(WQBaseMessageCell* videoCell);

    // Screen names in the registry.
    inline static const QString kReaderScreen = QStringLiteral("RVChatContentReviewController");
    inline static const QString kVoicePlayerScreen = QStringLiteral("RVAudioPlayController");
    inline static const QString kMapScreen = QStringLiteral("RVMapNavigateController");
    inline static const QString kReceivedFileScreen = QStringLiteral("WQReceivedFilesVC");
    inline static const QString kMediaBrowserScreen = QStringLiteral("WQBrowserContainerController");

private:
    WQMessageCellGestureManager() = default;

    void resetInputStatus();
    void openMediaBrowser(WQBaseMessageCell* tappedCell, bool muted = false);
    void openMap(const RVMessageItem& message);
    void openReceivedFile(const Message& message);
    void openReader(const Message& message);
    void presentVoicePlayer(const RVMessageItem& message);
    // Pushes the screen when the chat screen is on top of its stack; else drops it.
    void pushOverChatScreen(UIViewController* screen);

    WQMessageCellGestureManagerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject; // tells when a delegate that is an object has gone
    bool m_delegateIsObject = false;
    std::shared_ptr<const RVContactItem> m_chatUser;
};
