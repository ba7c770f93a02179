#pragma once

#include "UIGestureRecognizer.h"

// Recognises one or more quick taps in place: it fails when the finger moves more than 10
// points or the next tap does not start within 0.35 s.
class UITapGestureRecognizer : public UIGestureRecognizer {
    Q_OBJECT
public:
    explicit UITapGestureRecognizer(Action action = {}) : UIGestureRecognizer(std::move(action)) {}

    [[nodiscard]] int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_tapsRequired = std::max(1, taps); }
    [[nodiscard]] bool isDiscrete() const override { return true; }

    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr double kAllowableMovement = 10.0;

protected:
    void touchesBegan() override;
    void touchesMoved() override;
    void touchesEnded() override;
    void reset() override;

private:
    void restartTimer();

    QPointF m_start;
    quint64 m_timer = 0;
    int m_tapsRequired = 1;
    int m_taps = 0;
};
