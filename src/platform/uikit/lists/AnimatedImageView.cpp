/*
 * Plays an AnimatedImage by showing a frame, waiting for that frame's delay and then stepping on,
 * with one pending task at a time held in m_frameTask. Loading from a URL or a file goes through
 * startLoad(), which shows the placeholder, asks the ImageLoader and passes the answer to
 * showData(), where the picture either starts to play or is shown as a still. m_loadToken is
 * nonzero while a load can be cancelled; stopping the animation and cancelling the load are
 * separate steps.
 */
#include "AnimatedImageView.h"

#include "AnimatedImage.h"
#include "Dispatch.h"
#include "ImageLoader.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

AnimatedImageView::AnimatedImageView(QWidget* parent) : UIImageView(parent) {}

AnimatedImageView::~AnimatedImageView() {
    stopAnimating();
    if (m_loadToken != 0) {
        ImageLoader::shared().cancel(m_loadToken);
    }
}

void AnimatedImageView::setAnimatedImage(std::shared_ptr<AnimatedImage> image) {
    // Stops first, since a step still waiting for the old picture would otherwise advance the new
    // one too early.
    stopAnimating();
    m_animatedImage = std::move(image);
    m_frame = 0;
    m_loopsDone = 0;
    setImage(m_animatedImage ? m_animatedImage->posterImage() : QImage());
    startAnimating();
}

void AnimatedImageView::startAnimating() {
    if (!m_animatedImage || m_animatedImage->frameCount() < 2 || isAnimating()) {
        return;
    }
    scheduleNextFrame();
}

void AnimatedImageView::stopAnimating() {
    if (m_frameTask != 0) {
        dispatch::cancel(m_frameTask);
        m_frameTask = 0;
    }
}

void AnimatedImageView::scheduleNextFrame() {
    const double delay = m_animatedImage->delayAtIndex(m_frame);
    m_frameTask = dispatch::mainAfter(
        delay,
        [this] {
            // This task has fired, so its id is cleared before anything can return; otherwise the
            // view would still hold a task that no longer exists.
            m_frameTask = 0;
            if (!m_animatedImage) {
                return;
            }
            int next = m_frame + 1;
            if (next >= m_animatedImage->frameCount()) {
                ++m_loopsDone;
                // With three frames and a loop count of 2, the view shows 0, 1, 2, 0, 1, 2 and
                // stops here when m_loopsDone reaches 2. A loop count of 0 skips the test and
                // repeats for ever.
                if (m_animatedImage->loopCount() > 0 && m_loopsDone >= m_animatedImage->loopCount()) {
                    return; // played as often as the picture asks, resting on its last frame
                }
                next = 0;
            }
            m_frame = next;
            setImage(m_animatedImage->frameAtIndex(m_frame));
            scheduleNextFrame();
        },
        this);
}

void AnimatedImageView::showData(const QByteArray& data, const QImage& still) {
    auto animated = AnimatedImage::animatedImageWithGIFData(data);
    if (animated && animated->frameCount() > 1) {
        setAnimatedImage(animated);
    } else if (!still.isNull()) {
        // Clears the old animation before the still is set, because setAnimatedImage() replaces
        // the shown image itself. When there is neither an animation nor a still, the view keeps
        // what it shows.
        setAnimatedImage(nullptr);
        setImage(still);
    }
}

void AnimatedImageView::setAnimatedImageWithURL(const QUrl& url, const QImage& placeholder,
                                                Completion completion) {
    startLoad(url, placeholder, std::move(completion), [this, url](ImageLoader::Completion answer) {
        return ImageLoader::shared().loadImage(url, {}, std::move(answer), this, ImageKind::Original);
    });
}

void AnimatedImageView::setAnimatedImageWithFile(const QString& path, const QImage& placeholder,
                                                 Completion completion) {
    startLoad(QUrl::fromLocalFile(path), placeholder, std::move(completion),
              [this, path](ImageLoader::Completion answer) {
                  return ImageLoader::shared().loadFileImage(path, std::move(answer), this,
                                                             ImageKind::Original);
              });
}

void AnimatedImageView::startLoad(const QUrl& url, const QImage& placeholder, Completion completion,
                                  const std::function<quint64(ImageLoader::Completion)>& ask) {
    ImageLoader& loader = ImageLoader::shared();
    // The old token is set aside rather than cancelled at once, so that the new request can be
    // made first.
    const quint64 previous = std::exchange(m_loadToken, 0);
    cancelCurrentImageLoad();
    // Goes before the placeholder, which the empty image set here would otherwise wipe out.
    setAnimatedImage(nullptr);
    setImage(placeholder);
    m_loadToken = ask([this, url, completion](const QImage& image, const QByteArray& data,
                                              const QString& error, ImageCacheType) {
        m_loadToken = 0;
        // A memory hit carries no file; the frames come from the disk copy then.
        QByteArray bytes = data;
        if (bytes.isEmpty() && url.isLocalFile()) {
            QFile file(url.toLocalFile());
            // Only regular files are opened, and no more than the loader's limit for originals is
            // read into memory.
            if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
                bytes = file.read(ImageLoader::byteLimit(ImageKind::Original));
            }
        } else if (bytes.isEmpty()) {
            bytes = ImageLoader::shared().diskDataForURL(url);
        }
        // On failure the placeholder stays, and the completion below still runs with the null
        // image and the error.
        if (!image.isNull()) {
            showData(bytes, image);
        }
        if (completion) {
            completion(image, error, url);
        }
    });
    loader.cancel(previous); // after asking anew: a picture already on its way keeps its download
}

void AnimatedImageView::cancelAnimatedImageLoad() {
    if (m_loadToken != 0) {
        ImageLoader::shared().cancel(m_loadToken);
        m_loadToken = 0;
    }
    // The loads of the base class are tracked apart from m_loadToken, so they are cancelled even
    // when no animated load is under way.
    cancelCurrentImageLoad();
}
