#pragma once

#include "PaintedAccessible.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>

// A slider with a fixed number of stops, each with an optional caption. A tap on the track or a
// drag lands on the nearest stop; valueChanged is emitted only when the index really changes.
class StepSlider : public QWidget, public PaintedAccessibleSource {
    Q_OBJECT
public:
    enum class LabelOrientation { Up = 0, Down = 1 };

    explicit StepSlider(QWidget* parent = nullptr);

    void setMaxCount(int count);
    [[nodiscard]] int maxCount() const { return m_maxCount; }
    void setIndex(int index);
    [[nodiscard]] int index() const { return m_index; }
    void setLabels(const QStringList& labels);
    [[nodiscard]] const QStringList& labels() const { return m_labels; }

    void setTrackHeight(double height);
    void setTrackColor(const QColor& color);
    void setTintColor(const QColor& color);
    void setTrackCircleRadius(double radius);
    void setSliderCircleColor(const QColor& color);
    void setSliderCircleRadius(double radius);
    void setSliderCircleImage(const QImage& image);
    void setLabelColor(const QColor& color);
    void setLabelFont(const QFont& font);
    void setLabelOffset(double offset);
    void setLabelOrientation(LabelOrientation orientation);

    // The centre of a stop, in the slider's coordinates.
    [[nodiscard]] QPointF stopCenter(int index) const;

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    [[nodiscard]] QString accessibleText() const override;
    [[nodiscard]] int accessibleItemCount() const override { return m_maxCount; }
    [[nodiscard]] Item accessibleItem(int index) const override;
    void accessiblePressItem(int index) override { moveTo(index); }

signals:
    void valueChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int nearestStop(double x) const;
    [[nodiscard]] double trackY() const;
    void moveTo(int index);

    QStringList m_labels;
    QColor m_trackColor = QColor(0xE5, 0xE5, 0xE5);
    QColor m_tintColor = QColor(0xE5, 0xE5, 0xE5);
    QColor m_circleColor = Qt::white;
    QColor m_labelColor = Qt::black;
    QFont m_labelFont;
    QImage m_circleImage;
    double m_trackHeight = 1;
    double m_trackCircleRadius = 3;
    double m_sliderCircleRadius = 8;
    double m_labelOffset = 10;
    LabelOrientation m_orientation = LabelOrientation::Down;
    int m_maxCount = 2;
    int m_index = 0;
    double m_dragX = -1; // the knob's x while dragged
};
