#pragma once

#include <QImage>
#include <QWidget>

class WQPaintView;

// Sizes the canvas to the picture, scaled down (never up) to fit the screen's width and its
// height less the editor's 100 points of menus, and centres it.
class WQPaintScrollView : public QWidget {
    Q_OBJECT
public:
    explicit WQPaintScrollView(QWidget* parent = nullptr);

    void setContentImage(const QImage& image);
    [[nodiscard]] const QImage& contentImage() const { return m_contentImage; }
    [[nodiscard]] WQPaintView* paintingView() const { return m_paintingView; }

    // The canvas size for a picture of that point size on the current screen.
    [[nodiscard]] static QSizeF fittedSize(QSizeF picture);

    static constexpr int kMenuHeight = 100;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void centrePaintingView();

    WQPaintView* m_paintingView;
    QImage m_contentImage;
    QSizeF m_contentSize;
};
