#pragma once

#include <QWidget>

class QLabel;
class UIImageView;

// The pale red bar the chat list lays over its list while there is no network: a warning icon
// and "当前网络不可用，请检查你的网络设置" on one line, cut at its end. It takes no touches.
class RVNoNetworkTipView : public QWidget {
    Q_OBJECT
public:
    explicit RVNoNetworkTipView(const QRect& frame, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* tipLabel() const { return m_tipLabel; }

    inline static const QString kTipText = QStringLiteral("当前网络不可用，请检查你的网络设置");

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupViews();

    UIImageView* m_icon = nullptr;
    QLabel* m_tipLabel = nullptr;
};
