/*
 * Lays out an album row and fills it from a shared album item. The title is set at once, while the
 * cover is requested from the picker helper and arrives through a callback. Rows are reused, so
 * the callback checks that the cell still exists and still shows the same album.
 */
#include "RVPhotoPickerAlbumListCell.h"

#include "ImageAssets.h"
#include "PhotoImageManager.h"
#include "RVPhotoPickerHelper.h"
#include "UIImageView.h"
#include "WidgetColors.h"

#include <QLabel>
#include <QPointer>

namespace {

// Twice the 64-wide side of the cover view.
constexpr double kCoverPixels = 128;

} // namespace

RVPhotoPickerAlbumListCell::RVPhotoPickerAlbumListCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCell(UITableViewCellStyle::Value1, reuseIdentifier, parent),
      m_thumbView(new UIImageView(contentView())), m_titleLabel(new QLabel(contentView())),
      m_indicatorView(new UIImageView(contentView())) {
    m_thumbView->setContentMode(UIViewContentMode::ScaleAspectFill);
    setLabelLook(m_titleLabel, 17, Qt::black);
    m_indicatorView->setImage(ImageAssets::image(QStringLiteral("icon_common_cell_indicator_gray")));
    for (QWidget* part : {static_cast<QWidget*>(m_thumbView), static_cast<QWidget*>(m_titleLabel),
                          static_cast<QWidget*>(m_indicatorView)}) {
        // The parts ignore the mouse, so a press anywhere on the row reaches the cell beneath
        // them.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

RVPhotoPickerAlbumListCell::~RVPhotoPickerAlbumListCell() {
    cancelRequest();
}

void RVPhotoPickerAlbumListCell::resizeEvent(QResizeEvent* event) {
    UITableViewCell::resizeEvent(event);
    const QRect all = contentView()->rect();
    const int middle = all.height() / 2;
    m_thumbView->setGeometry(16, middle - 32, 64, 64);
    m_indicatorView->setGeometry(all.width() - 15 - 8, middle - 7, 8, 14);
    const int left = 16 + 64 + 20;
    // The title fills the space between cover and arrow. In a row 375 wide it starts at 100 and
    // the arrow at 352, which leaves 352 - 10 - 100 = 242.
    m_titleLabel->setGeometry(left, middle - 15, m_indicatorView->x() - 10 - left, 30);
}

void RVPhotoPickerAlbumListCell::configAlbumListCell(const RVAlbumItemPtr& item) {
    m_item = item;
    // The cover is the last asset of the album. It is stored in the shared item, so later rows for
    // this album find it already chosen.
    if (!item->asset) {
        item->asset = item->result.lastObject();
    }
    // Clears the previous album's cover, which would otherwise stay beside the new title until the
    // request delivers.
    m_thumbView->setImage(QImage());
    QPointer<RVPhotoPickerAlbumListCell> self(this);
    // A reused row does not cancel its earlier request: the identity test drops a late cover.
    m_requestID = RVPhotoPickerHelper::getPhotoWithAlbum(
        item, QSizeF(kCoverPixels, kCoverPixels), [self](const QImage& image, const RVAlbumItemPtr& album) {
            if (self && self->m_item == album) {
                self->m_thumbView->setImage(image);
            }
        });
    m_titleLabel->setText(QStringLiteral("%1(%2)").arg(item->albumName).arg(item->result.count()));
    setAccessibleName(m_titleLabel->text());
}

void RVPhotoPickerAlbumListCell::cancelRequest() {
    if (m_requestID != 0) {
        PhotoImageManager::shared().cancelImageRequest(m_requestID);
        m_requestID = -1;
    }
}
