#pragma once

#include <QLabel>

// A label that puts its text at the top, middle or bottom of its bounds.
class GRLabel : public QLabel {
    Q_OBJECT
public:
    enum VerticalAlignment { Top = 0, Middle = 1, Bottom = 2 };

    explicit GRLabel(QWidget* parent = nullptr);

    void setVerticalAlignment(int alignment);
    [[nodiscard]] int verticalAlignment() const { return m_verticalAlignment; }

    // The rectangle the text is drawn in: the text's own height, moved to the top, the bottom
    // or the middle (any other value) of the bounds. lines <= 0 means no limit.
    [[nodiscard]] QRectF textRectForBounds(const QRectF& bounds, int numberOfLines) const;
    // 0: no limit (the default).
    void setNumberOfLines(int lines);
    [[nodiscard]] int numberOfLines() const { return m_numberOfLines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_verticalAlignment = Middle;
    int m_numberOfLines = 0;
};
