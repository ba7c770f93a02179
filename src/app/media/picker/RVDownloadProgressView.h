#pragma once

#include <QPainterPath>
#include <QWidget>

// The iCloud fetch of a grid cell: a dark veil with a clear round hole, a pulsing disc in the
// middle with the percent figure, and a closing animation that shrinks the disc, fades the
// tint and hides the view.
class RVDownloadProgressView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double centerScale READ centerScale WRITE setCenterScale)
    Q_PROPERTY(double tintAlpha READ tintAlpha WRITE setTintAlpha)
    Q_PROPERTY(double holeProgress READ holeProgress WRITE setHoleProgress)

public:
    explicit RVDownloadProgressView(QWidget* parent = nullptr);
    ~RVDownloadProgressView() override;

    [[nodiscard]] double progress() const { return m_progress; }
    // Shows the figure; from 1 on runs the closing animation.
    void setProgress(double progress);
    [[nodiscard]] double showRadius() const;
    [[nodiscard]] QString progressText() const { return m_text; }
    [[nodiscard]] QRectF centerRect() const;
    // The waiting pulse of the disc, endless until the closing animation.
    void startAnima();
    [[nodiscard]] bool isPulsing() const { return m_pulsing; }
    // The veil back to its hole at progress 0 (the tint stays as it is).
    void resetState();
    void animationComplete();
    // The veil: the bounds minus a circle of radius 0.65 r + width x progress (even-odd).
    [[nodiscard]] QPainterPath bezierWithRadius(double radius, double progressValue) const;

    [[nodiscard]] double centerScale() const { return m_centerScale; }
    void setCenterScale(double scale);
    [[nodiscard]] double tintAlpha() const { return m_tintAlpha; }
    void setTintAlpha(double alpha);
    [[nodiscard]] double holeProgress() const { return m_holeProgress; }
    void setHoleProgress(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pulseStep();

    double m_progress = 0;
    QString m_text;
    bool m_pulsing = false;
    double m_pulseStart = 0;
    double m_centerScale = 1.0;
    double m_tintAlpha = 0.2;
    double m_holeProgress = 0;
};
