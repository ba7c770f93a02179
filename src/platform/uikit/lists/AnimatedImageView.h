#pragma once

#include "UIImageView.h"

#include <memory>

class AnimatedImage;

// An image view that plays an animated picture frame by frame on the foundation clock.
class AnimatedImageView : public UIImageView {
    Q_OBJECT
public:
    explicit AnimatedImageView(QWidget* parent = nullptr);
    ~AnimatedImageView() override;

    // Shows the first frame and starts playing.
    void setAnimatedImage(std::shared_ptr<AnimatedImage> image);
    [[nodiscard]] const std::shared_ptr<AnimatedImage>& animatedImage() const { return m_animatedImage; }
    void startAnimating();
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return m_frameTask != 0; }
    [[nodiscard]] int currentFrameIndex() const { return m_frame; }

    // Loads the picture at the URL through the image loader; a GIF plays, anything else shows still.
    // The URL is one the server names: http(s) only.
    void setAnimatedImageWithURL(const QUrl& url, const QImage& placeholder = {}, Completion completion = {});
    // The same for a picture file of the app's own (a saved copy).
    void setAnimatedImageWithFile(const QString& path, const QImage& placeholder = {},
                                  Completion completion = {});
    // Drops a load asked for by either setter, so a reused view never shows a late picture.
    void cancelAnimatedImageLoad();

private:
    void scheduleNextFrame();
    void showData(const QByteArray& data, const QImage& still);
    // Drops what showed and asks anew; a load already on its way is kept when asked for again.
    void startLoad(const QUrl& url, const QImage& placeholder, Completion completion,
                   const std::function<quint64(ImageLoader::Completion)>& ask);

    std::shared_ptr<AnimatedImage> m_animatedImage;
    int m_frame = 0;
    int m_loopsDone = 0;
    quint64 m_frameTask = 0;
    quint64 m_loadToken = 0;
};
