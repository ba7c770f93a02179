/*
 * Shows an order with its picture, texts, bonus, share button and a remark box that grows with its
 * text. configList keeps a copy of the item, fills the views and takes the state word and colours
 * from lookForStatus. remarkHeight feeds both fittingHeight and layoutContentView, so the remark
 * must be set before the row is measured. A tap on the share button passes the stored item to the
 * block set by the list.
 */
#include "RVMineEarnListCell.h"

#include "AttributedLabel.h"
#include "RVButton.h"
#include "RVCalculateHelper.h"
#include "RVMineViews.h"
#include "RVRoundedBoxView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

namespace {
constexpr double kIcon = 86;
constexpr double kRemarkPadding = 11;
constexpr double kRemarkMinimum = 16;
// Height of the coloured strip at the bottom of the cell, which separates it from the next order.
constexpr double kBand = 10;
} // namespace

RVMineEarnListCell::RVMineEarnListCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    QWidget* content = contentView();
    m_iconView = new UIImageView(content);
    m_iconView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_iconView->setCornerRadius(6);
    m_nameLabel =
        RVMineViews::label(content, UIFontCustomFont::systemFontOfSize(16), UIColorXXKit::textBlackColor());
    m_statusLabel =
        RVMineViews::label(content, UIFontCustomFont::systemFontOfSize(12), UIColorXXKit::mainPrimary());
    m_infoLabel = RVMineViews::label(content, UIFontCustomFont::systemFontOfSize(12),
                                     UIColorXXKit::textLightGrayColor());
    m_amountLabel = new AttributedLabel(content);
    m_amountLabel->setFont(UIFontCustomFont::kxRegularOfSize(16));
    m_amountLabel->setTextColor(UIColorXXKit::textLightGrayColor());
    m_shareBtn = new RVButton(content);
    m_shareBtn->setImageNamed(QStringLiteral("icon_homePage_list_share"));
    m_shareBtn->setAccessibleName(QStringLiteral("分享"));
    connect(m_shareBtn, &RVButton::clicked, this, &RVMineEarnListCell::clickShareBtn);
    m_remarkContainerView = new RVRoundedBoxView(content, 6);
    m_remarkLabel = RVMineViews::label(m_remarkContainerView, UIFontCustomFont::kxRegularOfSize(12),
                                       UIColorXXKit::textDarkGrayColor());
    m_remarkLabel->setWordWrap(true);
    m_band = new QWidget(content);
    RVMineViews::fill(m_band, UIColorXXKit::commonBackgroundColor());
    m_remarkBoxColor = UIColorXXKit::commonBackgroundColor();
    m_remarkContainerView->setFillColor(m_remarkBoxColor);
}

// States 2 and 3 share the blue look and 4 and 5 the grey one, so within each pair just the word
// tells them apart.
RVMineEarnListCell::StatusLook RVMineEarnListCell::lookForStatus(quint64 status) {
    const QColor blue = UIColorXXKit::colorWithHexString(QStringLiteral("#226CFF"));
    const QColor blueBox = UIColorXXKit::colorWithHexString(QStringLiteral("#F2F6FF"));
    const QColor grayBox = UIColorXXKit::colorWithHexString(QStringLiteral("#F3F3F3"));
    switch (status) {
    case 1:
        return {QStringLiteral("待结算"), UIColorXXKit::mainPrimary(),
                UIColorXXKit::colorWithHexString(QStringLiteral("#FFF3F6"))};
    case 2:
        return {QStringLiteral("待发放"), blue, blueBox};
    case 3:
        return {QStringLiteral("暂不发放"), blue, blueBox};
    case 4:
        return {QStringLiteral("已失效"), UIColorXXKit::textDarkGrayColor(), grayBox};
    case 5:
        return {QStringLiteral("已发放"), UIColorXXKit::textDarkGrayColor(), grayBox};
    default:
        // An invalid text colour tells configList to leave the label's colour alone; the box still
        // gets a valid grey.
        return {QString(), QColor(), grayBox};
    }
}

