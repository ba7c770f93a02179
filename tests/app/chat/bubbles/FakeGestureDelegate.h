/*
 * Takes the place of the receiver of a row's reports and turns each call into one string at the
 * end of a list. A test can then compare what was reported and in which order. Nothing is cleared
 * here, so a test that checks several steps with one object has to clear the list itself.
 */
#pragma once

#include "RVMessageItem.h"
#include "WQBaseMessageCell.h"
#include "WQChatMessageCellDelegate.h"

#include <QStringList>

namespace bubbles_test {

// Records every report a row makes, as "name:guid".
class RecordingCellDelegate : public WQChatMessageCellDelegate {
public:
    QStringList reports;
    // Written by long presses only, as the rectangle is not part of the string; the next long
    // press overwrites it.
    QRectF lastRect;

    // The flag is written as 1 or 0: someone else's message g1 in chat type 2 gives
    // "avatar:g1:0:2".
    void messageCellDidClickAvatorView(bool isMyMessage, qint64 chatType, const Message& message) override {
        reports << QStringLiteral("avatar:%1:%2:%3").arg(message->guid).arg(isMyMessage).arg(chatType);
    }
    void messageCellDidLongPressAvatorView(const Message& message, qint64) override {
        reports << QStringLiteral("avatarLongPress:") + message->guid;
    }
    void messageCellDidSingleTap(const Message& message, WQBaseMessageCell*) override {
        reports << QStringLiteral("tap:") + message->guid;
    }
    void messageCellDidSingleTapApplyMessage(const Message& message) override {
        reports << QStringLiteral("quote:") + message->guid;
    }
    void messageCellDidDoubleTap(const Message& message, bool isTranslate) override {
        reports << QStringLiteral("doubleTap:%1:%2").arg(message->guid).arg(isTranslate);
    }
    // The guid is read from the cell, so the cell must have been given a message before it
    // reports.
    void messageCellDidLongPress(WQBaseMessageCell* cell, const IndexPath& indexPath,
                                 const QRectF& rect) override {
        reports << QStringLiteral("longPress:%1:%2").arg(cell->message()->guid).arg(indexPath.row);
        lastRect = rect;
    }
    void messageCellDidClickResendBtn(const Message& message) override {
        reports << QStringLiteral("resend:") + message->guid;
    }
    void messageCellDidClicCancelBtn(const Message& message) override {
        reports << QStringLiteral("cancel:") + message->guid;
    }
    void messageCellDidClickTranslateAudioMessage(const Message& message, const IndexPath& index) override {
        reports << QStringLiteral("translate:%1:%2").arg(message->guid).arg(index.row);
    }
    void messageCellDidRetryTranslate(const Message& message, const IndexPath& index) override {
        reports << QStringLiteral("retryTranslate:%1:%2").arg(message->guid).arg(index.row);
    }
};

} // namespace bubbles_test
