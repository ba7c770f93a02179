/*
 * Draws one grid tile from a picker item and runs the two loads it may need, the thumbnail and the
 * iCloud fetch. configPicListCell binds an item and derives marks, veils and selection circle from
 * it; the overlay only paints flags held by the tile, so a changed flag needs an update of the
 * overlay. Tiles are reused while loads run, so each load callback first tests that the tile still
 * exists and still shows the item asked for. The picked and unreadable states live on the item,
 * not on the tile. setPlace has to run before configPicListCell, which builds the accessible name
 * last.
 */
#include "RVPhotoPickerPicListCell.h"

#include "ImageAssets.h"
#include "RVDownloadProgressView.h"
#include "RVPhotoPickerHelper.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerPicListCellDelegate.h"
#include "RVPopScaleView.h"
#include "UIImageView.h"
#include "UIViewController.h"
#include "UIViewHUD.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

namespace {

// Taller than the 18-pixel label placed in resizeEvent, so the shade starts above the text.
constexpr int kBottomBandHeight = 25;
constexpr double kLivePreviewScale = 1.5;
// Dark enough for the white tick circle to stand out on it.
const QColor kUnreadableBackground(0xB4, 0xB4, 0xB4);

} // namespace

// The overlay above the thumbnail: the dark band behind the kind mark and the two veils.
class RVPhotoPickerPicListCell::Overlay : public QWidget {
public:
    // Transparent to the mouse together with its children, so a press on the selection circle
    // reaches the tile below instead of stopping here.
    explicit Overlay(RVPhotoPickerPicListCell* cell, QWidget* parent) : QWidget(parent), m_cell(cell) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Later fills cover earlier ones: the opaque grey of an unreadable picture comes last and
    // hides the band and both veils. The icon, label and circle are child widgets, so Qt paints
    // them above all of this.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_cell->m_bottomMaskShown) {
            const QRectF band(0, height() - kBottomBandHeight, width(), kBottomBandHeight);
            QLinearGradient gradient(band.topLeft(), band.bottomLeft());
            // On a tile 100 high the band runs from 75 to 100: clear down to 78.75, then darkening
            // to 35% black at 97.5.
            gradient.setColorAt(0.15, QColor::fromRgbF(0, 0, 0, 0));
            gradient.setColorAt(0.9, QColor::fromRgbF(0, 0, 0, 0.35));
            painter.fillRect(band, gradient);
        }
        if (m_cell->m_iCloudMarkShown) {
            painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.3));
        }
        if (m_cell->m_unableMaskShown) {
            painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.5));
        }
        if (m_cell->isUnreadableShown()) {
            // Grey with a broken picture, where a white tile would pass for a white picture and
            // hide the white tick circle.
            painter.fillRect(rect(), kUnreadableBackground);
            const QImage mark = ImageAssets::image(QStringLiteral("icon_photo_picker_unreadable"));
            const QSizeF size = mark.deviceIndependentSize();
            painter.drawImage(
                QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), mark);
        }
    }

private:
    RVPhotoPickerPicListCell* m_cell;
};

// Siblings stack in the order they are created: picture, overlay, then progress view on top. The
// icon, label and circle are parented to the overlay, so the overlay must be initialised before
// them, which the member order in the header ensures. Nothing is placed here; resizeEvent does
// that.
RVPhotoPickerPicListCell::RVPhotoPickerPicListCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent), m_imageView(new UIImageView(contentView())),
      m_maskView(new Overlay(this, contentView())), m_iCloudIcon(new UIImageView(m_maskView)),
      m_stateLb(new QLabel(m_maskView)), m_selectStatusView(new RVPopScaleView(m_maskView)),
      m_downloadView(new RVDownloadProgressView(contentView())) {
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_iCloudIcon->setImage(ImageAssets::image(QStringLiteral("icon_photoPicker_icloud@2x.png")));
    m_iCloudIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_iCloudIcon->hide();
    m_stateLb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = m_stateLb->font();
    small.setPixelSize(12);
    m_stateLb->setFont(small);
    QPalette palette = m_stateLb->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_stateLb->setPalette(palette);
    m_stateLb->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stateLb->hide();
    QFont number = font();
    number.setPixelSize(14);
    m_selectStatusView->setTextFont(number);
    m_selectStatusView->setImage(ImageAssets::image(QStringLiteral("icon_photo_picker_status_normal")));
    m_downloadView->hide();
}

