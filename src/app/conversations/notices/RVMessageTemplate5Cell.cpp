#include "RVMessageTemplate5Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "RVNoticeLinkArea.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVMessageTemplate5Cell::RVMessageTemplate5Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    setupContainerViews();
}

void RVMessageTemplate5Cell::setupContainerViews() {
    const QColor black = UIColorXXKit::textBlackColor();
    m_titleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(17), black);
    m_amountLabel = makeLabel(UIFontCustomFont::kxRegularOfSize(26), black);
    m_amountLabel->setAlignment(Qt::AlignHCenter);
    m_typeLabel = makeLabel(UIFontCustomFont::systemFontOfSize(14), UIColorXXKit::textDarkGrayColor());
    m_typeLabel->setAlignment(Qt::AlignHCenter);
    m_subTitleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(14), black);
    m_expendView = makeLinkArea();
}

void RVMessageTemplate5Cell::configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) {
    RVBaseMessageCell::configMessageTypeItem(item);
    const QVariantMap data = item ? item->tplParamer : QVariantMap();
    m_expendView->configLink(item ? item->linkParamer : QVariantMap());
    RVNoticeCardText::fill(m_titleLabel, data.value(QStringLiteral("key_1")));
    RVNoticeCardText::fill(m_amountLabel, data.value(QStringLiteral("key_2")));
    RVNoticeCardText::fill(m_typeLabel, data.value(QStringLiteral("key_3")));
    RVNoticeCardText::fill(m_subTitleLabel, data.value(QStringLiteral("key_4")));
    didBindNotice();
}

double RVMessageTemplate5Cell::layoutContainer(double width) {
    const double inner = width - 28;
    const double titleBottom = place(m_titleLabel, 14, 15, inner, 23);
    // Centred over the whole card width, whatever their length.
    const double amountBottom = place(m_amountLabel, 14, titleBottom + 14, inner, 29);
    const double typeBottom = place(m_typeLabel, 14, amountBottom + 2, inner, 17);
    const double subBottom = place(m_subTitleLabel, 14, typeBottom + 21, inner, 17);
    return place(m_expendView, 0, subBottom + 15, width, m_expendView->areaHeight());
}
