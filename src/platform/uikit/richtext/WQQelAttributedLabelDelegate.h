/*
 * Lets another object answer taps and long presses on a label's links, with one method per kind of
 * link target and a general one for each gesture. The label first runs the link's own block, if it
 * has one, and then does not ask the delegate. Otherwise it calls the method that fits the result
 * type and, when that returns false, ends with the general method.
 */
#pragma once

#include "TextCheckingResult.h"

#include <QPointF>

class WQQelAttributedLabel;

// Reports of link taps and long presses. Every method is optional: an override returns true;
// the default returns false, which stands for a method the delegate does not implement (the
// label then goes on to the next way of serving the tap).
class WQQelAttributedLabelDelegate {
public:
    virtual ~WQQelAttributedLabelDelegate() = default;

    virtual bool attributedLabelDidSelectLinkWithURL(WQQelAttributedLabel*, const QUrl&) { return false; }
    virtual bool attributedLabelDidSelectLinkWithAddress(WQQelAttributedLabel*, const QVariantMap&) {
        return false;
    }
    virtual bool attributedLabelDidSelectLinkWithPhoneNumber(WQQelAttributedLabel*, const QString&) {
        return false;
    }
    // Asked when the result has no time zone, or when the overload with a time zone returned
    // false. A subclass that overrides just one of the two hides the other name in its own scope;
    // calls through this class still reach both.
    virtual bool attributedLabelDidSelectLinkWithDate(WQQelAttributedLabel*, const QDateTime&) {
        return false;
    }
    virtual bool attributedLabelDidSelectLinkWithDate(WQQelAttributedLabel*, const QDateTime&,
                                                      const QTimeZone&, double /*duration*/) {
        return false;
    }
    virtual bool attributedLabelDidSelectLinkWithTransitInformation(WQQelAttributedLabel*,
                                                                    const QVariantMap&) {
        return false;
    }
    // The last step of a tap. The result is empty when the tapped link has none, so test it before
    // use; the label ignores the value returned here.
    virtual bool
    attributedLabelDidSelectLinkWithTextCheckingResult(WQQelAttributedLabel*,
                                                       const std::optional<TextCheckingResult>&) {
        return false;
    }

    // The point is where the press was recognised, in the label's own coordinates.
    virtual bool attributedLabelDidLongPressLinkWithURL(WQQelAttributedLabel*, const QUrl&, QPointF) {
        return false;
    }
    virtual bool attributedLabelDidLongPressLinkWithAddress(WQQelAttributedLabel*, const QVariantMap&,
                                                            QPointF) {
        return false;
    }
    virtual bool attributedLabelDidLongPressLinkWithPhoneNumber(WQQelAttributedLabel*, const QString&,
                                                                QPointF) {
        return false;
    }
    virtual bool attributedLabelDidLongPressLinkWithDate(WQQelAttributedLabel*, const QDateTime&, QPointF) {
        return false;
    }
    virtual bool attributedLabelDidLongPressLinkWithDate(WQQelAttributedLabel*, const QDateTime&,
                                                         const QTimeZone&, double /*duration*/, QPointF) {
        return false;
    }
    virtual bool attributedLabelDidLongPressLinkWithTransitInformation(WQQelAttributedLabel*,
                                                                       const QVariantMap&, QPointF) {
        return false;
    }
    // Takes a plain reference, unlike the tap version, because the label drops a long press on a
    // link without a result before it gets here.
    virtual bool attributedLabelDidLongPressLinkWithTextCheckingResult(WQQelAttributedLabel*,
                                                                       const TextCheckingResult&, QPointF) {
        return false;
    }
};
