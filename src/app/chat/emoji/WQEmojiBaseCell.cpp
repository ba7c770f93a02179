/*
 * Keeps a cell's item and its highlight background, which is stretched over the whole content view
 * at each resize.
 */
#include "WQEmojiBaseCell.h"

#include "UIImageView.h"

WQEmojiBaseCell::WQEmojiBaseCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent), m_bgView(new UIImageView(contentView())) {}

void WQEmojiBaseCell::setEmojiItem(std::shared_ptr<const WQEmoji> item) {
    m_emojiItem = std::move(item);
    setAccessibleName(m_emojiItem ? m_emojiItem->emojiName : QString());
}

void WQEmojiBaseCell::setShowHighlightImage(bool show) {
    m_showHighlightImage = show;
    // The image is read at this moment: one set later through setHighlightImage shows only after
    // another call here.
    m_bgView->setImage(show ? m_highlightImage : QImage());
}

void WQEmojiBaseCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    m_bgView->setGeometry(contentView()->rect());
}
