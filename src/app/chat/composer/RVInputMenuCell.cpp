/*
 * Paints one white chip and fills it with an icon and a short status text. configCell looks up the
 * pair of icon names by the item's type, then picks the icon, text and text colour together from
 * the status. The constructor only creates the two child views; resizeEvent places them, so they
 * follow whatever size the chip is given.
 */
#include "RVInputMenuCell.h"

#include "ImageAssets.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kCornerRadius = 13;
constexpr int kIconSide = 16;
constexpr int kIconLeft = 5;
constexpr int kTitleGap = 6;
constexpr int kTitleRight = 13;

struct ChipLook {
    QString unget;
    QString get;
};

// The table is indexed by RVInputMenuItem::Type, so its rows must stay in the enum's order: 0
// gift, 1 traffic, 2 coupon. The type is unsigned, so one upper bound is enough; 3 gives nullptr.
const ChipLook* lookOfType(quint64 type) {
    static const ChipLook kLooks[] = {
        {QStringLiteral("icon_chat_input_menu_gift_unget"), QStringLiteral("icon_chat_input_menu_gift_get")},
        {QStringLiteral("icon_chat_input_menu_traffic_unget"),
         QStringLiteral("icon_chat_input_menu_traffic_get")},
        {QStringLiteral("icon_chat_input_menu_coupons_unget"),
         QStringLiteral("icon_chat_input_menu_coupons_get")},
    };
    return type < std::size(kLooks) ? &kLooks[type] : nullptr;
}
} // namespace

RVInputMenuCell::RVInputMenuCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent) {
    m_iconView = new UIImageView(contentView());
    m_titleLabel = new QLabel(contentView());
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
}

void RVInputMenuCell::configCell(const RVInputMenuItem& item) {
    const ChipLook* look = lookOfType(item.type);
    if (!look) {
        return;
    }
    const bool claimed = item.status != 0;
    m_iconName = claimed ? look->get : look->unget;
    m_iconView->setImage(ImageAssets::image(m_iconName));
    m_titleLabel->setText(claimed ? QStringLiteral("已领") : QStringLiteral("未领"));
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText,
                     claimed ? UIColorXXKit::textBlackColor() : UIColorXXKit::textLightGrayColor());
    m_titleLabel->setPalette(palette);
    setAccessibleName(m_titleLabel->text());
}

void RVInputMenuCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    const int h = contentView()->height();
    m_iconView->setGeometry(kIconLeft, (h - kIconSide) / 2, kIconSide, kIconSide);
    // The title starts at 5 + 16 + 6 = 27 and keeps 13 free on the right. These 40 points are also
    // part of kChipExtraWidth in RVInputMenuView.cpp, so change them together.
    const int titleLeft = kIconLeft + kIconSide + kTitleGap;
    m_titleLabel->setGeometry(titleLeft, 0, std::max(0, contentView()->width() - titleLeft - kTitleRight), h);
}

void RVInputMenuCell::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // At the row's chip height of 26, a radius of 13 makes both ends half circles.
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, Qt::white);
}
