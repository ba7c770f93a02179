#pragma once

#include "UIGestureRecognizer.h"

// Two fingers moving apart or together; scale is their distance over the starting distance.
// Ctrl + wheel zooms as a pinch too (for a mouse): each step changes the scale by 10%, and the
// gesture ends 0.3 s after the last step.
class UIPinchGestureRecognizer : public UIGestureRecognizer {
    Q_OBJECT
public:
    explicit UIPinchGestureRecognizer(Action action = {}) : UIGestureRecognizer(std::move(action)) {}

    [[nodiscard]] double scale() const { return m_scale; }
    void setScale(double scale);
    // Scale change per second.
    [[nodiscard]] double velocity() const { return m_velocity; }
    [[nodiscard]] bool needsMultiTouch() const override { return true; }

    static constexpr double kWheelIdleSeconds = 0.3;

protected:
    void touchesBegan() override;
    void touchesMoved() override;
    void touchesEnded() override;
    void reset() override;
    bool wheelZoom(double factor, const QPointF& windowPoint) override;

private:
    [[nodiscard]] double spread() const;

    double m_startSpread = 0.0;
    double m_scaleBase = 1.0;
    double m_scale = 1.0;
    double m_velocity = 0.0;
    double m_lastTime = 0.0;
    quint64 m_wheelTimer = 0;
    bool m_wheeling = false;
};
