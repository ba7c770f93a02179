/*
 * Builds the status label beside an outgoing bubble, and reads from the message and the shared
 * send manager how far its sending has come.
 */
#include "WQMediaSendState.h"

#include "ConstraintMaker.h"
#include "RVMessageItem.h"
#include "WQSendMessageManager.h"
#include "WidgetColors.h"

#include <QLabel>

namespace WQMediaSendState {

QLabel* makeSendStatusLabel(QWidget* contentView, QWidget* bubble) {
    QLabel* label = makeLabel(contentView, 10, QColor(0xAA, 0xAA, 0xAA));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    makeConstraints(label, [bubble](ConstraintMaker& make) {
        make.size().equalTo(QSize(40, 15));
        make.bottom().equalTo(bubble).offset(-3);
        make.left().equalTo(bubble, ConstraintAttribute::Right).offset(-4);
    });
    label->show();
    return label;
}

QString sendStatusText(quint64 status) {
    switch (status) {
    case Sending:
        return QStringLiteral("发送中");
    case Queued:
        return QStringLiteral("排队");
    default:
        return {};
    }
}

bool isInFlight(const RVMessageItem& message) {
    // A message that is not mine is never in flight, whatever its status number.
    return message.isMyMsg && (message.status == Sending || message.status == Queued);
}

bool isUploadingMessage(const RVMessageItem& message) {
    const QString uploading = WQSendMessageManager::shared().uploadGuid();
    // Without the empty check, a message with no guid would match while the manager names no
    // upload.
    return !uploading.isEmpty() && uploading == message.guid;
}

double uploadPercent() {
    return WQSendMessageManager::shared().uploadPercent();
}

} // namespace WQMediaSendState
