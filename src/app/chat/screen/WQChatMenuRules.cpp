#include "WQChatMenuRules.h"

#include "RVMenuCtlView.h"
#include "RVMessageKind.h"

bool WQChatMenuRules::canRecall(const RVMessageItem& message, qint64 nowSeconds) {
    return message.isMyMsg && nowSeconds - message.msgTime < kRecallWindow;
}

QStringList WQChatMenuRules::menuItemTypes(const RVMessageItem& message, qint64 nowSeconds,
                                           bool earpieceMode) {
    if (message.categoryType() != 0) {
        return {};
    }
    const bool recall = canRecall(message, nowSeconds);
    const QString revoke = QString::number(RVMenuCtlView::Revoke);
    switch (RVMessageKind(message.msgType)) {
    case RVMessageKind::Text:
        return recall ? QStringList{QString::number(RVMenuCtlView::Copy), revoke}
                      : QStringList{QString::number(RVMenuCtlView::Copy)};
    case RVMessageKind::Picture:
    case RVMessageKind::Location:
    case RVMessageKind::File:
    case RVMessageKind::ShortVideo:
        return recall ? QStringList{revoke} : QStringList{};
    case RVMessageKind::Voice: {
        QStringList items{QString::number(earpieceMode ? RVMenuCtlView::AudioOut : RVMenuCtlView::AudioBack)};
        const qint64 state = message.voiceTranslateStatus;
        if (state == 0 || state == 3 || state == 4) {
            items.append(QString::number(RVMenuCtlView::Translate));
        }
        if (recall) {
            items.append(revoke);
        }
        return items;
    }
    default:
        return {};
    }
}
