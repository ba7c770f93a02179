#pragma once

#include <QColor>
#include <QWidget>

// The ring drawn around the element that has the keyboard focus. It lies over the window's
// other views and lets every touch through.
class UIFocusRing : public QWidget {
    Q_OBJECT
public:
    explicit UIFocusRing(QWidget* window);

    void setColor(const QColor& color);
    [[nodiscard]] QColor color() const { return m_color; }
    // Shows the ring around the rectangle (window coordinates); an empty one hides it.
    void surround(const QRect& rect);
    // Shows a ring around each of the parts of one element (the lines of a wrapped link). Each
    // ring stays off the rectangles to keep clear (window coordinates; what other views show
    // where they lie over the element), drawn inside the element on that side if need be.
    void surround(const QList<QRect>& parts, const QList<QRect>& keepClear = {});
    // The parts the ring goes round, in the ring's coordinates.
    [[nodiscard]] QList<QRect> parts() const { return m_parts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QList<QRect> m_parts;
};
