/*
 * Shows a sticker's remote picture with its name underneath. Setting an item fills both, with a
 * placeholder picture passed along with the address, and a null item gives an empty address and an
 * empty name. Layout works upwards from the bottom edge.
 */
#include "WQEmojiImageTitleItemCell.h"

#include "ImageAssets.h"
#include "ImageUtilities.h"
#include "NavigationButtons.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

WQEmojiImageTitleItemCell::WQEmojiImageTitleItemCell(const QString& reuseIdentifier, QWidget* parent)
    : WQEmojiBaseCell(reuseIdentifier, parent), m_imageView(new UIImageView(contentView())),
      m_label(new QLabel(contentView())) {
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_label->setFont(UIFontCustomFont::systemFontOfSize(12));
    m_label->setAlignment(Qt::AlignCenter);
    setLabelColor(m_label, Qt::gray);
}

void WQEmojiImageTitleItemCell::setEmojiItem(std::shared_ptr<const WQEmoji> item) {
    WQEmojiBaseCell::setEmojiItem(item);
    setHighlightImage(image_utilities::imageWithColor(UIColorXXKit::chatBackgroundColor()));
    m_imageView->setImageWithURL(QUrl(item ? item->emojiURL : QString()),
                                 ImageAssets::image(QStringLiteral("icon_imageLoad_placeholder")));
    m_label->setText(item ? item->emojiName : QString());
}

void WQEmojiImageTitleItemCell::resizeEvent(QResizeEvent* event) {
    WQEmojiBaseCell::resizeEvent(event);
    const QRect bounds = contentView()->rect();
    // The label's height follows its font, and the picture is placed from the label's top, so the
    // label goes first. In an 80 x 67 cell with a label 15 high, the label starts at y 52 and the
    // picture at x 20, y 12.
    const int labelHeight = m_label->sizeHint().height();
    m_label->setGeometry(0, bounds.height() - labelHeight, bounds.width(), labelHeight);
    m_imageView->setGeometry((bounds.width() - 40) / 2, m_label->y() - 40, 40, 40);
}
