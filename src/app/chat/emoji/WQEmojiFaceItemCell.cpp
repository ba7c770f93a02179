#include "WQEmojiFaceItemCell.h"

#include "AnimatedImage.h"
#include "AnimatedImageView.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIFontCustomFont.h"
#include "WQEmojiBundle.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLabel>

WQEmojiFaceItemCell::WQEmojiFaceItemCell(const QString& reuseIdentifier, QWidget* parent)
    : WQEmojiBaseCell(reuseIdentifier, parent), m_imageView(new AnimatedImageView(contentView())),
      m_emojiLabel(new QLabel(contentView())) {
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_emojiLabel->setAlignment(Qt::AlignCenter);
    m_emojiLabel->setFont(UIFontCustomFont::systemFontOfSize(35));
    setLabelColor(m_emojiLabel, Qt::black);
    m_emojiLabel->hide();
}

// The system font is sized in pixels, where QFont reports no point size: the shrink works on
// whichever size the font carries.
QFont WQEmojiFaceItemCell::fittedEmojiFont(const QString& text) {
    QFont font = UIFontCustomFont::systemFontOfSize(35);
    const bool pixels = font.pixelSize() > 0;
    double size = pixels ? font.pixelSize() : font.pointSizeF();
    while (size > kMinimumEmojiSize && QFontMetricsF(font).horizontalAdvance(text) > kFaceSide) {
        size -= 1;
        if (pixels) {
            font.setPixelSize(int(size));
        } else {
            font.setPointSizeF(size);
        }
    }
    return font;
}

void WQEmojiFaceItemCell::setEmojiItem(std::shared_ptr<const WQEmoji> item) {
    WQEmojiBaseCell::setEmojiItem(item);
    if (item && item->type == 1) {
        m_emojiLabel->setText(item->emojiPath());
        // Shrinks to fit its width, as the platform's label does.
        m_emojiLabel->setFont(fittedEmojiFont(item->emojiPath()));
        m_emojiLabel->show();
        m_imageView->setAnimatedImage(nullptr);
        m_imageView->hide();
        return;
    }
    m_emojiLabel->hide();
    m_imageView->show();
    if (item && !item->emojiName.isEmpty()) {
        // The bundle's faces move: the animated picture of the name plays in the cell.
        QFile file(WQEmojiBundle::faceGifPath(item->emojiName));
        if (file.open(QIODevice::ReadOnly)) {
            if (auto animated = AnimatedImage::animatedImageWithGIFData(file.readAll())) {
                m_imageView->setAnimatedImage(std::move(animated));
                return;
            }
        }
    }
    m_imageView->setAnimatedImage(nullptr);
    QImage image;
    if (item && !item->emojiName.isEmpty()) {
        const QString& name = item->emojiName;
        image = ImageAssets::contains(name) ? ImageAssets::image(name) : QImage();
        if (image.isNull() && ImageAssets::contains(name + QStringLiteral(".png"))) {
            image = ImageAssets::image(name + QStringLiteral(".png"));
        }
    }
    m_imageView->setImage(image);
}

void WQEmojiFaceItemCell::resizeEvent(QResizeEvent* event) {
    WQEmojiBaseCell::resizeEvent(event);
    const QRect bounds = contentView()->rect();
    m_imageView->setGeometry(QRect(0, 0, kFaceSide, kFaceSide).translated(bounds.center() - QPoint(17, 17)));
    // The character sits a point above the centre: emoji glyphs carry room for descenders.
    m_emojiLabel->setGeometry(QRect(0, 0, kFaceSide, kFaceSide).translated(bounds.center() - QPoint(17, 18)));
}
