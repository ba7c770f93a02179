#pragma once

#include "FrameTicker.h"

#include <QColor>
#include <QWidget>

// The ring loading indicator of the media pages: either a spinning open ring (indeterminate) or
// an arc whose length is the progress. Spinning runs on the foundation clock, and only while
// the view is shown.
class RingLoadingView : public QWidget {
    Q_OBJECT
public:
    enum class Style { Spinning, Progress };

    explicit RingLoadingView(Style style = Style::Spinning, QWidget* parent = nullptr);

    [[nodiscard]] Style style() const { return m_style; }
    void setLineWidth(double width);
    [[nodiscard]] double lineWidth() const { return m_lineWidth; }
    void setRadius(double radius);
    [[nodiscard]] double radius() const { return m_radius; }
    void setStrokeColor(const QColor& color);
    [[nodiscard]] QColor strokeColor() const { return m_strokeColor; }
    // 0 to 1; values outside are clamped.
    void setProgress(double progress);
    [[nodiscard]] double progress() const { return m_progress; }

    void startAnimating();
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return m_animating; }
    // The spinner's angle in degrees (0 at rest).
    [[nodiscard]] double rotation() const { return m_rotation; }

    static constexpr double kTurnSeconds = 1.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void spin();

    FrameTicker m_ticker;
    Style m_style;
    QColor m_strokeColor = Qt::white;
    double m_lineWidth = 4;
    double m_radius = 13;
    double m_progress = 0;
    double m_rotation = 0;
    double m_rotationAtStart = 0;
    bool m_animating = false;
};