// The item can outlive the tile, so its visible flag is cleared here; the grid screen reads that
// flag before it reloads a fetched item.
RVPhotoPickerPicListCell::~RVPhotoPickerPicListCell() {
    if (m_photoItem) {
        m_photoItem->dateCellIsVisible = false;
    }
}

// The corner marks are placed from the right edge. At a width of 90 the iCloud icon spans 65 to 87
// and the circle 68 to 88.
void RVPhotoPickerPicListCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    const QRect all = contentView()->rect();
    m_imageView->setGeometry(all);
    m_maskView->setGeometry(all);
    m_downloadView->setGeometry(all);
    m_iCloudIcon->setGeometry(all.width() - 3 - 22, 3, 22, 16);
    m_stateLb->setGeometry(0, all.height() - 18, all.width() - 4, 18);
    m_selectStatusView->setGeometry(all.width() - 2 - 20, 2, 20, 20);
}

void RVPhotoPickerPicListCell::setPlace(int place, int count) {
    m_place = place;
    m_count = count;
}

// Binds the item and rebuilds the whole look of the tile, since a reused tile still carries the
// marks of its last item. The item is stored before the picture is requested, because the
// callbacks compare against it.
void RVPhotoPickerPicListCell::configPicListCell(const RVPhotoItemPtr& item, unsigned selectedStatus,
                                                 unsigned selectedViewStatusType) {
    m_photoItem = item;
    m_imageView->setImage(QImage());
    m_imageView->setImage(item->thumbPhoto);
    QPointer<RVPhotoPickerPicListCell> self(this);
    // Earlier requests keep running; the identity test drops what they deliver. A picture that
    // could not be read is asked again: its mount may answer now.
    m_requestID = RVPhotoPickerHelper::getPhotoImage(
        item,
        [self](const QImage& image, const RVPhotoItemPtr& asked) {
            if (self && self->m_photoItem == asked) {
                self->m_imageView->setImage(image);
                self->setUnreadable(false);
            }
        },
        [self](const RVPhotoItemPtr& asked) {
            if (self && self->m_photoItem == asked) {
                self->setUnreadable(true);
            }
        });
    // The type is tested before the subtype, so a GIF or live photo gets its own mark and the
    // duration is left to the remaining videos. One flag drives both the label and the dark band,
    // which therefore appear and vanish together.
    if (item->type == RVPhotoItem::kGif) {
        m_stateLb->setText(QStringLiteral("GIF"));
        m_bottomMaskShown = true;
    } else if (item->type == RVPhotoItem::kLivePhoto) {
        m_stateLb->setText(QStringLiteral("Live"));
        m_bottomMaskShown = true;
    } else if (item->subType == RVPhotoItem::kSubTypeVideo) {
        m_stateLb->setText(item->videoTime());
        m_bottomMaskShown = true;
    } else {
        m_bottomMaskShown = false;
    }
    m_stateLb->setVisible(m_bottomMaskShown);
    configSelectedStatus(item->selected, selectedViewStatusType);
    setICloudMarkShown(item->isICloud);
    // Only unpicked items are veiled, so a picked one can still be seen and unpicked. Under
    // kOnlyPhotos, for instance, an unpicked video gets the white veil while photos stay clear.
    switch (selectedStatus) {
    case RVPhotoPickerManager::kFull:
        m_unableMaskShown = !item->selected;
        break;
    case RVPhotoPickerManager::kOnlyPhotos:
        m_unableMaskShown = !item->selected && item->subType != RVPhotoItem::kSubTypePhoto;
        break;
    case RVPhotoPickerManager::kOnlyVideos:
        m_unableMaskShown = !item->selected && item->subType != RVPhotoItem::kSubTypeVideo;
        break;
    default:
        m_unableMaskShown = false;
        break;
    }
    m_maskView->update();
    // cancelRequest stops the fetch when a tile scrolls away, so an item still marked as
    // downloading has its fetch started again here, with the bar set to the last known progress
    // first.
    if (item->iCloudDownloading && item->isICloud) {
        m_downloadView->setProgress(item->iCloudProgress);
        startRequestICloudAsset();
    } else {
        // The item no longer counts as an iCloud item, so a leftover downloading flag is cleared.
        if (item->iCloudDownloading) {
            item->iCloudDownloading = false;
        }
        m_downloadView->hide();
    }
    updateAccessibleName();
}

