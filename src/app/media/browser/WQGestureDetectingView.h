#pragma once

#include "AnimatedImageView.h"
#include "UIImageView.h"

#include <QWidget>

#include <functional>

class UIGestureRecognizer;
class WQGestureDetectingView;

// Single tap, double tap and long press on a view; the single tap waits for the double tap to
// fail, and the long press reports every change of its state.
struct WQGestureHandlers {
    std::function<void(UIGestureRecognizer*)> singleTap;
    std::function<void(UIGestureRecognizer*)> doubleTap;
    std::function<void(UIGestureRecognizer*)> longPress;
};
void wq_configGestureRecognizer(QWidget* view, WQGestureHandlers handlers);

class WQGestureDetectingViewDelegate {
public:
    virtual ~WQGestureDetectingViewDelegate() = default;
    virtual void viewSingleTapDetected(QWidget* view, UIGestureRecognizer* touch) { (void)view, (void)touch; }
    virtual void viewDoubleTapDetected(QWidget* view, UIGestureRecognizer* touch) { (void)view, (void)touch; }
    virtual void viewLongPressDetected(QWidget* view, UIGestureRecognizer* touch) { (void)view, (void)touch; }
};

class WQGestureDetectingImageViewDelegate {
public:
    virtual ~WQGestureDetectingImageViewDelegate() = default;
    virtual void imageViewSingleTapDetected(QWidget* view, UIGestureRecognizer* touch) {
        (void)view, (void)touch;
    }
    virtual void imageViewDoubleTapDetected(QWidget* view, UIGestureRecognizer* touch) {
        (void)view, (void)touch;
    }
    virtual void imageViewLongPressDetected(QWidget* view, UIGestureRecognizer* touch) {
        (void)view, (void)touch;
    }
};

// A plain view reporting its gestures (behind a zoomed picture, over a video).
class WQGestureDetectingView : public QWidget {
    Q_OBJECT
public:
    explicit WQGestureDetectingView(QWidget* parent = nullptr);
    void setGestureDetectingDelegate(WQGestureDetectingViewDelegate* delegate) { m_delegate = delegate; }

private:
    WQGestureDetectingViewDelegate* m_delegate = nullptr;
};

// An image view reporting its gestures: the zoomed picture of a picture page.
class WQGestureDetectingImageView : public UIImageView {
    Q_OBJECT
public:
    explicit WQGestureDetectingImageView(QWidget* parent = nullptr);
    void setGestureDetectingDelegate(WQGestureDetectingImageViewDelegate* delegate) { m_delegate = delegate; }

private:
    WQGestureDetectingImageViewDelegate* m_delegate = nullptr;
};

// An animated-image view reporting its gestures: the zoomed picture of a GIF page.
class WQGestureDetectingGifView : public AnimatedImageView {
    Q_OBJECT
public:
    explicit WQGestureDetectingGifView(QWidget* parent = nullptr);
    void setGestureDetectingDelegate(WQGestureDetectingImageViewDelegate* delegate) { m_delegate = delegate; }

private:
    WQGestureDetectingImageViewDelegate* m_delegate = nullptr;
};
