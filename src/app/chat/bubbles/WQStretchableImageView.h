#pragma once

#include "UIEdgeInsets.h"

#include <QImage>
#include <QWidget>

// Shows a picture stretched as a 9-patch over its whole frame (bubble backgrounds): the cap
// insets, in points, keep the corners as drawn. A highlighted picture, when set, replaces the
// normal one while highlighted.
class WQStretchableImageView : public QWidget {
    Q_OBJECT
public:
    explicit WQStretchableImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image, const UIEdgeInsets& caps);
    void setHighlightedImage(const QImage& image, const UIEdgeInsets& caps);
    // No picture: the view draws nothing.
    void clearImages();
    [[nodiscard]] const QImage& image() const { return m_image; }
    [[nodiscard]] const QImage& highlightedImage() const { return m_highlightedImage; }

    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QImage m_highlightedImage;
    UIEdgeInsets m_caps;
    UIEdgeInsets m_highlightedCaps;
    bool m_highlighted = false;
};
