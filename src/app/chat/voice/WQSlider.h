#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

// A slider whose track height can be set, with a thumb picture and two track colours. Values run
// from the minimum to the maximum; a drag reports every change.
class WQSlider : public QWidget {
    Q_OBJECT
public:
    explicit WQSlider(QWidget* parent = nullptr);

    [[nodiscard]] double sliderHeight() const { return m_sliderHeight; }
    void setSliderHeight(double height);
    [[nodiscard]] double value() const { return m_value; }
    void setValue(double value);
    [[nodiscard]] double minimumValue() const { return m_minimum; }
    [[nodiscard]] double maximumValue() const { return m_maximum; }
    void setRange(double minimum, double maximum);
    void setThumbImage(const QImage& image);
    void setMinimumTrackTintColor(const QColor& color);
    void setMaximumTrackTintColor(const QColor& color);

    [[nodiscard]] QRectF trackRectForBounds(const QRectF& bounds) const;
    [[nodiscard]] QRectF thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect,
                                            double value) const;

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setValueFromX(double x);

    double m_sliderHeight = 2.0;
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 1;
    QImage m_thumb;
    QColor m_minimumTrack = Qt::blue;
    QColor m_maximumTrack = Qt::lightGray;
};