void RVMineEarnListCell::configList(const RVMineEarnListItem& item) {
    // The copy lets clickShareBtn hand over the order this row currently shows, without asking the
    // list for an index. Reusing the cell replaces it.
    m_item = item;
    m_iconView->setImageWithURL(QUrl(item.sku_image), RVMineViews::placeholderImage());
    m_nameLabel->setText(item.sku_name);
    // Every row has one: heard among the list's buttons, it says which goods it shares.
    m_shareBtn->setAccessibleName(QStringLiteral("分享 %1").arg(item.sku_name).trimmed());
    m_infoLabel->setText(item.skuText());
    m_amountLabel->setAttributedText(RVMineViews::bonusText(item.amount));
    const StatusLook look = lookForStatus(item.status);
    m_statusLabel->setText(look.text);
    // A reused cell may keep the colour of its previous order here, which does not show because
    // the word is empty in that case.
    if (look.textColor.isValid()) {
        setStatusColor(look.textColor);
    }
    m_remarkBoxColor = look.boxColor;
    m_remarkContainerView->setFillColor(m_remarkBoxColor);
    m_remarkLabel->setText(item.other_remark);
    // The remark and the state word have just changed, and both the box height and the position of
    // the word depend on them.
    layoutContentView();
}

void RVMineEarnListCell::setStatusColor(const QColor& color) {
    QPalette colours = m_statusLabel->palette();
    colours.setColor(QPalette::WindowText, color);
    m_statusLabel->setPalette(colours);
}

void RVMineEarnListCell::clickShareBtn() {
    // Calling an empty std::function throws, so a cell without a block ignores the tap.
    if (m_clickShareBtnBlock) {
        m_clickShareBtnBlock(m_item);
    }
}

double RVMineEarnListCell::remarkHeight(double width) const {
    // Takes off the box's margin of 10 and the text's inset of 12 on both sides: a cell 360 wide
    // leaves 316 for the text. The label's geometry in layoutContentView uses the same width, so
    // the measured line breaks match the drawn ones.
    const int textWidth = int(width - 20 - 24);
    return std::max(kRemarkMinimum, double(m_remarkLabel->heightForWidth(textWidth)));
}

double RVMineEarnListCell::fittingHeight(double width) {
    // With the minimum remark height of 16 this gives 12 + 86 + 12 + 22 + 16 + 12 + 10 = 170.
    return 12 + kIcon + 12 + kRemarkPadding * 2 + remarkHeight(width) + 12 + kBand;
}

void RVMineEarnListCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const double width = contentView()->width();
    m_iconView->setGeometry(10, 12, int(kIcon), int(kIcon));
    const double textLeft = 10 + kIcon + 12;
    // Leaves 85 on the right for the state word: at width 360 the name runs from 108 to 275. The
    // clamp avoids a negative width in a narrow cell.
    m_nameLabel->setGeometry(int(textLeft), 13, int(std::max(0.0, width - 85 - textLeft)), 20);
    // The label has to be sized to its new word first, because the next line uses its width to
    // keep the right edge 10 from the border.
    m_statusLabel->adjustSize();
    m_statusLabel->move(int(width - 10 - m_statusLabel->width()), 15);
    m_infoLabel->setGeometry(int(textLeft), 13 + 20 + 6, int(std::max(0.0, width - 16 - textLeft)), 16);
    const double amountBottom = 12 + kIcon - 3;
    m_amountLabel->setGeometry(int(textLeft), int(amountBottom - 19),
                               int(std::max(0.0, width - 80 - textLeft)), 19);
    // Centres the 24 high button on the 19 high amount, within rounding. The amount stops 80 from
    // the right, which is 10 before the button.
    m_shareBtn->setGeometry(int(width - 10 - 60), int(amountBottom - 19 / 2.0 - 12), 60, 24);
    const double remark = remarkHeight(width);
    const double boxTop = 12 + kIcon + 12;
    m_remarkContainerView->setGeometry(10, int(boxTop), int(width - 20), int(remark + kRemarkPadding * 2));
    m_remarkLabel->setGeometry(12, int(kRemarkPadding), int(width - 20 - 24), int(remark));
    // For a minimum remark the strip starts at 110 + 16 + 22 + 12 = 160 and ends at 170, exactly
    // the fitting height. A change to one sum needs the same change in the other.
    m_band->setGeometry(0, int(boxTop + remark + kRemarkPadding * 2 + 12), int(width), int(kBand));
}
