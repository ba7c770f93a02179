#pragma once

#include <QWidget>

class UIImageView;

// The banner that heads the goods detail pictures.
class RVRecommandHeadView : public QWidget {
    Q_OBJECT
public:
    explicit RVRecommandHeadView(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_imageView;
};