// The circle is hidden on all tiles for view type 2, on videos for type 1, and on iCloud items
// whatever the type. A hidden circle is not updated; it is brought up to date by the next call
// that shows it.
void RVPhotoPickerPicListCell::configSelectedStatus(bool selected, unsigned selectedViewStatusType) {
    const bool hidden =
        selectedViewStatusType == 2 ||
        (selectedViewStatusType == 1 && m_photoItem && m_photoItem->subType == RVPhotoItem::kSubTypeVideo) ||
        (m_photoItem && m_photoItem->isICloud);
    m_selectStatusView->setVisible(!hidden);
    if (!hidden) {
        configSelectedStatus(selected);
    }
}

// The number comes from the item, so the item must be added to the manager's selection before this
// is called. The pop animation also runs when an already picked tile is configured again, not just
// on the tap.
void RVPhotoPickerPicListCell::configSelectedStatus(bool selected) {
    if (!selected) {
        m_selectStatusView->setImage(ImageAssets::image(QStringLiteral("icon_photo_picker_status_normal")));
        m_selectStatusView->setTextHidden(true);
    } else {
        m_selectStatusView->setText(m_photoItem ? m_photoItem->selectIndexStr : QString());
        m_selectStatusView->setTextHidden(false);
        // With the manager gone the number keeps the colour it had.
        if (const auto manager = m_manager.lock()) {
            m_selectStatusView->setTextColor(manager->configuration()->badgeNumColor());
        }
        m_selectStatusView->setImage(ImageAssets::image(QStringLiteral("icon_photo_picker_status_selected")));
        m_selectStatusView->pop();
    }
    updateAccessibleName();
}

// The veil is painted from the flag and the icon is a widget of its own; both change here so that
// they cannot disagree.
void RVPhotoPickerPicListCell::setICloudMarkShown(bool shown) {
    m_iCloudMarkShown = shown;
    m_iCloudIcon->setVisible(shown);
    m_maskView->update();
}

// Swaps the iCloud mark for the progress view and starts the fetch that fits the item's kind. A
// failure goes to downloadError, which puts the mark back.
void RVPhotoPickerPicListCell::startRequestICloudAsset() {
    if (!m_photoItem) {
        return;
    }
    m_downloadView->show();
    m_downloadView->raise();
    m_downloadView->startAnima();
    setICloudMarkShown(false);
    QPointer<RVPhotoPickerPicListCell> self(this);
    auto current = [self](const RVPhotoItemPtr& item) { return self && self->m_photoItem == item; };
    auto start = [self, current](const RVPhotoItemPtr& item, int id) {
        if (current(item)) {
            self->m_downloadView->show();
            self->m_iCloudRequestID = id;
        }
    };
    auto progress = [self, current](const RVPhotoItemPtr& item, double fraction) {
        if (current(item)) {
            self->m_downloadView->show();
            self->m_downloadView->setProgress(fraction);
        }
    };
    // The progress view is not hidden here. The delegate reloads the tile, and configPicListCell
    // hides the view once the item is no longer both downloading and in iCloud.
    auto finished = [self, current](const RVPhotoItemPtr& item) {
        if (!current(item)) {
            return;
        }
        self->m_downloadView->setProgress(1.0);
        self->updateAccessibleName();
        if (self->m_delegate) {
            self->m_delegate->picListCellRequestICloudAssetComplete(self);
        }
    };
    auto failed = [self, current](const RVPhotoItemPtr& item, const PhotoRequestInfo& info) {
        if (current(item)) {
            self->downloadError(info);
        }
    };
    const RVPhotoItemPtr& item = m_photoItem;
    // The three requests deliver different payloads, which the small lambdas drop: the tile only
    // needs to know that the fetch has ended. GIFs go through the last branch, as image data.
    if (item->type == RVPhotoItem::kVideo) {
        m_iCloudRequestID = RVPhotoPickerHelper::getAVAssetWithModel(
            item, start, progress, [finished](const RVPhotoItemPtr& i, const auto&) { finished(i); }, failed);
    } else if (item->type == RVPhotoItem::kLivePhoto) {
        // A preview size of 200 by 300 asks for 300 by 450.
        const QSizeF size = item->previewViewSize() * kLivePreviewScale;
        m_iCloudRequestID = RVPhotoPickerHelper::getLivePhotoWithModel(
            item, size, start, progress, [finished](const RVPhotoItemPtr& i, const QImage&) { finished(i); },
            failed);
    } else {
        m_iCloudRequestID = RVPhotoPickerHelper::getImageDataWithModel(
            item, start, progress,
            [finished](const RVPhotoItemPtr& i, const QByteArray&, int) { finished(i); }, failed);
    }
}

