/*
 * Works out which items a long press offers from the message's kind, owner, status and age and,
 * for voice, its translation state. menuItemTypes settles whether recall is allowed, takes the
 * kind's items from kindItems and appends resend and delete for a failed message. No state is kept
 * and the clock is passed in, so equal arguments give equal lists.
 */
#include "WQChatMenuRules.h"

#include "RVMenuCtlView.h"
#include "RVMessageKind.h"

// The limit is exclusive: a message sent at 1000 can be recalled at 1299 but not at 1300. A
// msgTime ahead of nowSeconds gives a negative age and passes.
bool WQChatMenuRules::canRecall(const RVMessageItem& message, qint64 nowSeconds) {
    return message.isMyMsg && nowSeconds - message.msgTime < kRecallWindow;
}

QList<RVMenuCtlView::ItemType> WQChatMenuRules::menuItemTypes(const RVMessageItem& message, qint64 nowSeconds,
                                                              bool earpieceMode) {
    // An empty list makes the long press open no menu.
    if (message.categoryType() != 0) {
        return {};
    }
    // A message of mine that did not go is not on the server, so there is nothing to recall:
    // it may be sent again or taken away.
    const bool failed = message.isMyMsg && message.status == RVMessageStatus::Failed;
    const bool recall = !failed && canRecall(message, nowSeconds);
    QList<RVMenuCtlView::ItemType> items = kindItems(message, recall, earpieceMode);
    // A failed text of mine gets Copy, Resend and Delete; a failed picture, which has no item
    // besides recall, gets just Resend and Delete.
    if (failed && isBubbleKind(message.msgType)) {
        items.append(RVMenuCtlView::Resend);
        items.append(RVMenuCtlView::Delete);
    }
    return items;
}

// Names the same kinds as kindItems. A kind added there is needed here too, or its failed messages
// could be neither resent nor deleted from the menu.
bool WQChatMenuRules::isBubbleKind(quint64 msgType) {
    switch (RVMessageKind(msgType)) {
    case RVMessageKind::Text:
    case RVMessageKind::Picture:
    case RVMessageKind::Location:
    case RVMessageKind::File:
    case RVMessageKind::ShortVideo:
    case RVMessageKind::Voice:
        return true;
    default:
        return false;
    }
}

QList<RVMenuCtlView::ItemType> WQChatMenuRules::kindItems(const RVMessageItem& message, bool recall,
                                                          bool earpieceMode) {
    switch (RVMessageKind(message.msgType)) {
    case RVMessageKind::Text:
        return recall ? QList{RVMenuCtlView::Copy, RVMenuCtlView::Revoke} : QList{RVMenuCtlView::Copy};
    case RVMessageKind::Picture:
    case RVMessageKind::Location:
    case RVMessageKind::File:
    case RVMessageKind::ShortVideo:
        return recall ? QList{RVMenuCtlView::Revoke} : QList<RVMenuCtlView::ItemType>{};
    case RVMessageKind::Voice: {
        // One of the two is put in unconditionally, so a voice message has a menu even when
        // translation and recall are both ruled out.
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
