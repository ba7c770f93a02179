#pragma once

#include <QWidget>

#include <functional>

class RVGradientButton;

// The goods detail's bottom bar with its one button, "分享给好友".
class RVGoodsDetailBottomView : public QWidget {
    Q_OBJECT
public:
    explicit RVGoodsDetailBottomView(QWidget* parent = nullptr);
    [[nodiscard]] RVGradientButton* shareButton() const { return m_shareButton; }
    std::function<void()> clickShareBtnBlock;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RVGradientButton* m_shareButton;
};
