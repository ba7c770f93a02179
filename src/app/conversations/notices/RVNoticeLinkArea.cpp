/*
 * Lays out and fills the link strip at the bottom of a notice card. configLink() decides from the
 * link data whether the strip has a height and a text, but only records the height; the owner
 * reads areaHeight() and sizes the widget. That sizing triggers resizeEvent(), which places the
 * separator, text and arrow.
 */
#include "RVNoticeLinkArea.h"

#include "AttributedLabel.h"
#include "ImageAssets.h"
#include "RVNoticeCardText.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"

RVNoticeLinkArea::RVNoticeLinkArea(QWidget* parent)
    : QWidget(parent), m_separator(new QWidget(this)), m_expendLabel(new AttributedLabel(this)),
      m_arrow(new UIImageView(this)) {
    UIView::setBackgroundColor(m_separator, UIColorXXKit::colorWithHexString(QStringLiteral("e9e9e9")));
    m_expendLabel->setFont(UIFontCustomFont::systemFontOfSize(14));
    m_expendLabel->setTextColor(UIColorXXKit::textLightGrayColor());
    // This text and its grey colour last only until configLink() runs: both of its branches
    // replace the text, and fill() also sets the entry's colour.
    m_expendLabel->setText(QStringLiteral("立即查看"));
    const QImage arrow = ImageAssets::image(QStringLiteral("btn_notice_cell_right_normal"));
    m_arrow->setImage(arrow);
    // Picture pixels are divided by the pixel ratio to get the size in points that resizeEvent()
    // works with.
    m_arrowSize = (QSizeF(arrow.size()) / ImageAssets::kPixelRatio).toSize();
}

void RVNoticeLinkArea::configLink(const QVariantMap& linkParamer, double lineSpace) {
    // Any key is enough to open the area. Data without "link_title" still gives 48, with an empty
    // text and the fallback colour.
    if (!linkParamer.isEmpty()) {
        m_areaHeight = kLinkHeight;
        RVNoticeCardText::fill(m_expendLabel, linkParamer.value(QStringLiteral("link_title")), lineSpace);
    } else {
        m_areaHeight = 0;
        m_expendLabel->setText({});
    }
    setVisible(m_areaHeight > 0);
}

void RVNoticeLinkArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_separator->setGeometry(14, 0, std::max(0, w - 28), 1);
    const QSize arrow = m_arrowSize;
    const int labelHeight = m_expendLabel->heightForWidth(std::max(0, w - 28 - arrow.width()));
    const int centreY = h / 2 - 2;
    const int labelWidth = std::max(0, w - 14 - 14 - arrow.width() - 8);
    m_expendLabel->setGeometry(14, centreY - labelHeight / 2, labelWidth, labelHeight);
    m_arrow->setGeometry(w - 14 - arrow.width(), centreY - arrow.height() / 2, arrow.width(), arrow.height());
}
