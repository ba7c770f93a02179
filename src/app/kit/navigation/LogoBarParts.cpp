/*
 * Makes the logo view and close button for a logo bar and places the button relative to the logo.
 * The bar must set the logo's geometry before asking for the button's placement.
 */
#include "LogoBarParts.h"

#include "ImageAssets.h"
#include "ImageSequenceView.h"
#include "NavigationButtons.h"
#include "RVButton.h"

ImageSequenceView* makeLogoIcon(QWidget* parent, int style, const QString& blackLogo) {
    auto* icon = new ImageSequenceView(parent);
    // A style other than 0 or 1 leaves the view without an image.
    if (style == 0) {
        icon->setImage(ImageAssets::image(blackLogo));
    } else if (style == 1) {
        icon->setImage(ImageAssets::image(QStringLiteral("icon_floatlayer_logo_white")));
    }
    icon->hide();
    return icon;
}

RVButton* makeLogoCloseButton(QWidget* parent, int style, std::function<void()> action) {
    if (style == 1) {
        return makeImageButton(parent, QStringLiteral("关闭"), QStringLiteral("btn_nav_close_white_normal"),
                               QStringLiteral("btn_nav_close_white_high"), std::move(action));
    }
    return makeImageButton(parent, QStringLiteral("关闭"), QStringLiteral("btn_nav_close_black_normal"),
                           QStringLiteral("btn_nav_close_black_high"), std::move(action));
}

void placeLogoCloseButton(RVButton* button, const QRect& icon, int barWidth) {
    // QRect's centre rounds down for even heights, and the 1 makes up for it. An icon at y = 10,
    // 28 high, has centre 23, so the button starts at 2 and its middle falls on 24.
    button->setGeometry(barWidth - 10 - 44, icon.center().y() - 22 + 1, 44, 44);
}
