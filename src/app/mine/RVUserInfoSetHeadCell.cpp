/*
 * Builds the avatar row and fills it from the current account. configAvatarCell() tries the image
 * loader's memory cache first and falls back to loading the address, with the default avatar as
 * placeholder; layoutContentView() measures the title from the left edge and the avatar and arrow
 * from the right.
 */
#include "RVUserInfoSetHeadCell.h"

#include "ImageAssets.h"
#include "ImageLoader.h"
#include "RVAccountManager.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

RVUserInfoSetHeadCell::RVUserInfoSetHeadCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(16),
                                      UIColorXXKit::textBlackColor(), QStringLiteral("头像"));
    m_avatarView = new UIImageView(contentView());
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    // Half of the avatar's side of 58 in layoutContentView(), which makes it a circle; the two
    // must change together.
    m_avatarView->setCornerRadius(29);
    m_mAccessoryView =
        new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")), contentView());
}

void RVUserInfoSetHeadCell::configAvatarCell() {
    const auto account = RVAccountManager::currentAccount();
    const QUrl url(account ? account->avatarUrl : QString());
    // Without an account or an address the lookup is skipped and the default avatar is passed on
    // below.
    const QImage cached = url.isEmpty() ? QImage() : ImageLoader::shared().imageFromMemoryCache(url);
    if (!cached.isNull()) {
        m_avatarView->setImage(cached);
        return;
    }
    m_avatarView->setImageWithURL(url, ImageAssets::image(QStringLiteral("icon_avatar_default")));
}

void RVUserInfoSetHeadCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    m_titleLabel->setGeometry(15, (height - 40) / 2, 80, 40);
    m_mAccessoryView->setGeometry(width - 15 - 6, (height - 12) / 2, 6, 12);
    // At a width of 375 the arrow starts at 354 and the avatar spans 286 to 344, 10 short of it.
    m_avatarView->setGeometry(width - 15 - 6 - 10 - 58, (height - 58) / 2, 58, 58);
}
