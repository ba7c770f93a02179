#include "RVMessageTemplate4Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "RVNoticeLinkArea.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVMessageTemplate4Cell::RVMessageTemplate4Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    setupContainerViews();
}

void RVMessageTemplate4Cell::setupContainerViews() {
    m_titleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(17), UIColorXXKit::textBlackColor());
    m_subTitleLabel = makeLabel(UIFontCustomFont::systemFontOfSize(15), UIColorXXKit::textBlackColor(), 0);
    m_expendView = makeLinkArea();
}

void RVMessageTemplate4Cell::configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) {
    RVBaseMessageCell::configMessageTypeItem(item);
    const QVariantMap data = item ? item->tplParamer : QVariantMap();
    m_expendView->configLink(item ? item->linkParamer : QVariantMap());
    RVNoticeCardText::fill(m_titleLabel, data.value(QStringLiteral("key_1")));
    RVNoticeCardText::fill(m_subTitleLabel, data.value(QStringLiteral("key_2")), 3);
    didBindNotice();
}

double RVMessageTemplate4Cell::layoutContainer(double width) {
    const double titleBottom = place(m_titleLabel, 14, 15, width - 28, 23);
    const double subBottom = place(m_subTitleLabel, 14, titleBottom + 12, width - 28);
    return place(m_expendView, 0, subBottom + 15, width, m_expendView->areaHeight());
}
