#pragma once

#include "FrameTicker.h"

#include <QColor>
#include <QWidget>

#include <functional>

// Colours, widths, arc and speed of a waiting ring.
struct RVRoundAnimationViewConfigure {
    QColor outBackgroundColor = Qt::lightGray; // the full ring
    QColor inBackgroundColor{255, 127, 0};     // the turning arc
    double outLineWidth = 5.0;
    double inLineWidth = 5.0; // never more than outLineWidth once applied
    double strokeStart = 0.0; // fractions of the circle
    double strokeEnd = 0.2;
    double duration = 0.8; // seconds per turn
    // Where the arc lies across the ring: 0 outer edges aligned, 1 centred, 2 inner edges aligned.
    quint32 position = 0;

    [[nodiscard]] static RVRoundAnimationViewConfigure defaultConfigure() { return {}; }
};

// A ring with an arc that turns for as long as the view lives, for an open-ended wait. The
// turn runs on the foundation clock, and only while the view is shown. Knows nothing of
// messages.
class RVRoundAnimationView : public QWidget {
    Q_OBJECT
public:
    explicit RVRoundAnimationView(QWidget* parent = nullptr);

    [[nodiscard]] const RVRoundAnimationViewConfigure& configure() const { return m_configure; }
    // The block (when given) changes the configuration in place; then it is applied.
    void updateWithConfigure(const std::function<void(RVRoundAnimationViewConfigure&)>& block);

    // Shows the ring and starts the turn; made once per view.
    void startAnimation();
    // Removes the ring and the arc.
    void stopAnimation();
    // Freeze the arc where it is, and let it turn on from there.
    void pauseAnimation();
    void resumeAnimation();

    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isPause() const { return m_isPause; }
    // The arc's turn in degrees, 0 to 360.
    [[nodiscard]] double rotation() const { return m_rotation; }
    // The radius of the ring's or the arc's stroke centre line.
    [[nodiscard]] double ringRadius(bool outLayer) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startTicking();

    RVRoundAnimationViewConfigure m_configure;
    FrameTicker m_ticker;
    bool m_started = false;
    bool m_isPause = false;
    double m_rotation = 0;
    double m_rotationAtStart = 0;
};
