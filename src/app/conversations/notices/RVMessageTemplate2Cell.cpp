/*
 * Builds a card with a picture across the top, followed by a title, a text and the link area.
 * fillTemplate starts the picture load from the address in key_1, and layoutContainer sizes the
 * picture from the card width and cuts its outline to match.
 */
#include "RVMessageTemplate2Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QPainterPath>
#include <QRegion>
#include <QUrl>

namespace {

// The picture's outline: a rectangle whose two top corners are curved.
QRegion topRoundedRegion(QSize size, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // This rounds all four corners; the plain rectangle added next starts one radius down and
    // squares the lower two again.
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    path.addRect(QRectF(0, radius, size.width(), size.height() - radius));
    // One outline first: a fill polygon of two overlapping shapes joins them into a sliver.
    return QRegion(path.simplified().toFillPolygon().toPolygon());
}

} // namespace

RVMessageTemplate2Cell::RVMessageTemplate2Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    m_picView = new UIImageView(container());
    m_picView->setContentMode(UIViewContentMode::ScaleToFill);
    makeTitleLabel(UIFontCustomFont::systemFontOfSize(17), UIColorXXKit::textBlackColor());
    makeSubTitleLabel(UIFontCustomFont::systemFontOfSize(15), UIColorXXKit::textBlackColor(), 0);
    makeLinkArea();
}

void RVMessageTemplate2Cell::fillTemplate(const QVariantMap& data) {
    const QUrl pictureUrl(RVNoticeCardText::text(data.value(QStringLiteral("key_1"))));
    // Cells are reused, so the earlier load is cancelled and its picture cleared before the new
    // address is looked at.
    m_picView->cancelCurrentImageLoad();
    m_picView->setImage({});
    // QUrl also accepts relative text as valid, so the scheme is checked as well.
    if (pictureUrl.isValid() && !pictureUrl.scheme().isEmpty()) {
        m_picView->setImageWithURL(pictureUrl);
    }
    RVNoticeCardText::fill(titleLabel(), data.value(QStringLiteral("key_2")));
    RVNoticeCardText::fill(subTitleLabel(), data.value(QStringLiteral("key_3")), 3);
}

double RVMessageTemplate2Cell::layoutContainer(double width) {
    const double pictureWidth = width - 4;
    // A width of 339 leaves 335 for the picture, which makes it 145 high.
    const double pictureBottom = place(m_picView, 2, 2, pictureWidth, pictureWidth * kPictureRatio);
    // Built from the placed size, so it has to follow place and be made anew at each layout.
    m_picView->setMask(topRoundedRegion(m_picView->size(), 5));
    const double titleBottom = place(titleLabel(), 14, pictureBottom + 15, width - 28, 23);
    const double subBottom = place(subTitleLabel(), 14, titleBottom + 12, width - 28);
    return placeLinkArea(subBottom + 15, width);
}
