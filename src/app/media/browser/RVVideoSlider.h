#pragma once

#include <QWidget>

class QSlider;

class RVVideoSliderDelegate {
public:
    virtual ~RVVideoSliderDelegate() = default;
    virtual void sliderValueDidBegin() = 0;
    virtual void sliderValueDidChanged(double value) = 0;
    virtual void sliderValueDidEnd() = 0;
};

// The position slider of the video menu (0 to 1): it reports the start, the moves and the end
// of a drag. A drag that ends outside the slider ends it too, so the page never stays seeking.
class RVVideoSlider : public QWidget {
    Q_OBJECT
public:
    explicit RVVideoSlider(QWidget* parent = nullptr);

    void setDelegate(RVVideoSliderDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] double value() const { return m_value; }
    void setValue(double value);
    [[nodiscard]] bool sliderEnabel() const { return m_enabled; }
    void setSliderEnabel(bool enabled);
    [[nodiscard]] QSlider* slider() const { return m_slider; }

    static constexpr int kSteps = 1000;
    static constexpr int kHandleWidth = 14;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RVVideoSliderDelegate* m_delegate = nullptr;
    QSlider* m_slider;
    double m_value = 0;
    bool m_enabled = true;
    bool m_settingValue = false;
    bool m_clickSeeking = false;

    [[nodiscard]] double valueAtX(int x) const;
};
