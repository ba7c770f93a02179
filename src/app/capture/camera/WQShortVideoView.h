/*
 * Declares the controls laid over the camera picture and the interface through which they report.
 * The view is itself the delegate of its record ring and of its gesture recognizers, so their
 * events come in here first and leave as an action number, a zoom factor or a focus point. The
 * owner steers it the other way through the setters, such as recording progress, the photo-only
 * mode and the switch to review. One flag for the review state and one for the photo-only mode are
 * kept beside the widgets.
 */
#pragma once

#include "UIGestureRecognizerDelegate.h"
#include "WQSwitchProgressView.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class RVButton;
class UIImageView;
class UIPinchGestureRecognizer;
class WQShortVideoView;

// A receiver has to implement the action callback. Zoom and focus have empty default bodies, so a
// receiver without those features can leave them out.
class WQShortVideoViewDelegate {
public:
    // The enum is unscoped, so its values convert to the int that shortVideoViewAction() takes
    // without a cast. Receivers compare that int with these numbers, so renumbering affects every
    // one of them.
    enum Action {
        Back = 0,
        SwapCamera = 1,
        TakePhoto = 2,
        StartRecording = 3,
        StopRecording = 4,
        Retake = 5,
        Send = 6
    };

    virtual ~WQShortVideoViewDelegate() = default;
    virtual void shortVideoViewAction(WQShortVideoView* view, int action) = 0;
    virtual void shortVideoViewZoomLens(WQShortVideoView* view, double factor) { (void)view, (void)factor; }
    virtual void shortVideoViewFocusAtPoint(WQShortVideoView* view, const QPointF& point) {
        (void)view, (void)point;
    }
};

// The camera screen's transparent control layer: flip and back buttons, the record ring, the
// hint, the retake and send buttons of the review, focus taps and pinch zoom. Every action goes
// to the delegate; the screen says when to switch between capture and review controls.
class WQShortVideoView : public QWidget,
                         public WQSwitchProgressViewDelegate,
                         public UIGestureRecognizerDelegate {
    Q_OBJECT
    Q_PROPERTY(double cameraAngle READ cameraAngle WRITE setCameraAngle)
public:
    explicit WQShortVideoView(QWidget* parent = nullptr);

    // Stores a plain pointer without taking ownership. Nothing in this class declaration tracks
    // the delegate's lifetime, so its owner should set null here if the delegate goes first.
    void setDelegate(WQShortVideoViewDelegate* delegate) { m_delegate = delegate; }
    void setOnlyTakePhoto(bool only);
    [[nodiscard]] bool onlyTakePhoto() const { return m_onlyTakePhoto; }
    void setCurrentProgress(double progress);
    void showConfirmView(bool show);
    void tipLabelAnimation();
    void showFocusImageAtPoint(const QPointF& point);
    // Device orientation 1 to 4.
    void cameraImageRotateToOrientation(int orientation);

    [[nodiscard]] double effectiveScale() const { return m_effectiveScale; }
    [[nodiscard]] double cameraAngle() const { return m_cameraAngle; }
    // This is the write side of the cameraAngle property, so code that sets the property by name,
    // such as an animation, arrives here. The angle is in radians, while QPainter and QTransform
    // rotate in degrees by default.
    void setCameraAngle(double radians);

    [[nodiscard]] RVButton* swapBtn() const { return m_swapBtn; }
    [[nodiscard]] RVButton* backBtn() const { return m_backBtn; }
    [[nodiscard]] RVButton* revokeBtn() const { return m_revokeBtn; }
    [[nodiscard]] RVButton* confirmBtn() const { return m_confirmBtn; }
    [[nodiscard]] QLabel* tipLabel() const { return m_tipLabel; }
    [[nodiscard]] WQSwitchProgressView* controlView() const { return m_controlView; }
    [[nodiscard]] QWidget* gestureView() const { return m_gestureView; }
    [[nodiscard]] UIImageView* focusImageView() const { return m_focusImageView; }
    [[nodiscard]] UIPinchGestureRecognizer* pinchRecognizer() const { return m_pinch; }

    // WQSwitchProgressViewDelegate
    void switchProgressViewGestureRecognizer(WQSwitchProgressView* view,
                                             UIGestureRecognizer* recognizer) override;
    // UIGestureRecognizerDelegate
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;

    // The full hint offers a tap for a photo and a hold for video; the photo-only one drops the
    // second half. Both are built during static initialisation, so another file's static
    // initialiser can't count on them being ready.
    inline static const QString kTipText = QStringLiteral("轻触拍照，按住摄像");
    inline static const QString kPhotoOnlyTipText = QStringLiteral("轻触拍照");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void send(int action);
    void tapHandle(UIGestureRecognizer* recognizer);
    void pinchHandle(UIGestureRecognizer* recognizer);
    void reportScale();
    void layoutControls();
    [[nodiscard]] QRect reviewFrame(RVButton* button, bool left) const;
    [[nodiscard]] QRect centredOnRing(RVButton* button) const;

    WQShortVideoViewDelegate* m_delegate = nullptr;
    bool m_onlyTakePhoto = false;
    bool m_reviewing = false;
    RVButton* m_swapBtn = nullptr;
    UIImageView* m_cameraView = nullptr;
    RVButton* m_backBtn = nullptr;
    QLabel* m_tipLabel = nullptr;
    WQSwitchProgressView* m_controlView = nullptr;
    RVButton* m_revokeBtn = nullptr;
    RVButton* m_confirmBtn = nullptr;
    QWidget* m_gestureView = nullptr;
    UIImageView* m_focusImageView = nullptr;
    UIPinchGestureRecognizer* m_pinch = nullptr;
    QImage m_cameraImage;
    double m_cameraAngle = 0;
    double m_preScaleNum = 1.0;
    double m_beginGestureScale = 1.0;
    double m_effectiveScale = 1.0;
    bool m_isShowFocus = false;
};
