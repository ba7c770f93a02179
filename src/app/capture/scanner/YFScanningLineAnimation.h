#pragma once

#include "YFScanningAnimationProtocol.h"

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class QWidget;

// A line that runs down the crop window once a second (divided by speed), from the top to the
// bottom and again from the top, or (type 1) down and back up. The line keeps its own height; a
// screen may give its own line view before the first start. Driven by the Clock.
class YFScanningLineAnimation : public QObject, public YFScanningAnimationProtocol {
    Q_OBJECT
public:
    explicit YFScanningLineAnimation(QObject* parent = nullptr);
    ~YFScanningLineAnimation() override;
    [[nodiscard]] static std::shared_ptr<YFScanningLineAnimation> defaultScanningLineAnimation();

    [[nodiscard]] QWidget* lineView() const { return m_lineView; }
    // The animation takes the view; the one it held before is deleted unless placed elsewhere.
    void setLineView(QWidget* view);
    [[nodiscard]] int lineAnimationType() const { return m_lineAnimationType; }
    void setLineAnimationType(int type) { m_lineAnimationType = type; }
    // Pacing of each run; none is linear.
    [[nodiscard]] const std::optional<QEasingCurve>& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(std::optional<QEasingCurve> curve) { m_timingFunction = std::move(curve); }
    [[nodiscard]] double speed() const { return m_speed; }
    void setSpeed(double speed) { m_speed = speed; }

    void startAnimationInView(QWidget* view, const QRectF& limitRect) override;
    void stopAnimation() override;

    [[nodiscard]] bool isAnimating() const { return m_tickTask != 0; }
    // The five positions (the line's centre) of the run that is going now.
    [[nodiscard]] const QList<QPointF>& keyframeValues() const { return m_values; }
    // Where the line's centre is after that many seconds of the run.
    [[nodiscard]] QPointF positionAt(double seconds) const;

    static constexpr double kDuration = 1.0;
    inline static const char* kAnimationKey = "kScanPostionKeyframeValueAnimation";

private:
    void tick();

    QPointer<QWidget> m_lineView;
    int m_lineAnimationType = 0;
    std::optional<QEasingCurve> m_timingFunction{QEasingCurve::InOutQuad};
    double m_speed = 1.0;
    QList<QPointF> m_values;
    double m_startSeconds = 0;
    quint64 m_tickTask = 0;
};
