/*
 * Shows one contact's avatar with an unread badge, either as a list row or as the list's header.
 * configWithUser fills in the data, setIsHeaderView switches the role, and layoutContentView
 * places the views. The role should be set before the data: leaving header mode does not bring the
 * badge back by itself, only the next configWithUser does.
 */
#include "WQRecentContactCell.h"

#include "RVChatListItem.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIView.h"
#include "WQNameUtility.h"

#include <QLabel>
#include <QUrl>

namespace {

constexpr int kAvatarSize = 40;
constexpr int kBadgeSize = 16;

} // namespace

WQRecentContactCell::WQRecentContactCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                         QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent) {
    // Created before the avatar and badge because Qt stacks later siblings on top; this view fills
    // the cell and must stay behind them.
    m_rightImageView = new UIImageView(contentView());
    m_rightImageView->hide();
    m_avatarView = new UIImageView(contentView());
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_unreadBadgeView = new QWidget(contentView());
    UIView::setBackgroundColor(m_unreadBadgeView, UIColorXXKit::mainPrimary());
    // A child of the badge, so hiding the badge hides the number too.
    m_unreadCountLabel = new QLabel(m_unreadBadgeView);
    m_unreadCountLabel->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setPixelSize(10);
    m_unreadCountLabel->setFont(font);
    QPalette palette = m_unreadCountLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_unreadCountLabel->setPalette(palette);
}

void WQRecentContactCell::configWithUser(const RVChatListItem* user) {
    if (!user) {
        setAccessibleName({});
        m_unreadBadgeView->hide();
        return;
    }
    m_avatarView->setImageWithURL(QUrl(user->avatarUrl));
    const QString name = WQNameUtility::selectNameShow(user);
    // 99 is still written out and 100 becomes "99+", which limits the text in the small badge to
    // three characters.
    m_unreadCountLabel->setText(user->unReadCount > 99 ? QStringLiteral("99+")
                                                       : QString::number(user->unReadCount));
    // A header never shows the badge, whatever the count.
    m_unreadBadgeView->setVisible(!m_isHeaderView && user->unReadCount > 0);
    // The accessible name carries the exact count, so 120 unread is announced as 120 although the
    // badge shows "99+".
    setAccessibleName(user->unReadCount > 0 ? QStringLiteral("%1，%2条未读").arg(name).arg(user->unReadCount)
                                            : name);
}

void WQRecentContactCell::setIsHeaderView(bool header) {
    m_isHeaderView = header;
    m_rightImageView->setVisible(header);
    if (header) {
        m_unreadBadgeView->hide();
    }
}

void WQRecentContactCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const QRect bounds = contentView()->rect();
    m_rightImageView->setGeometry(bounds);
    m_avatarView->setGeometry((bounds.width() - kAvatarSize) / 2, (bounds.height() - kAvatarSize) / 2,
                              kAvatarSize, kAvatarSize);
    // Needs the avatar placed first. In a cell 60 wide the avatar starts at 10 and its right() is
    // 49, so the badge starts at 41 and overlaps the avatar's upper right corner.
    m_unreadBadgeView->setGeometry(m_avatarView->geometry().right() - kBadgeSize / 2, m_avatarView->y() - 4,
                                   kBadgeSize, kBadgeSize);
    m_unreadCountLabel->setGeometry(m_unreadBadgeView->rect());
}
