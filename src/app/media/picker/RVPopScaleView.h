#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

// A small painted mark (an image under a centred text) that can pop in: its scale is a
// property the kit's animations move, drawn around the centre. The selection circle of a grid
// cell and the count on the send button.
class RVPopScaleView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double popScale READ popScale WRITE setPopScale)

public:
    explicit RVPopScaleView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    [[nodiscard]] const QImage& image() const { return m_image; }
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    void setTextHidden(bool hidden);
    [[nodiscard]] bool isTextHidden() const { return m_textHidden; }
    void setTextColor(const QColor& color);
    void setTextFont(const QFont& font);
    [[nodiscard]] double popScale() const { return m_scale; }
    void setPopScale(double scale);
    // From a scale of 0.1 back to 1 on a spring: 0.7 s, damping 0.4, initial velocity 0.4.
    void pop();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_text;
    bool m_textHidden = false;
    QColor m_textColor = Qt::white;
    QFont m_font;
    double m_scale = 1.0;
};
