#pragma once

#include <QPainterPath>
#include <QWidget>

// A 50 x 50 ring with a pie that fills clockwise from twelve o'clock as a fetch goes on, or an
// x cross in its place when the fetch failed. Touches pass through it.
class RVCircleProgressView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 50;

    explicit RVCircleProgressView(QWidget* parent = nullptr);
    // Keeps the origin; the size is always 50 x 50.
    RVCircleProgressView(const QPoint& origin, QWidget* parent);

    [[nodiscard]] double progress() const { return m_progress; }
    // Hides the cross and shows the pie for the value (0 to 1).
    void setProgress(double progress);
    void showError();
    [[nodiscard]] bool isShowingError() const { return m_showingError; }

    // The drawing, in the view's coordinates.
    [[nodiscard]] QPainterPath circlePath() const;
    [[nodiscard]] QPainterPath pathForProgress(double progress) const;
    // The cross before its 45-degree turn about the centre.
    [[nodiscard]] QPainterPath errorPath() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
    bool m_showingError = false;
};
