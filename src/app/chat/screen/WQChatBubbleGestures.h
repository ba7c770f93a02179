/*
 * Declares the adapter between the cells' gesture delegate interface and the chat screen. Its only
 * state is the screen pointer, set once in the constructor, so one adapter serves one screen for
 * its whole life.
 */
#pragma once

#include "WQMessageCellGestureManagerDelegate.h"

class WQMT_BaseChatController;

// What the chat screen answers to its bubbles' gestures, handed to the screen's parts and
// helpers: the shared gesture manager's delegate while the screen is shown.
class WQChatBubbleGestures : public WQMessageCellGestureManagerDelegate {
public:
    // Only stores the pointer, so the adapter can be made while the screen is still being
    // constructed. It must not be null: the forwarding methods use it without a test.
    explicit WQChatBubbleGestures(WQMT_BaseChatController* screen) : m_screen(screen) {}

    [[nodiscard]] IndexPath menuControllerSelectedIndexPath() const override;
    void setMenuControllerSelectedIndexPath(const IndexPath& indexPath) override;
    [[nodiscard]] qint64 chatType() const override;
    [[nodiscard]] std::shared_ptr<const RVContactItem> chatUser() const override;

    [[nodiscard]] UINavigationController* cellGestureResponseNavigationController() override;
    [[nodiscard]] UITableView* cellGestureResponseTableView() override;
    [[nodiscard]] UIViewController* cellGestureChatScreen() override;
    [[nodiscard]] QList<Message> cellGestureResponseDataSource() override;
    void cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect) override;
    void cellGetureClickResendMessage(const Message& message) override;
    void cellGetureClickCancelMessage(const Message& message) override;
    void cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell) override;
    void messageCellDidClickTranslateAudioMessage(const Message& message) override;
    void messageCellDidRetryTranslate(const Message& message) override;
    void cellGestureClickApplyMessageWithMsgid(qint64 msgid) override;
    void cellGestureResetInputStatus() override;

private:
    // Not owned, and not cleared when the screen goes, so the adapter must not be called after
    // that.
    WQMT_BaseChatController* m_screen;
};
