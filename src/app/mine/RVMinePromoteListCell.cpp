/*
 * Draws one promoted member as a fixed-height row of avatar, name, order line and arrow. The
 * constructor makes the subviews once, configList fills them for each item, and layoutContentView
 * places them by hand from the content width. The order line is built by a static function, so the
 * member's order screen can show the same text without a cell.
 */
#include "RVMinePromoteListCell.h"

#include "AttributedLabel.h"
#include "DecimalText.h"
#include "ImageAssets.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

RVMinePromoteListCell::RVMinePromoteListCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    QWidget* content = contentView();
    m_avatarView = new UIImageView(content);
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_avatarView->setCornerRadius(24);
    m_nameLabel =
        RVMineViews::label(content, UIFontCustomFont::systemFontOfSize(16), UIColorXXKit::textBlackColor());
    m_infoLabel = new AttributedLabel(content);
    m_indicatorView =
        new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")), content);
}

// Joins up to two runs, each styled by the font and colour calls after its append. With 3 orders,
// "12.50" earned and "2" lapsed it reads 已下单3单，奖金¥12.5，已失效¥2.
AttributedString RVMinePromoteListCell::summaryText(const RVMinePromoteListItem& item) {
    AttributedStringBuilder builder;
    builder
        .append(QStringLiteral("已下单%1单，奖金¥%2")
                    .arg(item.total_order)
                    .arg(RVMineViews::displayAmount(item.total_amount)))
        .font(UIFontCustomFont::kxRegularOfSize(12))
        .color(UIColorXXKit::textDarkGrayColor());
    // The test is made on the decimal text itself, so a lapsed amount of zero adds no second run.
    if (DecimalText::isPositive(item.amount_invalid)) {
        builder.append(QStringLiteral("，已失效¥%1").arg(RVMineViews::displayAmount(item.amount_invalid)))
            .font(UIFontCustomFont::kxRegularOfSize(12))
            .color(UIColorXXKit::textLightGrayColor());
    }
    return builder.build();
}

void RVMinePromoteListCell::configList(const RVMinePromoteListItem& item) {
    m_avatarView->setImageWithURL(QUrl(item.headimg), RVMineViews::placeholderImage());
    m_nameLabel->setText(item.nickname);
    // Cells are reused, so both branches set the text and the arrow's visibility; leaving either
    // out would show what the previous member left behind.
    if (item.total_order <= 0) {
        m_infoLabel->setAttributedText(AttributedStringBuilder()
                                           .append(QStringLiteral("未下单"))
                                           .font(UIFontCustomFont::kxRegularOfSize(12))
                                           .color(UIColorXXKit::textDarkGrayColor())
                                           .build());
        m_indicatorView->hide();
    } else {
        m_infoLabel->setAttributedText(summaryText(item));
        m_indicatorView->show();
    }
}

void RVMinePromoteListCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    m_avatarView->setGeometry(16, 15, 48, 48);
    // The text column starts at 75: 16 of margin, the 48 avatar and a gap of 11. At a width of 375
    // the name is 260 wide and ends at 335, clear of the arrow at 353.
    m_nameLabel->setGeometry(16 + 48 + 11, 19, width - 75 - 40, 19);
    m_infoLabel->setGeometry(16 + 48 + 11, 19 + 19 + 7, width - 75 - 30, 19);
    // Centres the 12-high arrow in the row: 78 / 2 - 6 = 33, so it spans 33 to 45. A change of
    // kHeight moves it along, but not the avatar or the labels.
    m_indicatorView->setGeometry(width - 16 - 6, int(kHeight / 2 - 6), 6, 12);
}
