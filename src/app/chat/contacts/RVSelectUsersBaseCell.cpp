#include "RVSelectUsersBaseCell.h"

#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "WQNameUtility.h"

#include <QLabel>

namespace {
constexpr int kMarkSide = 23;
constexpr int kAvatarSide = 40;
} // namespace

RVSelectUsersBaseCell::RVSelectUsersBaseCell(int selectMarkLeft, const QString& reuseIdentifier,
                                             QWidget* parent)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier, parent),
      m_selectMarkLeft(selectMarkLeft), m_selectStatusView(new UIImageView(contentView())),
      m_avatarView(new UIImageView(contentView())), m_nameLabel(new QLabel(contentView())) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    m_avatarView->setCornerRadius(6);
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(16));
    setLabelColor(m_nameLabel, UIColorXXKit::textBlackColor());
}

QString RVSelectUsersBaseCell::imageNameForStatus(quint64 status) {
    switch (status) {
    case kSelectStatusSelected:
        return QStringLiteral("icon_common_roundselect_selected");
    case kSelectStatusUnable:
        return QStringLiteral("icon_common_roundselect_unableSelect");
    default:
        return QStringLiteral("icon_common_roundselect_normal");
    }
}

void RVSelectUsersBaseCell::configEnabelSelect(bool enabled) {
    m_enabelSelect = enabled;
    m_selectStatusView->setVisible(enabled);
    layoutContentView();
}

void RVSelectUsersBaseCell::fill(const RVContactItem& item, quint64 selectStatus) {
    m_selectStatus = selectStatus;
    m_nameLabel->setText(WQNameUtility::selectNameShow(&item));
    m_avatarView->setImageWithURL(QUrl(item.avatarUrl),
                                  ImageAssets::image(QStringLiteral("icon_avatar_default")));
    m_selectStatusView->setImage(ImageAssets::image(imageNameForStatus(selectStatus)));
    setAccessibleName(m_nameLabel->text());
    // The tick is drawn: a screen reader reads it as the row's selected state.
    UIAccessibility::setSelected(this, selectStatus == kSelectStatusSelected);
}

void RVSelectUsersBaseCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    m_avatarView->setImage({});
    m_nameLabel->clear();
}

void RVSelectUsersBaseCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const QRect bounds = contentView()->rect();
    m_selectStatusView->setGeometry(m_selectMarkLeft, (bounds.height() - kMarkSide) / 2, kMarkSide,
                                    kMarkSide);
    const int avatarLeft = m_enabelSelect ? m_selectStatusView->geometry().right() + 1 + 16 : 16;
    m_avatarView->setGeometry(avatarLeft, (bounds.height() - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    const int nameLeft = avatarLeft + kAvatarSide + 10;
    m_nameLabel->setGeometry(nameLeft, m_avatarView->y(), std::max(0, bounds.width() - 16 - nameLeft),
                             kAvatarSide);
}
