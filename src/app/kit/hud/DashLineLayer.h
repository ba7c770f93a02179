#pragma once

#include <QColor>
#include <QWidget>

// One dashed straight line from the top-left to the bottom-right of its own bounds, drawn over
// its superview and letting touches through.
class DashLineLayer : public QWidget {
    Q_OBJECT
public:
    DashLineLayer(QWidget* parent, double thickness, double dashLength, const QColor& color);

    [[nodiscard]] double thickness() const { return m_thickness; }
    [[nodiscard]] double dashLength() const { return m_dashLength; }
    [[nodiscard]] QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_thickness;
    double m_dashLength;
    QColor m_color;
};
