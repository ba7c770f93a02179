#pragma once

#include "RVMenuCtlView.h"
#include "RVMessageItem.h"

#include <QList>

// What a long press on a bubble offers.
class WQChatMenuRules {
public:
    static constexpr qint64 kRecallWindow = 300;

    // The items a long press offers (earpieceMode: the earpiece or speaker item; recall within
    // 300 s of sending). A message of mine that failed offers its kind's items without recall,
    // then resend and delete.
    [[nodiscard]] static QList<RVMenuCtlView::ItemType> menuItemTypes(const RVMessageItem& message,
                                                                      qint64 nowSeconds, bool earpieceMode);
    [[nodiscard]] static bool canRecall(const RVMessageItem& message, qint64 nowSeconds);

private:
    [[nodiscard]] static bool isBubbleKind(quint64 msgType);
    [[nodiscard]] static QList<RVMenuCtlView::ItemType> kindItems(const RVMessageItem& message, bool recall,
                                                                  bool earpieceMode);
};
