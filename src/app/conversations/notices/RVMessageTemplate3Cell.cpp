#include "RVMessageTemplate3Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "RVNoticeLinkArea.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVMessageTemplate3Cell::RVMessageTemplate3Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    setupContainerViews();
}

void RVMessageTemplate3Cell::setupContainerViews() {
    const QColor black = UIColorXXKit::textBlackColor();
    m_titleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(17), black);
    m_subTitleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(15), black, 0);
    m_tipLabel = makeLabel(UIFontCustomFont::systemFontOfSize(14), black);
    m_expendView = makeLinkArea();
}

void RVMessageTemplate3Cell::configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) {
    RVBaseMessageCell::configMessageTypeItem(item);
    const QVariantMap data = item ? item->tplParamer : QVariantMap();
    m_expendView->configLink(item ? item->linkParamer : QVariantMap());
    RVNoticeCardText::fill(m_titleLabel, data.value(QStringLiteral("key_1")));
    RVNoticeCardText::fill(m_subTitleLabel, data.value(QStringLiteral("key_2")), 3);
    RVNoticeCardText::fill(m_tipLabel, data.value(QStringLiteral("key_3")));
    didBindNotice();
}

double RVMessageTemplate3Cell::layoutContainer(double width) {
    const double inner = width - 28;
    const double titleBottom = place(m_titleLabel, 14, 15, inner, 23);
    const double subBottom = place(m_subTitleLabel, 14, titleBottom + 15, inner);
    const double tipBottom = place(m_tipLabel, 14, subBottom + 15, inner);
    return place(m_expendView, 0, tipBottom + 15, width, m_expendView->areaHeight());
}
