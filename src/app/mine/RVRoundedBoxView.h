#pragma once

#include <QColor>
#include <QWidget>

// A plain box drawn with rounded corners: a fill, an optional border drawn inside its edge, or
// both. The mine tab's figure boxes, the remark box of an earnings row and the avatar's ring.
class RVRoundedBoxView : public QWidget {
    Q_OBJECT
public:
    explicit RVRoundedBoxView(QWidget* parent = nullptr, double cornerRadius = 0);

    void setFillColor(const QColor& color);
    [[nodiscard]] QColor fillColor() const { return m_fillColor; }
    void setCornerRadius(double radius);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setBorder(double width, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fillColor = Qt::transparent;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    QColor m_borderColor;
};
