/*
 * Draws one tile of the picture row, filling it with a single image view. Configuring sets picture
 * and spoken name together, so a reused tile keeps neither from its former item.
 */
#include "RVChargebackImageItemCell.h"

#include "ImageAssets.h"
#include "UIImageView.h"

RVChargebackImageItemCell::RVChargebackImageItemCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent) {
    m_imageView = new UIImageView(contentView());
    // Fills the square without distortion; a picture that isn't square overflows on its longer
    // side.
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
}

void RVChargebackImageItemCell::configImageItem(const RVChargebackImageItem& item) {
    if (item.isDefalut) {
        m_imageView->setImage(ImageAssets::image(QStringLiteral("icon_add_pictures_normal")));
        setAccessibleName(QStringLiteral("添加图片"));
    } else {
        m_imageView->setImage(QImage(item.filepath));
        setAccessibleName(QStringLiteral("查看图片"));
    }
}

void RVChargebackImageItemCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    // Follows the cell's size, since no layout manager places the image.
    m_imageView->setGeometry(contentView()->rect());
}
