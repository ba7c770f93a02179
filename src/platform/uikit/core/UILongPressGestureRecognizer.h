#pragma once

#include "UIGestureRecognizer.h"

// Begins when a finger has rested for the minimum duration (0.5 s) without moving more than
// 10 points; then reports each move as changed, and ends when the finger lifts.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
    Q_OBJECT
public:
    explicit UILongPressGestureRecognizer(Action action = {}) : UIGestureRecognizer(std::move(action)) {}

    [[nodiscard]] double minimumPressDuration() const { return m_minimumDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumDuration = seconds; }
    [[nodiscard]] double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }

protected:
    void touchesBegan() override;
    void touchesMoved() override;
    void touchesEnded() override;
    void reset() override;

private:
    QPointF m_start;
    quint64 m_timer = 0;
    double m_minimumDuration = 0.5;
    double m_allowableMovement = 10.0;
};
