/*
 * Shows one balance movement as two lines of name, amount, date and remaining balance, with an
 * optional remark below. configList writes an RVInOutListItem into the labels and lays them out
 * again. infoHeight measures the remark for both fittingHeight and layoutContentView, so the
 * height asked for and the height drawn stay equal; the text has to be set before either is
 * useful.
 */
#include "RVInOutListCell.h"

#include "AttributedLabel.h"
#include "RVDateHelper.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>

namespace {
constexpr double kInfoMinimum = 16;
const QColor kAmountColor(0xFF, 0x78, 0x00);
} // namespace

RVInOutListCell::RVInOutListCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    QWidget* content = contentView();
    m_nameLabel = RVMineViews::label(content, UIFontCustomFont::boldSystemFontOfSize(16),
                                     UIColorXXKit::textBlackColor());
    m_amountLabel = new AttributedLabel(content);
    m_amountLabel->setAlignment(Qt::AlignRight);
    m_dateLabel = RVMineViews::label(content, UIFontCustomFont::systemFontOfSize(12),
                                     UIColorXXKit::textLightGrayColor());
    m_finalAmountLabel = RVMineViews::label(content, UIFontCustomFont::systemFontOfSize(12),
                                            UIColorXXKit::textLightGrayColor());
    m_finalAmountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_infoLabel = new AttributedLabel(content);
    m_infoLabel->setNumberOfLines(0);
}

// The sign depends on type, while the colours and the remark in configList depend on op_type, so
// the two fields can vary independently.
QString RVInOutListCell::signedMoney(const RVInOutListItem& item) {
    const QString money = RVMineViews::displayAmount(item.money);
    switch (item.type) {
    case 1:
        return QStringLiteral("＋") + money;
    case 2:
        return QStringLiteral("-") + money;
    default:
        return money;
    }
}

void RVInOutListCell::configList(const RVInOutListItem& item) {
    // An op_type of 1 or 2 colours the title, but a remark is shown just for 2 and 11, so a row
    // with op_type 1 has a coloured title and no remark.
    const bool red = item.op_type == 1 || item.op_type == 2;
    QPalette colours = m_nameLabel->palette();
    colours.setColor(QPalette::WindowText,
                     red ? UIColorXXKit::mainPrimary() : UIColorXXKit::textBlackColor());
    m_nameLabel->setPalette(colours);
    m_nameLabel->setText(item.title);
    m_amountLabel->setAttributedText(AttributedStringBuilder()
                                         .append(signedMoney(item))
                                         .font(UIFontCustomFont::kxRegularOfSize(16))
                                         .color(kAmountColor)
                                         .build());
    m_dateLabel->setText(RVDateHelper::dateWithTimestamp(item.add_time, 0));
    m_finalAmountLabel->setText(QStringLiteral("结余:￥%1").arg(RVMineViews::displayAmount(item.amount)));
    if (item.op_type == 2 || item.op_type == 11) {
        const QColor colour =
            item.op_type == 2 ? UIColorXXKit::mainPrimary() : UIColorXXKit::textDarkGrayColor();
        m_infoLabel->setAttributedText(AttributedStringBuilder()
                                           .append(item.remark)
                                           .font(UIFontCustomFont::systemFontOfSize(12))
                                           .color(colour)
                                           .lineSpacing(9)
                                           .build());
    } else {
        // Cells are reused, so the remark of the row shown before has to be cleared here.
        m_infoLabel->setAttributedText({});
    }
    layoutContentView();
}

double RVInOutListCell::infoHeight(double width) const {
    // The 32 is the 16 margin on both sides. The minimum keeps room for one line even when the
    // remark is empty.
    return std::max(kInfoMinimum, double(m_infoLabel->heightForWidth(int(width - 32))));
}

double RVInOutListCell::fittingHeight(double width) {
    // The fixed parts add up to 89, so a row with the minimum remark height of 16 is 105 high.
    // These numbers repeat the offsets in layoutContentView and must change together with them.
    return 18 + 19 + 9 + 15 + 8 + infoHeight(width) + 20;
}

void RVInOutListCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    // At width 360 the amount runs from 180 to 344, and the name from 16 to 180, so they meet in
    // the middle without overlapping.
    m_amountLabel->setGeometry(width / 2, 18, width / 2 - 16, 19);
    m_nameLabel->setGeometry(16, 18, width / 2 - 16, 19);
    m_dateLabel->setGeometry(16, 18 + 19 + 9, width / 2, 15);
    m_finalAmountLabel->setGeometry(width / 2, 18 + 19 + 9, width / 2 - 16, 15);
    m_infoLabel->setGeometry(16, 18 + 19 + 9 + 15 + 8, width - 32, int(infoHeight(width)));
}
