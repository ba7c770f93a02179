/*
 * Builds, fills and lays out a card with two columns of figures between a title and a closing
 * text. The constructor makes the labels once; fillTemplate then writes key_1 to key_6 into them,
 * and layoutContainer places them from top to bottom, ending with the link area.
 */
#include "RVMessageTemplate1Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVMessageTemplate1Cell::RVMessageTemplate1Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    const QColor black = UIColorXXKit::textBlackColor();
    const QColor darkGray = UIColorXXKit::textDarkGrayColor();
    makeTitleLabel(UIFontCustomFont::systemFontOfSize(17), black);
    m_orderAmountLabel = makeLabel(UIFontCustomFont::kxRegularOfSize(19), black);
    m_tipLabel1 = makeLabel(UIFontCustomFont::systemFontOfSize(14), darkGray);
    m_offAmountLabel = makeLabel(UIFontCustomFont::kxRegularOfSize(19), black);
    // The right column ends at the card's right margin, so its text is aligned to that side.
    m_offAmountLabel->setAlignment(Qt::AlignRight);
    m_tipLabel2 = makeLabel(UIFontCustomFont::systemFontOfSize(14), darkGray);
    m_tipLabel2->setAlignment(Qt::AlignRight);
    makeSubTitleLabel(UIFontCustomFont::systemFontOfSize(14), black);
    makeLinkArea();
}

void RVMessageTemplate1Cell::fillTemplate(const QVariantMap& data) {
    RVNoticeCardText::fill(titleLabel(), data.value(QStringLiteral("key_1")));
    RVNoticeCardText::fill(m_orderAmountLabel, data.value(QStringLiteral("key_2")));
    RVNoticeCardText::fill(m_tipLabel1, data.value(QStringLiteral("key_3")));
    RVNoticeCardText::fill(m_offAmountLabel, data.value(QStringLiteral("key_4")));
    RVNoticeCardText::fill(m_tipLabel2, data.value(QStringLiteral("key_5")));
    RVNoticeCardText::fill(subTitleLabel(), data.value(QStringLiteral("key_6")));
}

double RVMessageTemplate1Cell::layoutContainer(double width) {
    const double inner = width - 28;
    const double half = inner / 2;
    place(titleLabel(), 14, 15, inner, 22);
    // For a width of 348, inner is 320 and half is 160. The amount runs from 55 to 76 and the tip
    // from 78 to 96.
    const double amountBottom = place(m_orderAmountLabel, 14, 15 + 22 + 18, half, 21);
    const double tipBottom = place(m_tipLabel1, 14, amountBottom + 2, half, 18);
    // Stepping back by the label's own height gives the top of the left column again, 76 - 21 =
    // 55, so the two columns stay level.
    place(m_offAmountLabel, 14 + half, amountBottom - 21, half, 21);
    place(m_tipLabel2, 14 + half, tipBottom - 18, half, 18);
    const double subBottom = place(subTitleLabel(), 14, tipBottom + 16, inner, 18);
    return placeLinkArea(subBottom + 15, width);
}
