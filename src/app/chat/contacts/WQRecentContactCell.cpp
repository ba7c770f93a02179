/*
 * Draws one conversation as an avatar with the name below and an unread badge on the avatar's top
 * right corner. configWithUser() fills the avatar and name first and then chooses the badge text,
 * width and picture. The chosen width is kept in m_badgeWidth, which layoutContentView() reads to
 * place the badge, so a change of width needs a new layout. prepareForReuse() clears the avatar
 * and name before the cell serves another conversation.
 */
#include "WQRecentContactCell.h"

#include "ImageAssets.h"
#include "ImageUtilities.h"
#include "NavigationButtons.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>
#include <QMouseEvent>

namespace {
constexpr int kAvatarSide = 40;
constexpr int kBadgeHeight = 13;
} // namespace

WQRecentContactCell::WQRecentContactCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                         QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent), m_hdIcon(new UIImageView(contentView())),
      m_nameLabel(new QLabel(contentView())), m_numL(new QLabel(contentView())),
      m_numberBackgroudView(new UIImageView(contentView())), m_placeView(new UIImageView(contentView())),
      m_logoImageView(new UIImageView(contentView())) {
    m_hdIcon->setCornerRadius(6);
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    setLabelColor(m_nameLabel, UIColorXXKit::textBlackColor());
    m_numL->setFont(UIFontCustomFont::systemFontOfSize(9));
    m_numL->setAlignment(Qt::AlignCenter);
    setLabelColor(m_numL, Qt::white);
    m_numberBackgroudView->setCornerRadius(kBadgeHeight / 2.0);
    m_numberBackgroudView->setImage(ImageAssets::image(kRedDotImage));
    // Both are children of the content view, and without this order the badge picture, created
    // later, would cover the number.
    m_numberBackgroudView->stackUnder(m_numL);
    m_placeView->lower();
}

void WQRecentContactCell::configWithUser(const RVChatListItem& user) {
    m_logoImageView->hide();
    configCellHeadView(user);
    configUnReadCount(user);
    setAccessibleName(user.nickname);
}

void WQRecentContactCell::configCellHeadView(const RVChatListItem& user) {
    m_hdIcon->setImageWithURL(QUrl(user.avatarUrl));
    m_nameLabel->setText(user.nickname);
}

void WQRecentContactCell::configUnReadCount(const RVChatListItem& user) {
    if (user.unReadCount > 0) {
        m_numL->setText(user.unReadCount >= 100 ? QStringLiteral("99+") : QString::number(user.unReadCount));
        // One digit gets a width equal to the badge height, which with the 6.5 radius makes a
        // circle. From 10 up, "99+" included, it is a 20 wide pill.
        m_badgeWidth = user.unReadCount <= 9 ? 13 : 20;
        m_numberBackgroudView->setImage(image_utilities::imageWithColor(UIColorXXKit::redPointColor()));
    } else if (user.markUnRead) {
        // A conversation marked unread by hand has a count of 0 but still shows a 1.
        m_numL->setText(QStringLiteral("1"));
        m_badgeWidth = 13;
        m_numberBackgroudView->setImage(ImageAssets::image(kRedDotImage));
    } else {
        m_numL->hide();
        m_numberBackgroudView->hide();
        return;
    }
    m_numL->show();
    m_numberBackgroudView->show();
    // The badge may have changed width while the cell kept its size, so no resize would place it
    // again.
    layoutContentView();
}

void WQRecentContactCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    // Stops a late download for the previous conversation from landing in the reused cell.
    m_hdIcon->cancelCurrentImageLoad();
    m_hdIcon->setImage({});
    m_nameLabel->clear();
}

void WQRecentContactCell::setIsHeaderView(bool isHeaderView) {
    m_isHeaderView = isHeaderView;
    // With this attribute Qt passes mouse events to whatever lies beneath the header, for the cell
    // and its children alike.
    setAttribute(Qt::WA_TransparentForMouseEvents, isHeaderView);
}

void WQRecentContactCell::mousePressEvent(QMouseEvent* event) {
    if (m_isHeaderView) {
        // Covers an event sent straight to the cell, which the attribute does not stop. Ignoring
        // it lets the parent widget have it.
        event->ignore();
        return;
    }
    UITableViewCell::mousePressEvent(event);
}

void WQRecentContactCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const QRect bounds = contentView()->rect();
    const int left = (bounds.width() - kAvatarSide) / 2;
    m_hdIcon->setGeometry(left, 8, kAvatarSide, kAvatarSide);
    m_placeView->setGeometry(m_hdIcon->geometry());
    m_logoImageView->setGeometry(m_hdIcon->geometry().right() - 12, m_hdIcon->y(), 14, 14);
    m_nameLabel->setGeometry(2, m_hdIcon->geometry().bottom() + 4, std::max(0, bounds.width() - 4), 16);
    // QRect::right() is the last pixel inside, hence the + 1. In an 80 wide cell the avatar spans
    // 20 to 59, so a 13 wide badge starts at 60 - 6 = 54 and at y 8 - 6 = 2.
    const QRect badge(m_hdIcon->geometry().right() + 1 - m_badgeWidth / 2, m_hdIcon->y() - kBadgeHeight / 2,
                      m_badgeWidth, kBadgeHeight);
    m_numberBackgroudView->setGeometry(badge);
    m_numL->setGeometry(badge);
}
