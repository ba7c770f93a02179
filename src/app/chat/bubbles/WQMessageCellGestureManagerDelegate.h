#pragma once

#include "IndexPath.h"

#include <QList>
#include <QRectF>

#include <memory>

class UINavigationController;
class UIViewController;
class UITableView;
class WQBaseMessageCell;
struct RVContactItem;
struct RVMessageItem;

// What the bubble gesture manager asks of the chat screen on show. The chat screen answers all
// of it; the optional reports have empty default bodies.
class WQMessageCellGestureManagerDelegate {
public:
    using Message = std::shared_ptr<RVMessageItem>;

    virtual ~WQMessageCellGestureManagerDelegate() = default;

    // The row whose menu or speech-to-text action runs.
    [[nodiscard]] virtual IndexPath menuControllerSelectedIndexPath() const = 0;
    virtual void setMenuControllerSelectedIndexPath(const IndexPath& indexPath) = 0;

    // 1 one-to-one, 2 group, 3 the user's own computer; and the chat partner.
    [[nodiscard]] virtual qint64 chatType() const = 0;
    [[nodiscard]] virtual std::shared_ptr<const RVContactItem> chatUser() const = 0;

    // Where screens are pushed and presented, the message table and its row items (section 0).
    [[nodiscard]] virtual UINavigationController* cellGestureResponseNavigationController() {
        return nullptr;
    }
    [[nodiscard]] virtual UITableView* cellGestureResponseTableView() { return nullptr; }
    // The chat screen itself: screens a tap opens are pushed only while it is on top.
    [[nodiscard]] virtual UIViewController* cellGestureChatScreen() { return nullptr; }
    [[nodiscard]] virtual QList<Message> cellGestureResponseDataSource() { return {}; }

    // Shows the long-press menu at the bubble.
    virtual void cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect) {
        (void)cell, (void)rect;
    }
    virtual void cellGetureClickResendMessage(const Message& message) { (void)message; }
    virtual void cellGetureClickCancelMessage(const Message& message) { (void)message; }
    // Plays or stops the voice of the row.
    virtual void cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell) { (void)cell; }
    virtual void messageCellDidClickTranslateAudioMessage(const Message& message) { (void)message; }
    virtual void messageCellDidRetryTranslate(const Message& message) { (void)message; }
    // Scrolls to the quoted message (0 when the quote carries no id).
    virtual void cellGestureClickApplyMessageWithMsgid(qint64 msgid) { (void)msgid; }
    // Ends text input (keyboard and panels) before another screen opens.
    virtual void cellGestureResetInputStatus() {}
};