// An id of 0 means that nothing was requested yet; a cancelled request is marked with -1.
void RVPhotoPickerPicListCell::cancelRequest() {
    m_imageView->cancelCurrentImageLoad();
    if (m_requestID != 0) {
        PhotoImageManager::shared().cancelImageRequest(m_requestID);
        m_requestID = -1;
    }
    if (m_iCloudRequestID != 0) {
        PhotoImageManager::shared().cancelImageRequest(m_iCloudRequestID);
        m_iCloudRequestID = -1;
    }
}

// A cancelled fetch ends silently; other failures show a message on the window. The mark is read
// back from the item, which may have become local meanwhile.
void RVPhotoPickerPicListCell::downloadError(const PhotoRequestInfo& info) {
    if (!info.cancelled) {
        rv_showError(UIWindow::keyWindow(), kDownloadFailedText, kDownloadFailedDuration);
    }
    m_downloadView->hide();
    m_downloadView->resetState();
    setICloudMarkShown(m_photoItem && m_photoItem->isICloud);
}

void RVPhotoPickerPicListCell::setSelected(bool) {
    showPicked();
}

// Brings the selected state of the base class in line with the item and announces it to screen
// readers only when it really changes.
void RVPhotoPickerPicListCell::showPicked() {
    const bool picked = m_photoItem && m_photoItem->selected;
    if (picked == isSelected()) {
        return;
    }
    // The base version is called by name: the override in this class leads back here and would
    // recurse without end.
    UICollectionViewCell::setSelected(picked);
    QAccessible::State changed;
    // This names which state changed, not its new value, so it is true for unpicking as well.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// Builds the spoken name from parts. The third of 40 tiles, a GIF without a valid date that was
// picked second, reads "GIF，3/40，已选择第2张". Without an item the old name stays.
void RVPhotoPickerPicListCell::updateAccessibleName() {
    showPicked();
    if (!m_photoItem) {
        return;
    }
    QString name;
    switch (m_photoItem->type) {
    case RVPhotoItem::kGif:
        name = QStringLiteral("GIF");
        break;
    case RVPhotoItem::kLivePhoto:
        name = QStringLiteral("实况照片");
        break;
    case RVPhotoItem::kVideo:
    case RVPhotoItem::kCameraVideo:
        name = QStringLiteral("视频 %1").arg(m_photoItem->videoTime());
        break;
    default:
        name = QStringLiteral("照片");
        break;
    }
    // Its place and date tell it from the others, which a reader would hear alike.
    if (m_place > 0) {
        name += QStringLiteral("，%1/%2").arg(m_place).arg(m_count);
    }
    if (m_photoItem->asset && m_photoItem->asset->creationDate.isValid()) {
        name += QStringLiteral("，") +
                m_photoItem->asset->creationDate.toLocalTime().toString(QStringLiteral("yyyy年M月d日 HH:mm"));
    }
    if (m_photoItem->isICloud) {
        name += QStringLiteral("，在iCloud中");
    }
    if (isUnreadableShown()) {
        name += QStringLiteral("，无法读取");
    }
    if (m_photoItem->selected) {
        name += QStringLiteral("，已选择第%1张").arg(m_photoItem->selectIndexStr);
    }
    setAccessibleName(name);
}

bool RVPhotoPickerPicListCell::isUnreadableShown() const {
    return m_photoItem && m_photoItem->unreadable;
}

// An unchanged state returns early, which saves a repaint and a renaming. When the state is
// cleared, the caller has already set the new picture.
void RVPhotoPickerPicListCell::setUnreadable(bool unreadable) {
    if (!m_photoItem || m_photoItem->unreadable == unreadable) {
        return;
    }
    m_photoItem->unreadable = unreadable;
    if (unreadable) {
        m_imageView->setImage(QImage());
    }
    m_maskView->update();
    updateAccessibleName();
}
