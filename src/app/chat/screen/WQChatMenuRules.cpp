#include "WQChatMenuRules.h"

#include "RVMenuCtlView.h"
#include "RVMessageKind.h"

bool WQChatMenuRules::canRecall(const RVMessageItem& message, qint64 nowSeconds) {
    return message.isMyMsg && nowSeconds - message.msgTime < kRecallWindow;
}

QList<RVMenuCtlView::ItemType> WQChatMenuRules::menuItemTypes(const RVMessageItem& message, qint64 nowSeconds,
                                                              bool earpieceMode) {
    if (message.categoryType() != 0) {
        return {};
    }
    const bool recall = canRecall(message, nowSeconds);
    switch (RVMessageKind(message.msgType)) {
    case RVMessageKind::Text:
        return recall ? QList{RVMenuCtlView::Copy, RVMenuCtlView::Revoke} : QList{RVMenuCtlView::Copy};
    case RVMessageKind::Picture:
    case RVMessageKind::Location:
    case RVMessageKind::File:
    case RVMessageKind::ShortVideo:
        return recall ? QList{RVMenuCtlView::Revoke} : QList<RVMenuCtlView::ItemType>{};
    case RVMessageKind::Voice: {
        QList<RVMenuCtlView::ItemType> items{earpieceMode ? RVMenuCtlView::AudioOut
                                                          : RVMenuCtlView::AudioBack};
        const qint64 state = message.voiceTranslateStatus;
        if (state == 0 || state == 3 || state == 4) {
            items.append(RVMenuCtlView::Translate);
        }
        if (recall) {
            items.append(RVMenuCtlView::Revoke);
        }
        return items;
    }
    default:
        return {};
    }
}
