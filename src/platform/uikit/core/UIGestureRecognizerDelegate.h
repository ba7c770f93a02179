#pragma once

#include <QPointF>

class UIGestureRecognizer;

// Optional vetoes of a recogniser's delegate.
class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // Whether the recogniser sees a touch that starts at this point (window coordinates).
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer,
                                                     const QPointF& windowPoint) {
        (void)recognizer, (void)windowPoint;
        return true;
    }
    // Asked when the recogniser is about to begin (or, for a discrete one, to recognise).
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) {
        (void)recognizer;
        return true;
    }
    // Whether both may be recognised at the same time; asked of both recognisers' delegates.
    virtual bool shouldRecognizeSimultaneously(UIGestureRecognizer* recognizer, UIGestureRecognizer* other) {
        (void)recognizer, (void)other;
        return false;
    }
};
