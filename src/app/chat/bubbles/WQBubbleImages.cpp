/*
 * Picks the bubble picture for a message from its kind and side, and tells how that picture may
 * stretch. The two lookups are joined by the picture names: a name returned by the first is what
 * the second turns into insets.
 */
#include "WQBubbleImages.h"

#include "RVMessageKind.h"

namespace {

const QString kMyBubble = QStringLiteral("icon_image_my_message_bg_normal");
const QString kMyBubbleHigh = QStringLiteral("icon_image_my_message_bg_high");
const QString kMyCard = QStringLiteral("icon_file_my_message_bg_normal");
const QString kMyCardHigh = QStringLiteral("icon_file_my_message_bg_high");
const QString kOthersBubble = QStringLiteral("icon_image_you_message_bg_normal");
const QString kOthersBubbleHigh = QStringLiteral("icon_image_you_message_bg_high");

// The tail sits 12 to 22 points below the top on the sender's side, so the top cap holds it.
constexpr UIEdgeInsets kMySideCaps{24, 8, 8, 14};
// Mirror of the other side: the 14-point cap moves to the left, where the tail of others' bubbles
// is.
constexpr UIEdgeInsets kOthersSideCaps{24, 14, 8, 8};

} // namespace

std::optional<WQBubbleImages::Names> WQBubbleImages::namesForMessage(quint64 msgType, bool isMyMessage) {
    switch (RVMessageKind(msgType)) {
    case RVMessageKind::Text:
    case RVMessageKind::Voice:
        return isMyMessage ? Names{kMyBubble, kMyBubbleHigh} : Names{kOthersBubble, kOthersBubbleHigh};
    case RVMessageKind::Location:
    case RVMessageKind::File:
        return isMyMessage ? Names{kMyCard, kMyCardHigh} : Names{kOthersBubble, kOthersBubbleHigh};
    default:
        return std::nullopt;
    }
}

// The side is read from the name alone, so a picture added above must be listed here too, or its
// corners and tail stretch.
UIEdgeInsets WQBubbleImages::capInsets(const QString& name) {
    if (name == kMyBubble || name == kMyBubbleHigh || name == kMyCard || name == kMyCardHigh) {
        return kMySideCaps;
    }
    if (name == kOthersBubble || name == kOthersBubbleHigh) {
        return kOthersSideCaps;
    }
    return {};
}
