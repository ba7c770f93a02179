#pragma once

#include "KzEmojiLinkDetector.h"

#include "WQQelAttributedLabelDelegate.h"

class KzEmojiLabel;

// What an emoji label's owner hears of link taps, with the kind of link. Optional: an
// override returns true; the default false stands for a delegate that does not answer, and the
// tap then goes on to the rich text label's own delegate methods.
class KzEmojiLabelDelegate : public WQQelAttributedLabelDelegate {
public:
    // link: the link's text without its tag (a phone number as written, spaces included).
    virtual bool kzEmojiLabelDidSelectLink(KzEmojiLabel* label, const QString& link,
                                           KzEmojiLabelLinkType type) {
        Q_UNUSED(label)
        Q_UNUSED(link)
        Q_UNUSED(type)
        return false;
    }
};
