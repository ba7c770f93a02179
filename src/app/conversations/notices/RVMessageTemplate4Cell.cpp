/*
 * Builds the plainest of these cards, with a title and a text above the link area and no labels
 * beyond those of the base. Two keys fill it, and the layout runs from top to bottom.
 */
#include "RVMessageTemplate4Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVMessageTemplate4Cell::RVMessageTemplate4Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    makeTitleLabel(UIFontCustomFont::systemFontOfSize(17), UIColorXXKit::textBlackColor());
    makeSubTitleLabel(UIFontCustomFont::systemFontOfSize(15), UIColorXXKit::textBlackColor(), 0);
    makeLinkArea();
}

void RVMessageTemplate4Cell::fillTemplate(const QVariantMap& data) {
    RVNoticeCardText::fill(titleLabel(), data.value(QStringLiteral("key_1")));
    RVNoticeCardText::fill(subTitleLabel(), data.value(QStringLiteral("key_2")), 3);
}

double RVMessageTemplate4Cell::layoutContainer(double width) {
    const double titleBottom = place(titleLabel(), 14, 15, width - 28, 23);
    // The title ends at 15 + 23 = 38, so the text starts at 50; the link area follows 15 below
    // wherever the text ends.
    const double subBottom = place(subTitleLabel(), 14, titleBottom + 12, width - 28);
    return placeLinkArea(subBottom + 15, width);
}
