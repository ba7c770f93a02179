/*
 * Shows a contact found by a search, with the matched part of the nickname coloured. configList()
 * fills the avatar, name and source line for each contact, using
 * highlightedSearchKeyWithOriginalText() for the name, and layoutContentView() places the three
 * views by hand whenever the content is laid out.
 */
#include "RVContactSearchCell.h"

#include "AttributedLabel.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

namespace {
constexpr int kAvatarSide = 40;
} // namespace

RVContactSearchCell::RVContactSearchCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                         QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent), m_avatarView(new UIImageView(contentView())),
      m_nameLabel(new AttributedLabel(contentView())), m_sourceLabel(new QLabel(contentView())) {
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(16));
    m_nameLabel->setTextColor(UIColorXXKit::textBlackColor());
    m_nameLabel->setNumberOfLines(1);
    m_sourceLabel->setFont(UIFontCustomFont::systemFontOfSize(13));
    setLabelColor(m_sourceLabel, UIColorXXKit::textDarkGrayColor());
}

AttributedString RVContactSearchCell::highlightedSearchKeyWithOriginalText(const QString& text,
                                                                           const QString& searchKey) {
    // An empty key would match at position 0, so it is treated as no match and the text stays
    // plain. The search is case-sensitive and only the first occurrence counts.
    const qsizetype at = searchKey.isEmpty() ? -1 : text.indexOf(searchKey, 0, Qt::CaseSensitive);
    if (at < 0) {
        return AttributedStringBuilder().append(text).build();
    }
    // For "Joanna" and the key "an", at is 2 and the pieces are "Jo", the coloured "an" and "na".
    return AttributedStringBuilder()
        .append(text.left(at))
        .append(searchKey)
        .color(UIColorXXKit::buttonNormalBackgroundColor())
        .append(text.mid(at + searchKey.size()))
        .build();
}

void RVContactSearchCell::configList(const RVContactItem& contact, const QString& searchKey) {
    m_avatarView->setImageWithURL(QUrl(contact.avatarUrl),
                                  ImageAssets::image(QStringLiteral("icon_avatar_default")));
    m_sourceLabel->setText(QStringLiteral("来自：个人"));
    m_nameLabel->setAttributedText(highlightedSearchKeyWithOriginalText(contact.nickname(), searchKey));
    setAccessibleName(contact.nickname());
}

void RVContactSearchCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const QRect bounds = contentView()->rect();
    m_avatarView->setGeometry(16, (bounds.height() - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    // The avatar covers x 16 to 56, so the labels start at 66.
    const int left = m_avatarView->geometry().right() + 1 + 10;
    const int width = std::max(0, bounds.width() - 16 - left);
    m_nameLabel->setGeometry(left, m_avatarView->y(), width, 21);
    // The source line takes what the name leaves of the avatar's height, 40 - 21 = 19, so both end
    // level. The zero floor on the width keeps a very narrow cell from giving a negative size.
    m_sourceLabel->setGeometry(
        left, m_nameLabel->geometry().bottom() + 1, width,
        std::max(0, m_avatarView->geometry().bottom() - m_nameLabel->geometry().bottom()));
}
