/*
 * Turns taps and long presses on a view into callbacks, and for the three view classes into
 * delegate calls. One shared function builds the recognizers, and each constructor passes it
 * handlers that forward to the view's delegate. The delegate is looked up when a gesture fires, so
 * it may be set, replaced or cleared after construction, and gestures without one are dropped.
 */
#include "WQGestureDetectingView.h"

#include "UILongPressGestureRecognizer.h"
#include "UITapGestureRecognizer.h"

// Each recognizer keeps its own copy of its handler, so the struct may go away after the call. An
// empty handler is allowed and makes its gesture do nothing.
void wq_configGestureRecognizer(QWidget* view, WQGestureHandlers handlers) {
    auto* single = new UITapGestureRecognizer([fn = handlers.singleTap](UIGestureRecognizer* g) {
        if (fn) {
            fn(g);
        }
    });
    auto* twice = new UITapGestureRecognizer([fn = handlers.doubleTap](UIGestureRecognizer* g) {
        if (fn) {
            fn(g);
        }
    });
    twice->setNumberOfTapsRequired(2);
    auto* press = new UILongPressGestureRecognizer([fn = handlers.longPress](UIGestureRecognizer* g) {
        if (fn) {
            fn(g);
        }
    });
    // Without this the first tap of a double tap would also run the single-tap handler; the price
    // is that a single tap is reported only once a second tap can no longer follow.
    single->requireGestureRecognizerToFail(twice);
    addGestureRecognizer(view, single);
    addGestureRecognizer(view, twice);
    addGestureRecognizer(view, press);
}

WQGestureDetectingView::WQGestureDetectingView(QWidget* parent) : QWidget(parent) {
    // The handlers are matched by position: single tap, double tap, long press.
    wq_configGestureRecognizer(this, {[this](UIGestureRecognizer* g) {
                                          if (m_delegate) {
                                              m_delegate->viewSingleTapDetected(this, g);
                                          }
                                      },
                                      [this](UIGestureRecognizer* g) {
                                          if (m_delegate) {
                                              m_delegate->viewDoubleTapDetected(this, g);
                                          }
                                      },
                                      [this](UIGestureRecognizer* g) {
                                          if (m_delegate) {
                                              m_delegate->viewLongPressDetected(this, g);
                                          }
                                      }});
}

namespace {

// Takes the address of the view's delegate field, not its value, because the field is still null
// when the constructors call this. The field is part of the view, so the address holds as long as
// the view lives.
template <typename View>
void configImageView(View* view, WQGestureDetectingImageViewDelegate* const* delegate) {
    wq_configGestureRecognizer(view, {[view, delegate](UIGestureRecognizer* g) {
                                          if (*delegate) {
                                              (*delegate)->imageViewSingleTapDetected(view, g);
                                          }
                                      },
                                      [view, delegate](UIGestureRecognizer* g) {
                                          if (*delegate) {
                                              (*delegate)->imageViewDoubleTapDetected(view, g);
                                          }
                                      },
                                      [view, delegate](UIGestureRecognizer* g) {
                                          if (*delegate) {
                                              (*delegate)->imageViewLongPressDetected(view, g);
                                          }
                                      }});
}

} // namespace

WQGestureDetectingImageView::WQGestureDetectingImageView(QWidget* parent) : UIImageView(parent) {
    configImageView(this, &m_delegate);
}

WQGestureDetectingGifView::WQGestureDetectingGifView(QWidget* parent) : AnimatedImageView(parent) {
    configImageView(this, &m_delegate);
}
