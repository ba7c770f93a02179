#pragma once

#include <QColor>
#include <QWidget>

// A progress fraction drawn as a pie wedge from 12 o'clock, clockwise, in one of three styles:
// 1 a ring of progress around a centre disc, 2 a bare wedge, 3 a thin circle around a disc the
// wedge fills. Style 0 (the default) draws nothing. Knows nothing of messages.
class SBPieChartView : public QWidget {
    Q_OBJECT
public:
    explicit SBPieChartView(QWidget* parent = nullptr);

    // Stores the fraction and redraws; the only call made after the style and colours are set.
    void updateDownloadedBytes(double downloadBytes);
    [[nodiscard]] double downloadBytes() const { return m_downloadBytes; }

    // Plain accessors: setting them does not redraw.
    void setPieChartType(int type) { m_pieChartType = type; }
    [[nodiscard]] int pieChartType() const { return m_pieChartType; }
    void setRadiusOffset(double offset) { m_radiusOffset = offset; }
    [[nodiscard]] double radiusOffset() const { return m_radiusOffset; }
    void setProgressColor(const QColor& color) { m_progressColor = color; }
    [[nodiscard]] QColor progressColor() const { return m_progressColor; }
    void setProgressBackgroundColor(const QColor& color) { m_progressBackgroundColor = color; }
    [[nodiscard]] QColor progressBackgroundColor() const { return m_progressBackgroundColor; }
    void setCircleBackgroundColor(const QColor& color) { m_circleBackgroundColor = color; }
    [[nodiscard]] QColor circleBackgroundColor() const { return m_circleBackgroundColor; }

    // The two drawing steps. A fraction of 1 is a full disc; it is not clamped.
    static void drawFillPie(QPainter& painter, const QRectF& rect, double margin, const QColor& color,
                            double percentage);
    // The circle inscribed in rect (inset by half a point), stroked at lineWidth.
    static void drawProgressBgLine(QPainter& painter, const QRectF& rect, const QColor& color,
                                   double lineWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_pieChartType = 0;
    double m_radiusOffset = 3.0;
    QColor m_progressColor = Qt::white;
    QColor m_progressBackgroundColor{190, 223, 244};
    QColor m_circleBackgroundColor = Qt::white;
    double m_downloadBytes = 0;
};
