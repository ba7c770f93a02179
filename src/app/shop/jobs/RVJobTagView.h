#pragma once

#include <QWidget>

class QLabel;

// The small bordered tag of a job ("销售", "急招"): as wide as its text plus 3 on each side.
class RVJobTagView : public QWidget {
    Q_OBJECT
public:
    explicit RVJobTagView(QWidget* parent = nullptr);

    void configView(const QString& title);
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_titleLabel;
};
