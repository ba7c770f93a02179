#pragma once

#include <QColor>
#include <QWidget>

// A thin bar of a fraction: the progress colour over the track colour, filled from the left.
class WQUploadProgressView : public QWidget {
    Q_OBJECT
public:
    explicit WQUploadProgressView(QWidget* parent = nullptr);

    // Values are kept as given; the drawn fill stops at the bar's ends. The animated flag is
    // accepted for the caller's sake: the bar moves at once.
    void setProgress(float progress, bool animated = false);
    [[nodiscard]] float progress() const { return m_progress; }
    void setProgressTintColor(const QColor& color);
    void setTrackTintColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_progress = 0;
    QColor m_progressTintColor{111, 255, 89};
    QColor m_trackTintColor{224, 224, 224};
};
