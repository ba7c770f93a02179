#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

// Plays a list of pictures as one repeating cycle, as an image view's animation images do.
// Frames advance through the foundation Clock, so tests step them with virtual time; nothing
// is scheduled while the view is stopped.
class ImageSequenceView : public QWidget {
    Q_OBJECT
public:
    explicit ImageSequenceView(QWidget* parent = nullptr);
    ~ImageSequenceView() override;

    // The picture shown while the sequence is not running.
    void setImage(const QImage& image);
    [[nodiscard]] const QImage& image() const { return m_image; }
    // Frames named by a "%d" format for first..last; names without a picture are skipped. Only
    // the first is drawn now, the others when the sequence first moves on or they are asked for:
    // a view made and never animated draws one.
    void setAnimationImagesNamed(const QString& format, int first, int last);
    void setAnimationImages(const QList<QImage>& frames);
    [[nodiscard]] const QList<QImage>& animationImages() const;
    // Seconds for one cycle.
    void setAnimationDuration(double seconds) { m_duration = seconds; }
    [[nodiscard]] double animationDuration() const { return m_duration; }

    void startAnimating();
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return m_animating; }
    // The frame on screen now (the still image when not animating).
    [[nodiscard]] QImage currentImage() const;
    [[nodiscard]] int currentFrameIndex() const { return m_frameIndex; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleNextFrame();
    void drawWaitingFrames() const;

    QImage m_image;
    mutable QList<QImage> m_frames;
    mutable QStringList m_waitingNames; // named frames after the first, not drawn yet
    double m_duration = 0;
    bool m_animating = false;
    int m_frameIndex = 0;
    quint64 m_task = 0;
};
