#pragma once

#include <QImage>
#include <QWidget>

// The card's background picture, stretched with fixed corners: "bg_notice_cell_white_normal",
// or "bg_notice_cell_white_pre" while the row is pressed.
class RVNoticeCardBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit RVNoticeCardBackgroundView(QWidget* parent = nullptr);
    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    [[nodiscard]] const QImage& currentImage() const { return m_highlighted ? m_pressed : m_normal; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_normal;
    QImage m_pressed;
    bool m_highlighted = false;
};
