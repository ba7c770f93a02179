/*
 * Draws a menu row from an RVMineRow value: titleForRow supplies the text, and the arrow is the
 * same for each row.
 */
#include "RVMineCell.h"

#include "ImageAssets.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

#include <iterator>

RVMineCell::RVMineCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(16),
                                      UIColorXXKit::textBlackColor());
    m_mAccessoryView =
        new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")), contentView());
}

QString RVMineCell::titleForRow(RVMineRow row) {
    static const char* const kTitles[] = {"收支明细", "收入排行", "投诉与建议", "条款与规则", "设置"};
    // The enum value is the index into kTitles, so both must keep the same order. The unsigned
    // cast turns a negative value into a huge one, and the single comparison rejects both ends.
    const auto index = std::size_t(row);
    return index < std::size(kTitles) ? QString::fromUtf8(kTitles[index]) : QString();
}

void RVMineCell::configMineCell(RVMineRow row, bool isLastIndex) {
    Q_UNUSED(isLastIndex); // every row looks alike; the table's separators divide them
    const QString title = titleForRow(row);
    if (!title.isEmpty()) {
        m_titleLabel->setText(title);
    }
}

void RVMineCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    m_titleLabel->setGeometry(16, 15, width - 60, 30);
    // With kHeight 60 the arrow spans 24 to 36, centred like the title's 15 to 45.
    m_mAccessoryView->setGeometry(width - 15 - 6, int(kHeight / 2 - 6), 6, 12);
}
