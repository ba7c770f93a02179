#pragma once

#include <QWidget>

class QLabel;

// An end-of-list footer: a thin line broken by "已经到底啦".
class RVRecommandFootView : public QWidget {
    Q_OBJECT
public:
    explicit RVRecommandFootView(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_line;
    QLabel* m_label;
};
