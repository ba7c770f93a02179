/*
 * Shows one sticker from the add picture, a local file or a remote address, tried in that order.
 * The source also decides whether the cell takes taps: at once for the first two, and only after a
 * successful load for the third. Reuse drops the item and the running load, so the next
 * configEmoji starts afresh.
 */
#include "WQEmojiImageItemCell.h"

#include "ImageAssets.h"
#include "ImageUtilities.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "WQMessageUtility.h"

#include <QFileInfo>
#include <QPointer>

namespace {
constexpr int kAddStickerType = 5;
} // namespace

WQEmojiImageItemCell::WQEmojiImageItemCell(const QString& reuseIdentifier, QWidget* parent)
    : WQEmojiBaseCell(reuseIdentifier, parent), m_imageView(new UIImageView(contentView())) {
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
}

void WQEmojiImageItemCell::configEmoji(std::shared_ptr<const WQEmoji> emoji) {
    // A repeat of the shown item is skipped, which keeps a running load and its tap state.
    if (!emoji || emoji == m_emojiItem) {
        return;
    }
    setEmojiItem(emoji);
    setHighlightImage(image_utilities::imageWithColor(UIColorXXKit::chatBackgroundColor()));
    if (emoji->type == kAddStickerType) {
        m_imageView->setImage(ImageAssets::image(kAddStickerImage));
        m_takesTouches = true;
        return;
    }
    const QString path = emoji->emojiPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        m_takesTouches = false;
        // The load can outlive the cell or its item: the pointer turns null with the cell, and the
        // item check ignores a late answer for an earlier sticker.
        QPointer<WQEmojiImageItemCell> self(this);
        m_imageView->setImageWithURL(QUrl(WQMessageUtility::judgeImageUrl(*emoji)), {}, {},
                                     [self, emoji](const QImage& image, const QString& error, const QUrl&) {
                                         if (self && self->m_emojiItem == emoji) {
                                             self->m_takesTouches = !image.isNull() && error.isEmpty();
                                         }
                                     });
        return;
    }
    m_imageView->setImageWithFile(path);
    m_takesTouches = true;
}

void WQEmojiImageItemCell::prepareForReuse() {
    WQEmojiBaseCell::prepareForReuse();
    // Without this, configuring the reused cell with the same item would return early and leave it
    // blank.
    m_emojiItem.reset();
    m_imageView->cancelCurrentImageLoad();
    m_imageView->setImage({});
    m_takesTouches = false;
}

void WQEmojiImageItemCell::resizeEvent(QResizeEvent* event) {
    WQEmojiBaseCell::resizeEvent(event);
    m_imageView->setGeometry(contentView()->rect().adjusted(3, 3, -3, -3));
}
