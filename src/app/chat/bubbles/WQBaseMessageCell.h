#pragma once

#include "IndexPath.h"
#include "UITableViewCell.h"

#include <QPointer>

#include <memory>

class QLabel;
class RVButton;
class UIActivityIndicatorView;
class UIImageView;
class WQChatMessageCellDelegate;
class WQStretchableImageView;
struct RVMessageItem;

// The chat row every message bubble is built on: the sender's avatar and (in group chats) name,
// the bubble picture, the send state of my messages (resend button, spinner, the cancel button
// of a queued video) and the multi-select check box. My messages sit on the right, everyone
// else's on the left. Subclasses put their content inside the bubble and lay the bubble out.
// Touches on the avatar, the bubble and the buttons become reports to the gesture delegate.
class WQBaseMessageCell : public UITableViewCell {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;

    explicit WQBaseMessageCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                               const QString& reuseIdentifier = QStringLiteral("WQBaseMessageCell"),
                               QWidget* parent = nullptr);
    ~WQBaseMessageCell() override;

    // Binds the row to a message. Subclasses call the base first, then fill the bubble.
    virtual void configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                        qint64 chatType, bool isEditing);
    // Upload or download progress of media bubbles (0...1); the base shows none.
    virtual void setProgress(double progress, bool animated);
    // The picture the media browser zooms from and back to; null for rows that show none.
    [[nodiscard]] virtual QWidget* messageOfImageCellImageView() { return nullptr; }
    // The person tapped the media this row shows: a picture of it that waits for a tap (its
    // address is not the platform server's) is fetched now.
    virtual void loadPreviewOnTap() {}
    // Multi-select: shows whether the message can be and is selected (the flag is not used:
    // the message says it).
    void configEditSelectViewState(bool selected);
    // A message resent from this row went (sent) or failed again, as the row already shows:
    // tells a screen reader, the row's name saying which.
    void announceResendOutcome(bool sent);
    void configCellHighLighted(bool highlighted);
    void configCellPositionHighLighted(bool highlighted);

    void prepareForReuse() override;

    // Held weakly: the owner of the delegate clears it, the shared gesture manager lives on.
    void setGestureDelegate(WQChatMessageCellDelegate* delegate) { m_gestureDelegate = delegate; }
    [[nodiscard]] WQChatMessageCellDelegate* gestureDelegate() const { return m_gestureDelegate; }

    [[nodiscard]] const Message& message() const { return m_message; }
    [[nodiscard]] const IndexPath& msgIndexPath() const { return m_msgIndexPath; }
    [[nodiscard]] qint64 chatType() const { return m_chatType; }
    [[nodiscard]] bool isMyMessage() const { return m_isMyMessage; }
    [[nodiscard]] bool isEditingMessages() const { return m_isEditing; }

    [[nodiscard]] UIImageView* avatorView() const { return m_avatorView; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] WQStretchableImageView* messageBackgroudView() const { return m_messageBackgroudView; }
    [[nodiscard]] RVButton* messageResendBtn() const { return m_messageResendBtn; }
    // Made on first use: only a video row asks for it.
    RVButton* messageCancelBtn();
    [[nodiscard]] bool hasMessageCancelBtn() const { return m_messageCancelBtn != nullptr; }
    [[nodiscard]] UIActivityIndicatorView* activityIndicatorView() const { return m_activityIndicatorView; }
    [[nodiscard]] QLabel* msgSendStateView() const { return m_msgSendStateView; }
    [[nodiscard]] QLabel* msgReadTimeLabel() const { return m_msgReadTimeLabel; }
    [[nodiscard]] UIImageView* checkBoxImageView() const { return m_checkBoxImageView; }

    // The row background of configCellHighLighted and configCellPositionHighLighted.
    [[nodiscard]] QColor highlightColor() const { return m_highlightColor; }

    // Bubble top: 26 under a sender's name (others' messages in a group chat), else 8.
    [[nodiscard]] static int bubbleTopInset(qint64 chatType, bool isMyMessage);

    static constexpr int kAvatarSize = 40;
    static constexpr int kAvatarMargin = 8;
    static constexpr int kEditingAvatarLeft = 40;
    static constexpr int kBubbleBottomMargin = 12;
    static constexpr int kBubbleAvatarGap = 5;

protected:
    void paintEvent(QPaintEvent* event) override;

    // A picture that fills its bubble (picture, GIF, video poster): the bubble is the picture's
    // width plus 10 beside the avatar, the picture inset 2 on the avatar's side and 8 on the tail's.
    void layoutPictureBubble(QWidget* picture, int pictureWidth);
    // The bubble of the given width beside the avatar (on its left for one's own messages), from
    // bubbleTopInset down to kBubbleBottomMargin above the row's bottom.
    void layoutBubbleBesideAvatar(int width);

    // What the bubble says to a screen reader (its text, or its kind); the row then reads as a
    // chat-list row does: sender, this, time and send state.
    void setBubbleAccessibleName(const QString& name);

    // Runs the report when the delegate is set; the touch is dropped otherwise.
    void report(const std::function<void(WQChatMessageCellDelegate*)>& call) const;

private:
    void installInitialConstraints();
    void installGestures();
    void configBubbleImage();
    void configAvatarAndName();
    void layoutNameAndAvatar();
    void layoutCheckBox();
    void configBaseMessageSendState();
    void didClickResendBtn();
    void didClickCancelBtn();
    void updateAccessibility();

    Message m_message;
    IndexPath m_msgIndexPath;
    qint64 m_chatType = 0;
    bool m_isMyMessage = false;
    bool m_isEditing = false;
    WQChatMessageCellDelegate* m_gestureDelegate = nullptr;
    QColor m_highlightColor = Qt::transparent;

    UIImageView* m_avatorView = nullptr;
    QLabel* m_nameLabel = nullptr;
    WQStretchableImageView* m_messageBackgroudView = nullptr;
    RVButton* m_messageResendBtn = nullptr;
    RVButton* m_messageCancelBtn = nullptr;
    UIActivityIndicatorView* m_activityIndicatorView = nullptr;
    QLabel* m_msgSendStateView = nullptr;
    QLabel* m_msgReadTimeLabel = nullptr;
    UIImageView* m_checkBoxImageView = nullptr;
    class TapPairing;
    std::unique_ptr<TapPairing> m_tapPairing;
};
