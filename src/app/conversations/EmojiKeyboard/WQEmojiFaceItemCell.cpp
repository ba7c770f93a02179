#include "WQEmojiFaceItemCell.h"

#include "AnimatedImageView.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIFontCustomFont.h"

#include <QFontMetricsF>
#include <QLabel>

namespace {
constexpr int kFaceSide = 36;
} // namespace

WQEmojiFaceItemCell::WQEmojiFaceItemCell(const QString& reuseIdentifier, QWidget* parent)
    : WQEmojiBaseCell(reuseIdentifier, parent), m_imageView(new AnimatedImageView(contentView())),
      m_emojiLabel(new QLabel(contentView())) {
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_emojiLabel->setAlignment(Qt::AlignCenter);
    m_emojiLabel->setFont(UIFontCustomFont::systemFontOfSize(35));
    setLabelColor(m_emojiLabel, Qt::black);
    m_emojiLabel->hide();
}

void WQEmojiFaceItemCell::setEmojiItem(std::shared_ptr<const WQEmoji> item) {
    WQEmojiBaseCell::setEmojiItem(item);
    if (item && item->type == 1) {
        m_emojiLabel->setText(item->emojiPath());
        // Shrinks to fit its width, as the platform's label does.
        QFont font = UIFontCustomFont::systemFontOfSize(35);
        while (font.pointSizeF() > 10 &&
               QFontMetricsF(font).horizontalAdvance(item->emojiPath()) > kFaceSide) {
            font.setPointSizeF(font.pointSizeF() - 1);
        }
        m_emojiLabel->setFont(font);
        m_emojiLabel->show();
        m_imageView->hide();
        return;
    }
    m_emojiLabel->hide();
    m_imageView->show();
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
