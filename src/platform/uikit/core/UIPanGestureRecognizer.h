#pragma once

#include "UIGestureRecognizer.h"

#include <deque>

// Begins once the finger has moved 10 points; reports translation from the touch-down point
// and velocity (points per second, from the last tenth of a second of movement).
class UIPanGestureRecognizer : public UIGestureRecognizer {
    Q_OBJECT
public:
    explicit UIPanGestureRecognizer(Action action = {}) : UIGestureRecognizer(std::move(action)) {}

    [[nodiscard]] QPointF translationInView(const QWidget* view = nullptr) const;
    void setTranslation(const QPointF& translation, const QWidget* view = nullptr);
    [[nodiscard]] QPointF velocityInView(const QWidget* view = nullptr) const;

    static constexpr double kHysteresis = 10.0;

protected:
    void touchesBegan() override;
    void touchesMoved() override;
    void touchesEnded() override;
    void reset() override;

private:
    void sample();

    struct Sample {
        double time;
        QPointF point;
    };
    QPointF m_origin;
    std::deque<Sample> m_samples;
};
