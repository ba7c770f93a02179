#pragma once

#include <QtGlobal>

#include <memory>

class QWidget;
struct RVMessageItem;

// What the composer hands to the later layers of the chat screen. Every operation is optional.
class WQMT_InputBarControllerDelegate {
public:
    using Message = std::shared_ptr<RVMessageItem>;

    virtual ~WQMT_InputBarControllerDelegate() = default;

    virtual void inputBarClickATMessage() {}
    virtual void inputBarClickResentEmojiShow(bool show) { (void)show; }
    // textView: the composer's text field.
    virtual void inputBarContentConstantlyChange(QWidget* textView) { (void)textView; }
    virtual void scrollToMessageWithMsgid(qint64 msgid) { (void)msgid; }
    virtual void scrollToBottomAnimated(bool animated) { (void)animated; }
    virtual void chatCtlShouldReconfigMenuItems() {}
    // A new outgoing message, stored in state 3 (queued).
    virtual void sendMessage(const Message& message, qint64 chatType) { (void)message, (void)chatType; }
    virtual void sendMeetingMessage(const Message& message, qint64 chatType) {
        (void)message, (void)chatType;
    }
    virtual void deleteOneMessage(const Message& message) { (void)message; }
    virtual void didClickSendEvaluate() {}
    virtual void didClickFastReply() {}
    virtual void alertClickDeleteMessage() {}
    virtual void operationRevoke(const Message& message) { (void)message; }
    virtual void editCollectBtnClick(QWidget* button) { (void)button; }
};
