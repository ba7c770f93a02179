#pragma once

#include <QRect>
#include <QWidget>

class UIGestureRecognizer;
class UILongPressGestureRecognizer;
class UITapGestureRecognizer;
class WQSwitchProgressView;

class WQSwitchProgressViewDelegate {
public:
    virtual ~WQSwitchProgressViewDelegate() = default;
    virtual void switchProgressViewGestureRecognizer(WQSwitchProgressView* view,
                                                     UIGestureRecognizer* recognizer) = 0;
};

// The record button: a grey disc with a white centre and a green arc of progress round its
// edge, growing while it is held. Taps and long presses go to the delegate.
class WQSwitchProgressView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double ringScale READ ringScale WRITE setRingScale)
    Q_PROPERTY(double innerScale READ innerScale WRITE setInnerScale)
public:
    explicit WQSwitchProgressView(QWidget* parent = nullptr);

    void setDelegate(WQSwitchProgressViewDelegate* delegate) { m_delegate = delegate; }
    void setCurrentProgress(double progress);
    [[nodiscard]] double currentProgress() const { return m_progress; }

    // The frame at rest; the held ring grows about its centre.
    void setBaseFrame(const QRect& frame);
    [[nodiscard]] QRect baseFrame() const { return m_baseFrame; }
    [[nodiscard]] double ringScale() const { return m_ringScale; }
    void setRingScale(double scale);
    [[nodiscard]] double innerScale() const { return m_innerScale; }
    void setInnerScale(double scale);

    [[nodiscard]] UITapGestureRecognizer* tapRecognizer() const { return m_tap; }
    [[nodiscard]] UILongPressGestureRecognizer* longPressRecognizer() const { return m_longPress; }

    static constexpr double kLineWidth = 3.5;
    static constexpr double kHeldRingScale = 1.62;
    static constexpr double kHeldInnerScale = 0.48;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tapAction(UIGestureRecognizer* recognizer);
    void longPress(UIGestureRecognizer* recognizer);

    WQSwitchProgressViewDelegate* m_delegate = nullptr;
    UITapGestureRecognizer* m_tap = nullptr;
    UILongPressGestureRecognizer* m_longPress = nullptr;
    QRect m_baseFrame;
    double m_progress = 0;
    double m_ringScale = 1.0;
    double m_innerScale = 1.0;
};
