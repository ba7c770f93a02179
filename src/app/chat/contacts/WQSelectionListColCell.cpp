/*
 * Shows either a contact's avatar or a placeholder in one image view that fills the cell, and
 * keeps the contact so that a tap can be traced back to it.
 */
#include "WQSelectionListColCell.h"

#include "ImageAssets.h"
#include "UIImageView.h"
#include "WQNameUtility.h"

namespace {
const QString kPlaceholder = QStringLiteral("icon_avatar_default");
} // namespace

WQSelectionListColCell::WQSelectionListColCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent), m_headView(new UIImageView(contentView())) {
    m_headView->setCornerRadius(6);
    m_headView->setContentMode(UIViewContentMode::ScaleAspectFill);
}

void WQSelectionListColCell::configWithMemberPlaceholder() {
    m_chatListModel.reset();
    // Without this, an avatar still loading could replace the placeholder later.
    m_headView->cancelCurrentImageLoad();
    m_headView->setImage(ImageAssets::image(kPlaceholder));
    setAccessibleName(QStringLiteral("未选择联系人"));
}

void WQSelectionListColCell::configWithChatListModel(std::shared_ptr<RVContactItem> contact) {
    // The argument is empty after the move, so the lines below read the member. A null contact is
    // accepted and gives an empty URL.
    m_chatListModel = std::move(contact);
    m_headView->setImageWithURL(QUrl(m_chatListModel ? m_chatListModel->avatarUrl : QString()),
                                ImageAssets::image(kPlaceholder));
    setAccessibleName(QStringLiteral("移除 %1").arg(WQNameUtility::selectNameShow(m_chatListModel.get())));
}

void WQSelectionListColCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    m_headView->setGeometry(contentView()->rect());
}
