/*
 * Builds a card around one large figure, with its kind below it and a title and closing text on
 * either side. The constructor sets the centring once, fillTemplate writes key_1 to key_4, and
 * layoutContainer stacks the labels with fixed heights.
 */
#include "RVMessageTemplate5Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVMessageTemplate5Cell::RVMessageTemplate5Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    const QColor black = UIColorXXKit::textBlackColor();
    makeTitleLabel(UIFontCustomFont::systemFontOfSize(17), black);
    m_amountLabel = makeLabel(UIFontCustomFont::kxRegularOfSize(26), black);
    m_amountLabel->setAlignment(Qt::AlignHCenter);
    m_typeLabel = makeLabel(UIFontCustomFont::systemFontOfSize(14), UIColorXXKit::textDarkGrayColor());
    m_typeLabel->setAlignment(Qt::AlignHCenter);
    makeSubTitleLabel(UIFontCustomFont::systemFontOfSize(14), black);
    makeLinkArea();
}

void RVMessageTemplate5Cell::fillTemplate(const QVariantMap& data) {
    RVNoticeCardText::fill(titleLabel(), data.value(QStringLiteral("key_1")));
    RVNoticeCardText::fill(m_amountLabel, data.value(QStringLiteral("key_2")));
    RVNoticeCardText::fill(m_typeLabel, data.value(QStringLiteral("key_3")));
    RVNoticeCardText::fill(subTitleLabel(), data.value(QStringLiteral("key_4")));
}

double RVMessageTemplate5Cell::layoutContainer(double width) {
    const double inner = width - 28;
    // The heights are fixed, so the edges are the same for each width: title 15 to 38, amount 52
    // to 81, kind 83 to 100, closing text 121 to 138, and the link area from 153.
    const double titleBottom = place(titleLabel(), 14, 15, inner, 23);
    // Centred over the whole card width, whatever their length.
    const double amountBottom = place(m_amountLabel, 14, titleBottom + 14, inner, 29);
    const double typeBottom = place(m_typeLabel, 14, amountBottom + 2, inner, 17);
    const double subBottom = place(subTitleLabel(), 14, typeBottom + 21, inner, 17);
    return placeLinkArea(subBottom + 15, width);
}
