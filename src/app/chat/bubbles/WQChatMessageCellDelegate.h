#pragma once

#include "IndexPath.h"

#include <QRectF>

#include <memory>

struct RVMessageItem;
class WQBaseMessageCell;

// What a bubble row reports of its gestures. The chat table gives every row the shared gesture
// manager; a row without a delegate drops its gestures. Every report is optional: a receiver
// overrides the ones it answers.
class WQChatMessageCellDelegate {
public:
    using Message = std::shared_ptr<RVMessageItem>;

    virtual ~WQChatMessageCellDelegate() = default;

    // isMyMessage: the row shows a message of the signed-in user.
    virtual void messageCellDidClickAvatorView(bool isMyMessage, qint64 chatType, const Message& message) {
        (void)isMyMessage, (void)chatType, (void)message;
    }
    virtual void messageCellDidLongPressAvatorView(const Message& message, qint64 chatType) {
        (void)message, (void)chatType;
    }
    virtual void messageCellDidSingleTap(const Message& message, WQBaseMessageCell* messageCell) {
        (void)message, (void)messageCell;
    }
    // The quoted part of a text bubble was tapped.
    virtual void messageCellDidSingleTapApplyMessage(const Message& message) { (void)message; }
    // isTranslate: the tap landed on a voice bubble's transcript rather than on the bubble.
    virtual void messageCellDidDoubleTap(const Message& message, bool isTranslate) {
        (void)message, (void)isTranslate;
    }
    virtual void messageCellDidClickTranslateAudioMessage(const Message& message, const IndexPath& index) {
        (void)message, (void)index;
    }
    // rect: the bubble's frame in the row's content view.
    virtual void messageCellDidLongPress(WQBaseMessageCell* cell, const IndexPath& indexPath,
                                         const QRectF& rect) {
        (void)cell, (void)indexPath, (void)rect;
    }
    virtual void messageCellDidClickResendBtn(const Message& message) { (void)message; }
    virtual void messageCellDidClicCancelBtn(const Message& message) { (void)message; }
    virtual void messageCellDidRetryTranslate(const Message& message, const IndexPath& index) {
        (void)message, (void)index;
    }
};
