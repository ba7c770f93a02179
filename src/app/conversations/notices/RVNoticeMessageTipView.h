#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// The "您有新消息" strip of the notice list: white at 0.95, 46 high, a tap anywhere runs the action.
class RVNoticeMessageTipView : public QWidget {
    Q_OBJECT
public:
    explicit RVNoticeMessageTipView(std::function<void()> tapped, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* tipLabel() const { return m_label; }

    static constexpr int kHeight = 46;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label;
    std::function<void()> m_tapped;
};
