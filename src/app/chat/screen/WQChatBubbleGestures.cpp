/*
 * Forwards what the gesture code asks or reports to the chat screen held in m_screen. Nothing is
 * cached here: the selected row, the conversation, the table and the message list are read from
 * the screen at the moment of the call, so the answers follow a change of rows or conversation. A
 * tap on a quoted message is the one callback that stops here.
 */
#include "WQChatBubbleGestures.h"

#include "ChatConversation.h"
#include "WQMT_BaseChatController.h"

IndexPath WQChatBubbleGestures::menuControllerSelectedIndexPath() const {
    return m_screen->menuControllerSelectedIndexPath();
}

void WQChatBubbleGestures::setMenuControllerSelectedIndexPath(const IndexPath& indexPath) {
    m_screen->setMenuControllerSelectedIndexPath(indexPath);
}

// The screen must have its conversation before a gesture asks this, as the pointer is dereferenced
// directly.
qint64 WQChatBubbleGestures::chatType() const {
    return m_screen->conversation()->chatType();
}

std::shared_ptr<const RVContactItem> WQChatBubbleGestures::chatUser() const {
    return m_screen->conversation()->chatUser();
}

UINavigationController* WQChatBubbleGestures::cellGestureResponseNavigationController() {
    return m_screen->navigationController();
}

// The upcast to UIViewController needs the complete controller type, so this file includes its
// header where the class header only declares it.
UIViewController* WQChatBubbleGestures::cellGestureChatScreen() {
    return m_screen;
}

UITableView* WQChatBubbleGestures::cellGestureResponseTableView() {
    return m_screen->messageTableView();
}

// Returned by value: rows the screen adds or removes later do not alter the list the caller holds.
QList<WQChatBubbleGestures::Message> WQChatBubbleGestures::cellGestureResponseDataSource() {
    return m_screen->messageArray();
}

void WQChatBubbleGestures::cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect) {
    m_screen->cellGestureLongPressCell(cell, rect);
}

void WQChatBubbleGestures::cellGetureClickResendMessage(const Message& message) {
    m_screen->cellGetureClickResendMessage(message);
}

void WQChatBubbleGestures::cellGetureClickCancelMessage(const Message& message) {
    m_screen->cellGetureClickCancelMessage(message);
}

void WQChatBubbleGestures::cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell) {
    m_screen->cellGesturePlayVoiceOfMessageCell(cell);
}

void WQChatBubbleGestures::messageCellDidClickTranslateAudioMessage(const Message& message) {
    m_screen->messageCellDidClickTranslateAudioMessage(message);
}

void WQChatBubbleGestures::messageCellDidRetryTranslate(const Message& message) {
    m_screen->messageCellDidRetryTranslate(message);
}

// The quoted message is not looked for in the history: a tap on a quote does nothing.
void WQChatBubbleGestures::cellGestureClickApplyMessageWithMsgid(qint64 msgid) {
    (void)msgid;
}

void WQChatBubbleGestures::cellGestureResetInputStatus() {
    m_screen->cellGestureResetInputStatus();
}
