#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// The thin progress line along the top of a web page.
class RVWebProgressView : public QWidget {
    Q_OBJECT
public:
    explicit RVWebProgressView(QWidget* parent = nullptr);
    // The value the line shows, or is moving to.
    [[nodiscard]] double progress() const { return m_target; }
    void setProgress(double progress, bool animated);
    void setProgressTintColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_shown = 0;
    double m_target = 0;
    QColor m_tint;
    QVariantAnimation* m_animation = nullptr;
};
