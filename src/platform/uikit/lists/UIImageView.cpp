/*
 * Paints one image, or its highlighted variant, into the widget and swaps it as loads finish. The
 * setters store state and ask for a repaint; paintEvent reads that state and has
 * contentRectForImage work out the target. Both load methods take the old token, try the memory
 * cache through showCached, and otherwise show the placeholder and start a load whose callback
 * sets the image. A zero m_loadToken stands for no load to cancel.
 */
#include "UIImageView.h"

#include "Dispatch.h"
#include "ImageLoader.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

// The result may reach outside bounds, so the caller has to clip. Empty sizes return bounds at
// once, which also keeps zero out of the divisions below.
QRectF contentRectForImage(QSizeF imageSize, const QRectF& bounds, UIViewContentMode mode) {
    if (imageSize.isEmpty() || bounds.isEmpty()) {
        return bounds;
    }
    switch (mode) {
    case UIViewContentMode::ScaleToFill:
        return bounds;
    case UIViewContentMode::ScaleAspectFit:
    case UIViewContentMode::ScaleAspectFill: {
        const double sx = bounds.width() / imageSize.width();
        const double sy = bounds.height() / imageSize.height();
        // A 200x100 image in 100x100 bounds has the factors 0.5 and 1. Fit takes 0.5 and gives
        // 100x50 at y 25; fill takes 1 and gives 200x100 at x -50.
        const double scale = mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const QSizeF size = imageSize * scale;
        return {bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                size.height()};
    }
    case UIViewContentMode::Center:
        return {bounds.center().x() - imageSize.width() / 2, bounds.center().y() - imageSize.height() / 2,
                imageSize.width(), imageSize.height()};
    }
    return bounds;
}

UIImageView::UIImageView(QWidget* parent) : QWidget(parent) {}

UIImageView::UIImageView(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {
    if (!image.isNull()) {
        resize(image.deviceIndependentSize().toSize());
    }
}

UIImageView::~UIImageView() {
    cancelCurrentImageLoad();
}

void UIImageView::setImage(const QImage& image) {
    m_image = image;
    update();
}

void UIImageView::setHighlightedImage(const QImage& image) {
    m_highlightedImage = image;
    update();
}

void UIImageView::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

void UIImageView::setContentMode(UIViewContentMode mode) {
    m_contentMode = mode;
    update();
}

void UIImageView::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
}

void UIImageView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

void UIImageView::cancelCurrentImageLoad() {
    if (m_loadToken != 0) {
        ImageLoader::shared().cancel(m_loadToken);
        m_loadToken = 0;
    }
}

void UIImageView::setImageWithURL(const QUrl& url, const QImage& placeholder, Progress progress,
                                  Completion completion) {
    ImageLoader& loader = ImageLoader::shared();
    // The previous load is cancelled only after the new one is asked for, so asking again for
    // a picture that is on its way keeps its download.
    const quint64 previous = std::exchange(m_loadToken, 0);
    // Set before the cache lookup, because showCached reads m_url for the completion.
    m_url = url;
    if (showCached(loader.imageFromMemoryCache(url), previous, completion)) {
        return;
    }
    setImage(placeholder);
    m_loadToken = loader.loadImage(
        url, std::move(progress),
        [this, url, completion](const QImage& image, const QByteArray&, const QString& error,
                                ImageCacheType) {
            // Cleared before the completion runs, since a completion that starts another load
            // stores its new token here.
            m_loadToken = 0;
            // A failed load leaves the placeholder showing.
            if (!image.isNull()) {
                setImage(image);
            }
            if (completion) {
                completion(image, error, url);
            }
        },
        this, m_kind);
    loader.cancel(previous);
}

bool UIImageView::showCached(const QImage& cached, quint64 previous, const Completion& completion) {
    if (cached.isNull()) {
        return false;
    }
    // The caller returns early after a hit and skips its own cancel, so the older load is ended
    // here.
    ImageLoader::shared().cancel(previous);
    // A cached picture shows at once, so a reused row never flashes its placeholder.
    setImage(cached);
    if (completion) {
        // Posted rather than called, so the caller's setup is done before the completion runs. The
        // URL is copied now because m_url may name another picture by then.
        dispatch::mainAsync([completion, cached, url = m_url] { completion(cached, {}, url); }, this);
    }
    return true;
}

// Takes the same steps as setImageWithURL, with a file URL made from the path for imageURL() and
// the completion.
void UIImageView::setImageWithFile(const QString& path, const QImage& placeholder, Completion completion) {
    ImageLoader& loader = ImageLoader::shared();
    const quint64 previous = std::exchange(m_loadToken, 0);
    const QUrl url = QUrl::fromLocalFile(path);
    m_url = url;
    if (showCached(loader.fileImageFromMemoryCache(path), previous, completion)) {
        return;
    }
    setImage(placeholder);
    m_loadToken = loader.loadFileImage(
        path,
        [this, url, completion](const QImage& image, const QByteArray&, const QString& error,
                                ImageCacheType) {
            m_loadToken = 0;
            if (!image.isNull()) {
                setImage(image);
            }
            if (completion) {
                completion(image, error, url);
            }
        },
        this, m_kind);
    loader.cancel(previous);
}

void UIImageView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        // The clip is set before anything is drawn, so it rounds the background as well as the
        // image.
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(rect());
    }
    if (m_backgroundColor.alpha() > 0) {
        painter.fillRect(rect(), m_backgroundColor);
    }
    // Highlighting a view that has no highlighted image keeps the normal one.
    const QImage& shown = m_highlighted && !m_highlightedImage.isNull() ? m_highlightedImage : m_image;
    if (shown.isNull()) {
        return;
    }
    const QRectF target = contentRectForImage(shown.deviceIndependentSize(), QRectF(rect()), m_contentMode);
    painter.drawImage(target, shown);
}
