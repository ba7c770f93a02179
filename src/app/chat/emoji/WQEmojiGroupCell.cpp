/*
 * Shows one emoji group as a centred icon and marks it when selected. The group sets the normal
 * and highlighted pictures, while the selected state picks between them and decides whether a
 * white tile is painted behind. A null group clears the pictures and the accessible name.
 */
#include "WQEmojiGroupCell.h"

#include "ImageAssets.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIconSide = 30;
// Half of the 30 high cell, so the tile's ends are half circles.
constexpr double kCornerRadius = 15;
} // namespace

WQEmojiGroupCell::WQEmojiGroupCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent), m_groupIconView(new UIImageView(contentView())) {
    setBackgroundColor(UIColorXXKit::chatBackgroundColor());
    m_groupIconView->setContentMode(UIViewContentMode::ScaleAspectFit);
}

void WQEmojiGroupCell::setEmojiGroup(std::shared_ptr<const WQEmojiGroup> group) {
    m_group = std::move(group);
    m_groupIconView->setImage(m_group ? ImageAssets::image(m_group->groupIcon) : QImage());
    m_groupIconView->setHighlightedImage(m_group ? ImageAssets::image(m_group->groupIconHigh) : QImage());
    setAccessibleName(m_group ? (m_group->groupName.isEmpty() ? QStringLiteral("表情") : m_group->groupName)
                              : QString());
}

void WQEmojiGroupCell::setSelected(bool selected) {
    UICollectionViewCell::setSelected(selected);
    m_groupIconView->setHighlighted(selected);
    // The tile exists only in paintEvent, so a change of selection needs a repaint to show.
    update();
}

void WQEmojiGroupCell::paintEvent(QPaintEvent* event) {
    UICollectionViewCell::paintEvent(event);
    if (!isSelected()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(tile, Qt::white);
}

void WQEmojiGroupCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    // In a 45 x 30 cell the side is 30 and the icon sits at x 7, y 0.
    const int side = std::min({kIconSide, width(), height()});
    m_groupIconView->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}
