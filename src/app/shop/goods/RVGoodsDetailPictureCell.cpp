/*
 * Shows one picture stretched over the cell and reports its size once it has loaded. configList
 * starts the load, and its callback passes the address and size to pictureDidLoadBlock, from which
 * the owner can get the row height through heightForPicture.
 */
#include "RVGoodsDetailPictureCell.h"

#include "DeviceProfile.h"
#include "ImageLoader.h"
#include "ImageUtilities.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"

#include <QPointer>

RVGoodsDetailPictureCell::RVGoodsDetailPictureCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                                   QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    m_picView = new UIImageView(contentView());
    // ScaleToFill ignores the aspect ratio, so the picture is undistorted only while the row has
    // the height heightForPicture gives.
    m_picView->setContentMode(UIViewContentMode::ScaleToFill);
    m_picView->setAccessibleName(QStringLiteral("商品详情图"));
}

double RVGoodsDetailPictureCell::heightForPicture(QSize pictureSize) {
    const double width = DeviceProfile::current().screenWidth;
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0) {
        return width;
    }
    // The double width comes first, so nothing is cut to whole numbers: 750 x 1500 on a screen 375
    // wide gives 375 * 1500 / 750 = 750.
    return width * pictureSize.height() / pictureSize.width();
}

void RVGoodsDetailPictureCell::configList(const QString& address) {
    const QUrl url(address);
    // The load may end after the cell is gone, so the callback holds it weakly.
    const QPointer<RVGoodsDetailPictureCell> weak(this);
    m_picView->setImageWithURL(url, image_utilities::imageWithColor(UIColorXXKit::commonBackgroundColor()),
                               {}, [weak, url](const QImage& image, const QString&, const QUrl&) {
                                   if (weak && !image.isNull() && image.width() > 0 && image.height() > 0 &&
                                       weak->pictureDidLoadBlock) {
                                       // Passes the address this load was started with, so a late
                                       // picture is not credited to a newer address.
                                       weak->pictureDidLoadBlock(url, image.size());
                                   }
                               });
}

void RVGoodsDetailPictureCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    m_picView->setGeometry(contentView()->rect());
}
