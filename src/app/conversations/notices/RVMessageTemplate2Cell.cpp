#include "RVMessageTemplate2Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "RVNoticeLinkArea.h"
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
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    path.addRect(QRectF(0, radius, size.width(), size.height() - radius));
    // One outline first: a fill polygon of two overlapping shapes joins them into a sliver.
    return QRegion(path.simplified().toFillPolygon().toPolygon());
}

} // namespace

RVMessageTemplate2Cell::RVMessageTemplate2Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    setupContainerViews();
}

void RVMessageTemplate2Cell::setupContainerViews() {
    m_picView = new UIImageView(container());
    m_picView->setContentMode(UIViewContentMode::ScaleToFill);
    m_titleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(17), UIColorXXKit::textBlackColor());
    m_subTitleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(15), UIColorXXKit::textBlackColor(), 0);
    m_expendView = makeLinkArea();
}

void RVMessageTemplate2Cell::configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) {
    RVBaseMessageCell::configMessageTypeItem(item);
    const QVariantMap data = item ? item->tplParamer : QVariantMap();
    m_expendView->configLink(item ? item->linkParamer : QVariantMap());
    const QUrl pictureUrl(RVNoticeCardText::text(data.value(QStringLiteral("key_1"))));
    m_picView->cancelCurrentImageLoad();
    m_picView->setImage({});
    if (pictureUrl.isValid() && !pictureUrl.scheme().isEmpty()) {
        m_picView->setImageWithURL(pictureUrl);
    }
    RVNoticeCardText::fill(m_titleLabel, data.value(QStringLiteral("key_2")));
    RVNoticeCardText::fill(m_subTitleLabel, data.value(QStringLiteral("key_3")), 3);
    didBindNotice();
}

double RVMessageTemplate2Cell::layoutContainer(double width) {
    const double pictureWidth = width - 4;
    const double pictureBottom = place(m_picView, 2, 2, pictureWidth, pictureWidth * kPictureRatio);
    m_picView->setMask(topRoundedRegion(m_picView->size(), 5));
    const double titleBottom = place(m_titleLabel, 14, pictureBottom + 15, width - 28, 23);
    const double subBottom = place(m_subTitleLabel, 14, titleBottom + 12, width - 28);
    return place(m_expendView, 0, subBottom + 15, width, m_expendView->areaHeight());
}
