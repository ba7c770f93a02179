#pragma once

#include <QWidget>

// A fixed-size view for custom bar items: a bar item built on it keeps 90 x 40 points.
class UIBarCustomView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
};
