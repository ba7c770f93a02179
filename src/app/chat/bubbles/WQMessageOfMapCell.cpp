/*
 * Draws a location message as a card with two text lines above a static map picture. The
 * constructor builds the views once; each configure then runs the base class's configure, sets the
 * side-dependent constraints, fills in the texts and finally asks for the picture. The picture
 * comes straight from the disk cache when it can, and otherwise through the image view's own
 * loading with a placeholder. A null message ends the configure after the base call.
 */
#include "WQMessageOfMapCell.h"

#include "ConstraintMaker.h"
#include "ImageAssets.h"
#include "ImageLoader.h"
#include "RVMessageItem.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "WQStaticMapURL.h"
#include "WQStretchableImageView.h"
#include "WidgetColors.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>

namespace {

// The map's shape: 223 x 80 with its two bottom corners rounded to the card's radius.
QRegion mapMask() {
    // The mask is in the picture view's own coordinates and does not follow kBubbleWidth or the
    // offsets in layoutForSide, so a change to either has to be matched here. Each curve spans
    // kRadius on both edges: the right edge runs down to 80 - 4 = 76, then bends to x = 223 - 4 =
    // 219 on the bottom edge.
    constexpr double kRadius = 4;
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(223, 0);
    path.lineTo(223, WQMessageOfMapCell::kMapHeight - kRadius);
    path.quadTo(223, WQMessageOfMapCell::kMapHeight, 223 - kRadius, WQMessageOfMapCell::kMapHeight);
    path.lineTo(kRadius, WQMessageOfMapCell::kMapHeight);
    path.quadTo(0, WQMessageOfMapCell::kMapHeight, 0, WQMessageOfMapCell::kMapHeight - kRadius);
    path.closeSubpath();
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

WQMessageOfMapCell::WQMessageOfMapCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                       QWidget* parent)
    : WQBaseMessageCell(style, reuseIdentifier, parent) {
    QWidget* bubble = messageBackgroudView();
    m_locationLabel = makeLabel(bubble, 16, UIColorXXKit::textBlackColor());
    m_locationDetailLabel = makeLabel(bubble, 12, UIColorXXKit::textDarkGrayColor());
    m_contentImageView = new UIImageView(ImageAssets::image(kPlaceholderImage), bubble);
    m_contentImageView->setBackgroundColor(Qt::white);
    m_contentImageView->setMask(mapMask());
    m_contentCenterView = new UIImageView(ImageAssets::image(QStringLiteral("icon_message_cell_map_center")),
                                          m_contentImageView);
    // Presses fall through to the bubble underneath. The pin needs no entry of its own, since the
    // attribute also covers the children of the picture view.
    for (QWidget* view :
         std::initializer_list<QWidget*>{m_locationLabel, m_locationDetailLabel, m_contentImageView}) {
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    makeConstraints(m_contentCenterView, [](ConstraintMaker& make) {
        make.size().equalTo(QSize(22, 36));
        make.center().equalToSuperview();
    });
    layoutForSide();
}

// Remakes the constraints because a reused row can switch sides, and the old side's offsets must
// go. The insets differ but their sum does not: 12 + 18 and 15 + 15 both leave 227 - 30 = 197
// points for the texts.
void WQMessageOfMapCell::layoutForSide() {
    const bool mine = isMyMessage();
    const int left = mine ? 12 : 15;
    const int right = mine ? 18 : 15;
    remakeConstraints(m_locationLabel, [left, right](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(9);
        make.height().equalTo(19);
        make.left().equalToSuperview().offset(left);
        make.right().equalToSuperview().offset(-right);
    });
    remakeConstraints(m_locationDetailLabel, [this, right](ConstraintMaker& make) {
        make.left().equalTo(m_locationLabel, ConstraintAttribute::Left);
        make.top().equalTo(m_locationLabel, ConstraintAttribute::Bottom).offset(3);
        make.height().equalTo(15);
        make.right().equalToSuperview().offset(-right);
    });
    remakeConstraints(m_contentImageView, [mine](ConstraintMaker& make) {
        make.height().equalTo(kMapHeight);
        make.bottom().equalToSuperview();
        make.left().equalToSuperview().offset(mine ? 0 : 4.5);
        make.right().equalToSuperview().offset(mine ? -3 : 0);
    });
}

void WQMessageOfMapCell::configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                                qint64 chatType, bool isEditing) {
    WQBaseMessageCell::configChateMessageCell(message, msgIndexPath, chatType, isEditing);
    if (!message) {
        return;
    }
    layoutForSide();
    layoutBubbleBesideAvatar(kBubbleWidth);
    m_locationLabel->setText(message->content);
    m_locationDetailLabel->setText(message->filename);
    const QString place = message->content.isEmpty() ? QStringLiteral("位置") : message->content;
    setBubbleAccessibleName(message->filename.isEmpty() ? place
                                                        : place + QLatin1Char(' ') + message->filename);
    loadMapPicture();
}

// Needs a bound message, as it reads message() without a check; the configure calls it after its
// null test.
void WQMessageOfMapCell::loadMapPicture() {
    const QUrl url = WQStaticMapURL::urlForCoordinate(message()->longitude, message()->latitude);
    ImageLoader& loader = ImageLoader::shared();
    // A map on disk shows during the configure, so fast scrolling never flashes the placeholder.
    if (loader.imageFromMemoryCache(url).isNull() && loader.diskImageExistsForURL(url)) {
        // Data that does not decode gives a null image and falls through to the ordinary load
        // below.
        const QImage onDisk = QImage::fromData(loader.diskDataForURL(url));
        if (!onDisk.isNull()) {
            // A load begun for the row's previous message could otherwise finish later and replace
            // this map.
            m_contentImageView->cancelCurrentImageLoad();
            m_contentImageView->setImage(onDisk);
            return;
        }
    }
    m_contentImageView->setImageWithURL(url, ImageAssets::image(kPlaceholderImage));
}
