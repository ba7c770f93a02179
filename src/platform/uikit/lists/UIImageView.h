#pragma once

#include "ImageLoader.h"

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>

enum class UIViewContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

// Shows an image in one of the content modes, optionally with rounded corners. Network images
// come through the shared ImageLoader: setImageWithURL cancels what the view asked for before,
// so a reused row never shows a late picture of its previous owner.
class UIImageView : public QWidget {
    Q_OBJECT
public:
    using Progress = std::function<void(qint64 received, qint64 expected)>;
    // image is null on failure; error is empty on success.
    using Completion = std::function<void(const QImage& image, const QString& error, const QUrl& url)>;

    explicit UIImageView(QWidget* parent = nullptr);
    explicit UIImageView(const QImage& image, QWidget* parent = nullptr);
    ~UIImageView() override;

    void setImage(const QImage& image);
    [[nodiscard]] const QImage& image() const { return m_image; }
    void setHighlightedImage(const QImage& image);
    [[nodiscard]] const QImage& highlightedImage() const { return m_highlightedImage; }
    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    void setContentMode(UIViewContentMode mode);
    [[nodiscard]] UIViewContentMode contentMode() const { return m_contentMode; }
    void setCornerRadius(double radius);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setBackgroundColor(const QColor& color);

    // Shows the placeholder at once, then the image at the URL (from cache when there). The URL
    // is one the server names: http(s) only.
    void setImageWithURL(const QUrl& url, const QImage& placeholder = {}, Progress progress = {},
                         Completion completion = {});
    // The same for a picture file of the app's own (never the network).
    void setImageWithFile(const QString& path, const QImage& placeholder = {}, Completion completion = {});
    // What the pictures of this view are, which bounds how big they may be.
    void setImageKind(ImageKind kind) { m_kind = kind; }
    void cancelCurrentImageLoad();
    [[nodiscard]] const QUrl& imageURL() const { return m_url; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Shows a picture the memory cache had, ending the load asked before; false when it had none.
    bool showCached(const QImage& cached, quint64 previous, const Completion& completion);

    QImage m_image;
    QImage m_highlightedImage;
    bool m_highlighted = false;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    double m_cornerRadius = 0;
    QColor m_backgroundColor = Qt::transparent;
    QUrl m_url;
    quint64 m_loadToken = 0;
    ImageKind m_kind = ImageKind::Picture;
};

// Where an image of the given size lands inside bounds in a content mode.
[[nodiscard]] QRectF contentRectForImage(QSizeF imageSize, const QRectF& bounds, UIViewContentMode mode);
